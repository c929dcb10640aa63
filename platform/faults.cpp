// faults.cpp - fault injection for the tests: the countdown of each
// platform service that can be made to fail. Built only into the test
// compilation of the library (qznv-core-testing, QZNV_TESTING).
#include "platform/state.h"

#include <cerrno>

#ifndef QZNV_TESTING
#error "platform/faults.cpp belongs to the test build of the library (QZNV_TESTING)"
#endif

namespace {

int faultCountdown[FAULT_COUNT]; // 0: the service does its work
int32_t faultError[FAULT_COUNT];  // the errno of a read or seek refused; 0: EIO

} // namespace

void platformInjectFault(PlatformFault fault, int countdown, int32_t osError) {
  if (fault < 0 || fault >= FAULT_COUNT) return;
  faultCountdown[fault] = countdown < 0 ? 0 : countdown;
  faultError[fault] = osError;
}

int32_t platformFaultError(PlatformFault fault) {
  return fault >= 0 && fault < FAULT_COUNT && faultError[fault] != 0 ? faultError[fault] : EIO;
}

bool platformFault(PlatformFault fault) {
  int &c = faultCountdown[fault];
  if (c == 0) return false;
  return --c == 0;
}
