#include "input.h"
#include "sheetstart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace wksimport {
namespace {

bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string tempFolder() {
  const char *dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

} // namespace

Input::Input(std::string name) : name_(std::move(name)), isStdin_(name_ == "-") {
  shown_ = isStdin_ ? "standard input" : name_;
  struct stat st;
  int r = isStdin_ ? ::fstat(STDIN_FILENO, &st) : ::stat(name_.c_str(), &st);
  if (r != 0) {
    statErrno_ = errno;
    path_ = name_;
    return;
  }
  if (S_ISREG(st.st_mode)) id_ = FileId{st.st_dev, st.st_ino};
  // Standard input is always copied: its file may be read from any
  // offset, and the library opens files by name.
  copy_ = isStdin_ || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
  path_ = name_;
}

bool Input::load(std::string &error) {
  if (!copy_) return true;
  int source = STDIN_FILENO;
  if (!isStdin_) {
    source = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    // The library's open fails the same way and says so.
    if (source < 0) return true;
  }
  const std::string folder = tempFolder();
  if (!spool_.create(folder, "wksimport-")) {
    error = "cannot copy " + shown_ + " into a temporary file in " + folder + ": " +
            std::strerror(errno);
    if (!isStdin_) ::close(source);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  size_t total = 0;
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(source, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + shown_ + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!writeAll(spool_.fd(), buffer.data(), static_cast<size_t>(n))) {
      error = "cannot copy " + shown_ + " into " + spool_.path() + ": " + std::strerror(errno);
      ok = false;
      break;
    }
    // A stream that does not begin as a worksheet is refused on its first
    // record: no need to read the rest (/dev/zero has no end).
    const size_t before = total;
    total += static_cast<size_t>(n);
    if (before < FIRST_READ && total >= FIRST_READ) {
      std::array<unsigned char, FIRST_READ> start;
      if (::pread(spool_.fd(), start.data(), start.size(), 0) ==
              static_cast<ssize_t>(start.size()) &&
          !isWorksheetStart(start.data()))
        break;
    }
  }
  if (!isStdin_) ::close(source);
  if (!ok) return false;
  if (!spool_.close()) {
    error = "cannot copy " + shown_ + " into " + spool_.path() + ": " + std::strerror(errno);
    return false;
  }
  path_ = spool_.path();
  return true;
}

std::string Input::whyNotOpened() const {
  if (statErrno_ != 0) return std::strerror(statErrno_);
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "it is a directory";
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::array<unsigned char, FIRST_READ> start{};
  size_t n = 0;
  while (n < start.size()) {
    ssize_t r = ::read(fd, start.data() + n, start.size() - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      int err = errno;
      ::close(fd);
      return std::strerror(err);
    }
    if (r == 0) break;
    n += static_cast<size_t>(r);
  }
  ::close(fd);
  return describeStart(start.data(), n);
}

} // namespace wksimport
