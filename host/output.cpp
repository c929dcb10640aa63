#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {

// The file that writing to path writes: symbolic links in its last part
// followed to what they name (which need not exist yet). False with errno
// set for a loop of links.
bool followLinks(std::string &path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) == link.size()) continue;  // grew meanwhile: read again
    std::string to(link.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    path = to.starts_with('/') || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  errno = ELOOP;
  return false;
}

std::string folderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the new file what the one it replaces has. As root the owner and
// group; otherwise the group where the user may set it, and where not, no
// group permissions: they would go to another group.
void copyAttributes(int fd, const struct stat &old) {
  mode_t mode = old.st_mode & 07777;
  struct stat now;
  if (::geteuid() == 0) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) mode &= ~(S_IRWXG | S_IRWXO | S_ISUID | S_ISGID);
  } else if (::fstat(fd, &now) != 0 ||
             (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0)) {
    mode &= ~(S_IRWXG | S_ISGID);
  }
  ::fchmod(fd, mode);
}

} // namespace

OutputTarget::~OutputTarget() {
  if (inPlace_ && fd_ > STDERR_FILENO) ::close(fd_);
}

OutputTarget::Opened OutputTarget::open(const std::optional<std::string> &name,
                                        std::optional<FileId> input, std::string &error) {
  struct stat st;
  if (!name) {
    shown_ = "standard output";
    fd_ = STDOUT_FILENO;
    inPlace_ = true;
    // wksimport x.wk1 >> x.wk1 would write the records into the worksheet.
    if (input && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) &&
        FileId{st.st_dev, st.st_ino} == *input) {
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
  if (!followLinks(target_)) return fail(std::strerror(errno));
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(std::strerror(errno));
  if (exists && input && FileId{st.st_dev, st.st_ino} == *input) {
    error = "cannot write " + shown_ + ": it is the worksheet being imported";
    return Opened::IsTheInput;
  }

  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout) is written in place: a
    // rename onto it would replace the device with a plain file.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return fail(std::strerror(errno));
    inPlace_ = true;
    return Opened::Ok;
  }
  if (exists) {
    // Replacing goes through the folder; a plain write asks the file. Ask
    // it the same (the open neither truncates nor changes it).
    int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (probe < 0) return fail(std::strerror(errno));
    ::close(probe);
  }
  const std::string folder = folderOf(target_);
  if (!temp_.create(folder, "." + baseOf(target_) + ".")) {
    return fail("cannot make a temporary file in " + (folder.empty() ? std::string(".") : folder) +
                ": " + std::strerror(errno));
  }
  fd_ = temp_.fd();
  if (exists) {
    copyAttributes(fd_, st);
  } else {
    // mkstemp makes the file private; give it the mode that a new file gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
  return Opened::Ok;
}

bool OutputTarget::commit() {
  if (inPlace_) {
    int fd = fd_;
    fd_ = -1;
    return fd == STDOUT_FILENO || ::close(fd) == 0;
  }
  // The new content is on disk before it takes the old one's place.
  if (::fsync(fd_) != 0) return false;
  fd_ = -1;
  return temp_.renameTo(target_);
}

} // namespace wksimport
