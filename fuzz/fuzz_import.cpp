// fuzz_import.cpp - one input drives a whole import: the worksheet and the
// host's calls (see driver.h for the layout of an input).
#include "fuzz/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qzfuzz::onBroken = qzfuzz::trapBroken;
  (void)qzfuzz::driveImport(data, size);
  return 0;
}
