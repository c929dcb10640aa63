// input.cpp - the worksheet that a run imports, on Windows: a file or a
// folder as it is; standard input, a device or a pipe copied into a
// temporary file first. What the first record shows is told as on Linux.
#include "input.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sheetstart.h"
#include "win32/system.h"

namespace wksimport {
namespace {

bool writeAll(int fd, const char *data, size_t size) {
  while (size > 0) {
    unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    int n = _write(fd, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string tempFolder() {
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  return n > 0 && n <= MAX_PATH ? std::string(dir, n) : std::string(".\\");
}

} // namespace

Input::Input(std::string name) : name_(std::move(name)), isStdin_(name_ == "-") {
  shown_ = isStdin_ ? "standard input" : name_;
  path_ = name_;
  win32::FileFacts f = isStdin_ ? win32::factsOf(GetStdHandle(STD_INPUT_HANDLE)) : win32::factsOf(name_);
  if (!f.exists) {
    statErrno_ = f.error;
    return;
  }
  if (f.regular) id_ = f.id;
  // Standard input is always copied (the library opens files by name), and
  // so is anything that is neither a file nor a folder.
  copy_ = isStdin_ || !(f.regular || f.directory);
}

bool Input::load(std::string &error) {
  if (!copy_) return true;
  int source = _fileno(stdin);
  if (!isStdin_) {
    source = _open(name_.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (source < 0) return true;  // the library's open fails the same way and says so
  }
  const std::string folder = tempFolder();
  if (!spool_.create(folder, "wksimport-")) {
    error = "cannot copy " + shown_ + " into a temporary file in " + folder + ": " +
            std::strerror(errno);
    if (!isStdin_) _close(source);
    return false;
  }
  std::vector<char> buffer(64 * 1024);
  std::array<unsigned char, FIRST_READ> start{};
  size_t total = 0;
  bool ok = true;
  for (;;) {
    int n = _read(source, buffer.data(), static_cast<unsigned>(buffer.size()));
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
    // record: no need to read the rest.
    const size_t before = total;
    total += static_cast<size_t>(n);
    if (before < FIRST_READ) {
      size_t take = FIRST_READ - before < static_cast<size_t>(n) ? FIRST_READ - before : static_cast<size_t>(n);
      std::memcpy(start.data() + before, buffer.data(), take);
      if (total >= FIRST_READ && !isWorksheetStart(start.data())) break;
    }
  }
  if (!isStdin_) _close(source);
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
  win32::FileFacts f = win32::factsOf(path_);
  if (f.exists && f.directory) return "it is a directory";
  int fd = _open(path_.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return std::strerror(errno);
  std::array<unsigned char, FIRST_READ> start{};
  size_t n = 0;
  while (n < start.size()) {
    int r = _read(fd, start.data() + n, static_cast<unsigned>(start.size() - n));
    if (r < 0) {
      int err = errno;
      _close(fd);
      return std::strerror(err);
    }
    if (r == 0) break;
    n += static_cast<size_t>(r);
  }
  _close(fd);
  return describeStart(start.data(), n);
}

} // namespace wksimport
