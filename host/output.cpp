#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace wksimport {

namespace {
constexpr size_t BUFFER_SIZE = 64 * 1024;
}

Output::Output(int fd) : fd_(fd), buffer_(BUFFER_SIZE) {}

void Output::writeAll(std::string_view s) {
  while (!s.empty() && error_ == 0) {
    ssize_t n = ::write(fd_, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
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

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) std::remove(temp_.c_str());
}

bool ReplacingFile::create(const std::string &target) {
  target_ = target;
  // A device or a pipe (/dev/null, /dev/stdout) is written in place: a
  // rename onto it would replace the device with a plain file.
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ >= 0;
  }
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name = dir + "." + base + ".XXXXXX";
  fd_ = mkstemp(name.data());
  if (fd_ < 0) return false;
  temp_ = name;
  // mkstemp makes the file private; give it the mode that a new file gets.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  return true;
}

bool ReplacingFile::commit() {
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (temp_.empty()) return true; // written in place
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  temp_.clear();
  return true;
}

} // namespace wksimport
