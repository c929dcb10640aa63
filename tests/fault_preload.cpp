// fault_preload.cpp - an LD_PRELOAD library that makes one system call
// misbehave, chosen by QZNV_FAULT, for the tests of wksimport:
//   zero-write        write() to standard output takes nothing and returns 0,
//                     as a broken device or file system may;
//   signal-in-rename  rename() first sends the process SIGTERM, so that the
//                     signal arrives while the output takes its place.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool fault(const char *name) {
  const char *f = std::getenv("QZNV_FAULT");
  return f != nullptr && std::strcmp(f, name) == 0;
}

} // namespace

extern "C" ssize_t write(int fd, const void *data, size_t size) {
  using Write = ssize_t (*)(int, const void *, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (fd == STDOUT_FILENO && size > 0 && fault("zero-write")) return 0;
  return real(fd, data, size);
}

extern "C" int rename(const char *from, const char *to) {
  using Rename = int (*)(const char *, const char *);
  static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (fault("signal-in-rename")) kill(getpid(), SIGTERM);
  return real(from, to);
}
