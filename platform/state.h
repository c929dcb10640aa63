// state.h - what the platform's parts share inside the folder.
#ifndef QZNV_PLATFORM_STATE_H
#define QZNV_PLATFORM_STATE_H

#include "platform/platform.h"

// True when an injected fault of this kind is due now (and consumes it).
bool platformFault(PlatformFault fault);

#endif
