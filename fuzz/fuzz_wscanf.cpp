// fuzz_wscanf.cpp - the formatted cell reader on its own: a directive string
// and a starting cell from the input's tail, the worksheet before it (see
// driver.h for the layout of an input).
#include "fuzz/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qzfuzz::onBroken = qzfuzz::trapBroken;
  (void)qzfuzz::driveScan(data, size);
  return 0;
}
