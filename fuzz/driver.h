// driver.h - the two fuzz drivers, shared by the libFuzzer targets and by the
// test that replays the regression inputs.
//
// An input is a worksheet followed by a short tail that steers the caller.
// The last byte of the input gives the tail's length (its low 6 bits, 0..63);
// the tail is that many bytes just before the last byte, and the worksheet is
// everything before the tail. A plain worksheet that ends in an EOF record
// (last byte 0) therefore has an empty tail, and the default script runs.
#ifndef QZNV_FUZZ_DRIVER_H
#define QZNV_FUZZ_DRIVER_H

#include <cstddef>
#include <cstdint>

namespace qzfuzz {

// Called at the first broken promise with a short description; the fuzz
// targets trap there, the tests record it. Null: the driver only records.
extern void (*onBroken)(const char *what);
// What the fuzz targets set onBroken to: says which promise broke, then traps.
[[noreturn]] void trapBroken(const char *what);

// Drives a whole import as a host would: IMPORTOPEN, the field list, record
// selections, every field reader, IMPORTCLOSE, a second open. Returns null
// when every checked promise held, else the description of the first broken one.
const char *driveImport(const uint8_t *data, size_t size);

// Opens the worksheet with WKSOPEN and reads rows with WSCANF under a
// directive string taken from the tail. Returns as driveImport does.
const char *driveScan(const uint8_t *data, size_t size);

} // namespace qzfuzz

#endif
