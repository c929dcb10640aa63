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
// call). A countdown of 0 clears it. FAULT_READ counts the reads of the
// system (one fills a file's 64 KiB block), not the reader's; a read or
// seek so refused is the system's failure osError (an errno value; 0: EIO).
enum PlatformFault : int {
  FAULT_SEEK,
  FAULT_CLOSE,
  FAULT_ALLOC,
  FAULT_LOCK,
  FAULT_READ,
  FAULT_COUNT
};
void platformInjectFault(PlatformFault fault, int countdown, int32_t osError = 0);
// The osError of the fault of that kind injected last (EIO when it gave 0).
int32_t platformFaultError(PlatformFault fault);
// Serves the file named path (compared byte for byte as _lopen gets it)
// from fill instead of the system: size bytes, each read of the platform's
// block asking fill for count bytes at offset (count > 0, offset + count
// <= size). For files too large to write: no disk, no system call. A null
// path ends it; files already open keep reading from fill.
using PlatformFill = void (*)(void *context, uint8_t *buffer, size_t count, int64_t offset);
void platformSetVirtualFile(const char *path, int64_t size, PlatformFill fill, void *context);
// Number of files open through _lopen and not yet closed.
int platformOpenFileCount();
// Number of memory blocks allocated and not yet freed.
int platformBlockCount();
// Converts text from code page 437 to Windows-1252, one byte for one byte;
// source and destination may be the same buffer.
void OemToAnsi(const char *source, char *destination);

#endif
