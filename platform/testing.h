// testing.h - what the tests, the fuzz targets and the benchmark add to the
// platform: injected faults, counts of what is open, and the whole-text OEM
// conversion. Built only into qznv-core-testing (QZNV_TESTING), never into
// the shipped library.
#ifndef QZNV_PLATFORM_TESTING_H
#define QZNV_PLATFORM_TESTING_H

#include "platform/platform.h"

#ifndef QZNV_TESTING
#error "platform/testing.h is for builds with QZNV_TESTING (link qznv-core-testing)"
#endif

// Makes the countdown-th next call of the named service fail (1 = the next
// call). A countdown of 0 clears it.
enum PlatformFault : int {
  FAULT_SEEK,
  FAULT_CLOSE,
  FAULT_ALLOC,
  FAULT_LOCK,
  FAULT_COUNT
};
void platformInjectFault(PlatformFault fault, int countdown);
// Number of files open through _lopen and not yet closed.
int platformOpenFileCount();
// Number of memory blocks allocated and not yet freed.
int platformBlockCount();
// Converts text from code page 437 to Windows-1252, one byte for one byte;
// source and destination may be the same buffer.
void OemToAnsi(const char *source, char *destination);

#endif
