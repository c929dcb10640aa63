// run.h - runs a program of the project (wksimport, a tool) as a child
// process and catches its exit status, standard output and standard error.
#ifndef QZNV_TESTKIT_RUN_H
#define QZNV_TESTKIT_RUN_H

#include <string>
#include <vector>

namespace run {

struct Result {
  int status = -1; // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs program (a path, or a name looked up on PATH) with args.
Result program(const std::string &path, const std::vector<std::string> &args);

// What a child gets beyond its arguments.
struct Setup {
  std::string input;             // a file for standard input; empty: the caller's
  std::vector<std::string> env;  // NAME=VALUE, set in the child's environment
};
Result program(const std::string &path, const std::vector<std::string> &args, const Setup &setup);

// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::string &path);

// The names in a folder, "." and ".." left out, sorted; empty when it
// cannot be read.
std::vector<std::string> listDir(const std::string &dir);

// A new empty folder under TMPDIR (or /tmp) whose name starts with prefix;
// empty when it cannot be made.
std::string tempDir(const std::string &prefix);

} // namespace run

// A test that preloads a library of its own (LD_PRELOAD) into the program
// cannot run under AddressSanitizer, whose runtime must be loaded first.
#if defined(__SANITIZE_ADDRESS__)
#define QZNV_PRELOAD_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZNV_PRELOAD_WORKS 0
#endif
#endif
#ifndef QZNV_PRELOAD_WORKS
#define QZNV_PRELOAD_WORKS 1
#endif
#define SKIP_WITHOUT_PRELOAD()                                                                     \
  if (!QZNV_PRELOAD_WORKS)                                                                         \
  GTEST_SKIP() << "a preload cannot come before AddressSanitizer's runtime"

#endif
