// fuzz_wscanf.cpp - the formatted cell reader on its own: a directive string
// and a starting cell from the input's tail, the worksheet before it (see
// driver.h for the layout of an input).
#include <cstdio>

#include "fuzz/driver.h"

namespace {
[[noreturn]] void trap(const char *what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qzfuzz::onBroken = trap;
  (void)qzfuzz::driveScan(data, size);
  return 0;
}
