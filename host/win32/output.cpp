// output.cpp - buffered output and its target on Windows: standard output
// (binary, see console.cpp), a device such as NUL written in place, or a
// file that a temporary file beside it replaces with MoveFileExA only when
// the run finished. The new file takes the permissions that its folder
// gives new files; a read-only file is refused, as a plain write would be.
#include "output.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "win32/system.h"

namespace wksimport {

namespace {
constexpr size_t BUFFER_SIZE = 64 * 1024;
}

Output::Output(int fd) : fd_(fd), buffer_(BUFFER_SIZE) {}

void Output::writeAll(std::string_view s) {
  while (!s.empty() && error_ == 0) {
    unsigned chunk = s.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned>(s.size());
    int n = _write(fd_, s.data(), chunk);
    if (n < 0) {
      error_ = errno;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

void Output::drain() {
  writeAll({buffer_.data(), used_});
  used_ = 0;
}

bool Output::flush() {
  drain();
  return error_ == 0;
}

OutputTarget::~OutputTarget() {
  if (inPlace_ && fd_ > 2) _close(fd_);
}

OutputTarget::Opened OutputTarget::open(const std::optional<std::string> &name,
                                        std::optional<FileId> input, std::string &error) {
  if (!name) {
    shown_ = "standard output";
    fd_ = _fileno(stdout);
    inPlace_ = true;
    // wksimport x.wk1 >> x.wk1 would write the records into the worksheet.
    win32::FileFacts out = win32::factsOf(reinterpret_cast<HANDLE>(_get_osfhandle(fd_)));
    if (input && out.regular && out.id == *input) {
      error = "standard output is the worksheet being imported";
      return Opened::IsTheInput;
    }
    return Opened::Ok;
  }

  shown_ = *name;
  target_ = *name;
  auto fail = [&](const std::string &why) {
    error = "cannot write " + shown_ + ": " + why;
    return Opened::Failed;
  };
  win32::FileFacts f = win32::factsOf(target_);
  if (!f.exists && f.error != ENOENT) return fail(std::strerror(f.error));
  if (f.exists && f.regular && input && f.id == *input) {
    error = "cannot write " + shown_ + ": it is the worksheet being imported";
    return Opened::IsTheInput;
  }
  if (f.exists && f.directory) return fail(std::strerror(EISDIR));
  if (f.exists && !f.regular) {
    // A device (NUL, CON) or a pipe is written in place: a rename onto it
    // is no write to it.
    fd_ = _open(target_.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) return fail(std::strerror(errno));
    inPlace_ = true;
    return Opened::Ok;
  }
  if (f.exists) {
    // Replacing goes through the folder; a plain write asks the file. Ask
    // it the same (the open neither truncates nor changes it).
    if (f.readOnly) return fail(std::strerror(EACCES));
    HANDLE probe = CreateFileA(target_.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return fail(std::strerror(win32::errnoOf(GetLastError())));
    CloseHandle(probe);
  }
  const std::string folder = win32::folderOf(target_);
  if (!temp_.create(folder, "." + win32::baseOf(target_) + ".")) {
    return fail("cannot make a temporary file in " + (folder.empty() ? std::string(".") : folder) +
                ": " + std::strerror(errno));
  }
  fd_ = temp_.fd();
  return Opened::Ok;
}

bool OutputTarget::commit() {
  if (inPlace_) {
    int fd = fd_;
    fd_ = -1;
    return fd == _fileno(stdout) || _close(fd) == 0;
  }
  // The new content is on disk before it takes the old one's place.
  if (_commit(fd_) != 0) return false;
  fd_ = -1;
  return temp_.renameTo(target_);
}

} // namespace wksimport
