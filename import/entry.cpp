// entry.cpp - the library's initialisation, run when the host loads it (the
// system's load hook in platform/ calls it). It sets up the local heap of the
// data segment, which the module definition asks for (2048 bytes), and
// reports whether the load may go on. The import state needs no set-up: its
// load values are static initial values.
#include "platform/platform.h"

namespace {
constexpr uint16_t HEAP_SIZE = 2048;
} // namespace

int16_t LibMain() { return LocalInit(0, 0, HEAP_SIZE) ? 1 : 0; }
