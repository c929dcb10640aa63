// output.cpp - buffered output, and its target: standard output, a device
// or pipe written in place, or a file that a temporary file beside it
// replaces only when the run finished.
#include "files/output.h"

#include <cerrno>
#include <cstring>

#include "files/system.h"

namespace wksimport {

namespace {
constexpr size_t BUFFER_SIZE = 64 * 1024;
// A write that takes nothing is no progress: after this many in a row the
// write has failed (it would otherwise be tried for ever).
constexpr int ZERO_WRITES = 8;
} // namespace

Output::Output(int fd) : fd_(fd), buffer_(BUFFER_SIZE) {}

void Output::writeAll(std::string_view s) {
  int zeros = 0;
  while (!s.empty() && error_ == 0) {
    long n = sys::writeSome(fd_, s.data(), s.size());
    if (n < 0) {
      error_ = errno;
      return;
    }
    if (n == 0) {
      if (++zeros == ZERO_WRITES) error_ = EIO;
      continue;
    }
    zeros = 0;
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
  if (inPlace_ && fd_ > 2) sys::closeFile(fd_);  // the standard streams stay open
}

OutputTarget::Opened OutputTarget::open(const std::optional<std::string> &name,
                                        std::optional<FileId> input, std::string &error) {
  if (!name) {
    shown_ = "standard output";
    fd_ = sys::standardOutput();
    inPlace_ = true;
    // wksimport x.wk1 >> x.wk1 would write the records into the worksheet.
    sys::FileFacts out = sys::factsOfOpen(fd_);
    if (input && out.regular && out.id == *input) {
      error = "standard output is the worksheet being imported";
      return Opened::IsTheInput;
    }
    return Opened::Ok;
  }

  shown_ = *name;
  auto fail = [&](const std::string &why) {
    error = "cannot write " + shown_ + ": " + why;
    return Opened::Failed;
  };
  target_ = *name;
  if (!sys::followLinks(target_)) return fail(std::strerror(errno));
  sys::FileFacts f = sys::factsOf(target_);
  if (!f.exists && f.error != ENOENT) return fail(std::strerror(f.error));
  if (f.exists && f.regular && input && f.id == *input) {
    error = "cannot write " + shown_ + ": it is the worksheet being imported";
    return Opened::IsTheInput;
  }
  if (f.exists && f.directory) return fail(std::strerror(EISDIR));
  if (f.exists && !f.regular) {
    // A device or a pipe (/dev/null, /dev/stdout, NUL) is written in place:
    // a rename onto it would replace the device with a plain file.
    fd_ = sys::openForWriting(target_);
    if (fd_ < 0) return fail(std::strerror(errno));
    inPlace_ = true;
    return Opened::Ok;
  }
  if (f.exists) {
    // Replacing goes through the folder; a plain write asks the file. Ask
    // it the same.
    if (f.readOnly) return fail(std::strerror(EACCES));
    if (!sys::mayWrite(target_)) return fail(std::strerror(errno));
  }
  const std::string folder = sys::folderOf(target_);
  if (!temp_.create(folder, "." + sys::baseOf(target_) + ".")) {
    return fail("cannot make a temporary file in " + (folder.empty() ? std::string(".") : folder) +
                ": " + std::strerror(errno));
  }
  fd_ = temp_.fd();
  if (f.exists) sys::takeAttributes(fd_, target_);
  else sys::takeNewFileMode(fd_);
  return Opened::Ok;
}

bool OutputTarget::commit() {
  if (inPlace_) {
    int fd = fd_;
    fd_ = -1;
    return fd == sys::standardOutput() || sys::closeFile(fd);
  }
  // The new content is on disk before it takes the old one's place.
  if (!sys::syncFile(fd_)) return false;
  fd_ = -1;
  return temp_.renameTo(target_);
}

} // namespace wksimport
