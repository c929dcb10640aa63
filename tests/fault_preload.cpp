// fault_preload.cpp - an LD_PRELOAD library that makes one system call
// misbehave, chosen by QZNV_FAULT, for the tests of wksimport:
//   zero-write        write() to standard output takes nothing and returns 0,
//                     as a broken device or file system may;
//   signal-in-rename  rename() first sends the process SIGTERM, so that the
//                     signal arrives while the output takes its place;
//   eio-read          a pread() of a file whose name ends in QZNV_FAULT_FILE,
//                     from offset QZNV_FAULT_OFFSET on, fails with EIO, as a
//                     failing disk does.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool fault(const char *name) {
  const char *f = std::getenv("QZNV_FAULT");
  return f != nullptr && std::strcmp(f, name) == 0;
}

} // namespace

// Whether a read of fd at offset is one that eio-read makes fail.
bool failsToRead(int fd, long long offset) {
  if (!fault("eio-read")) return false;
  const char *file = std::getenv("QZNV_FAULT_FILE");
  const char *from = std::getenv("QZNV_FAULT_OFFSET");
  if (!file || !from || offset < std::atoll(from)) return false;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0) return false;
  const std::string name(path, static_cast<size_t>(n)), end(file);
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

extern "C" ssize_t pread(int fd, void *buffer, size_t size, off_t offset) {
  using Pread = ssize_t (*)(int, void *, size_t, off_t);
  static Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
  if (failsToRead(fd, offset)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void *buffer, size_t size, off64_t offset) {
  using Pread = ssize_t (*)(int, void *, size_t, off64_t);
  static Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
  if (failsToRead(fd, offset)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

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
