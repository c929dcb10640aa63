// load.cpp - the load hook of the shared object: the library's
// initialisation runs when the host loads it.
#include "platform/platform.h"

namespace {

// A shared object cannot refuse its own loading; LocalInit cannot fail here.
__attribute__((constructor)) void libraryLoaded() { (void)LibMain(); }

} // namespace
