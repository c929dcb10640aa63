// state.h - what the platform's parts share inside the folder.
#ifndef QZNV_PLATFORM_STATE_H
#define QZNV_PLATFORM_STATE_H

#include "platform/platform.h"

#ifdef QZNV_TESTING
#include "platform/testing.h"
// True when an injected fault of this kind is due now (and consumes it).
bool platformFault(PlatformFault fault);
#else
// The shipped library has no fault injection: every service does its work.
enum PlatformFault : int { FAULT_SEEK, FAULT_CLOSE, FAULT_ALLOC, FAULT_LOCK, FAULT_READ };
constexpr bool platformFault(PlatformFault) { return false; }
constexpr int32_t platformFaultError(PlatformFault) { return 0; }
#endif

#endif
