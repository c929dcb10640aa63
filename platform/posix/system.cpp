// system.cpp - the POSIX side of the platform: read-only descriptors, and a
// line on standard error for a message box.
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SystemFile systemOpenRead(const char *path) {
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return NO_SYSTEM_FILE;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) { // as on Windows, a folder is no file
    ::close(fd);
    return NO_SYSTEM_FILE;
  }
  return fd;
}

// off_t is 64-bit (the build asks for _FILE_OFFSET_BITS=64 where it is not).
static_assert(sizeof(off_t) == 8, "file offsets past 2 GiB need a 64-bit off_t");

int64_t systemReadAt(SystemFile file, void *buffer, size_t count, int64_t offset,
                     int32_t *osError) {
  ssize_t got;
  do {
    got = ::pread(static_cast<int>(file), buffer, count, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *osError = errno;
    return -1;
  }
  return static_cast<int64_t>(got);
}

void systemClose(SystemFile file) { ::close(static_cast<int>(file)); }

// One line on standard error: the caption, then the text without the
// newlines that frame it in the box.
void systemMessageBox(void *, const char *caption, const char *text, uint16_t) {
  size_t len = std::strlen(text);
  while (len && (*text == '\n' || *text == '\r')) ++text, --len;
  while (len && (text[len - 1] == '\n' || text[len - 1] == '\r')) --len;
  std::fprintf(stderr, "%s: %.*s\n", caption, static_cast<int>(len), text);
}

// There are no windows.
void *systemActiveWindow() { return nullptr; }
