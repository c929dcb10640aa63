// zero_write.cpp - an LD_PRELOAD library whose write() to standard output
// takes nothing and returns 0, as a broken device or file system may: for
// the tests of wksimport's writes, which must not take it as progress.
#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t write(int fd, const void *data, size_t size) {
  using Write = ssize_t (*)(int, const void *, size_t);
  static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  if (fd == STDOUT_FILENO && size > 0) return 0;
  return real(fd, data, size);
}
