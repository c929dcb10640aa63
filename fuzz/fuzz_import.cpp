// fuzz_import.cpp - one input drives a whole import: the worksheet and the
// host's calls (see driver.h for the layout of an input).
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
  (void)qzfuzz::driveImport(data, size);
  return 0;
}
