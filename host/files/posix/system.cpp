// system.cpp - the system calls of wksimport's files on POSIX.
#include "files/system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace wksimport::sys {
namespace {

FileFacts factsOfStat(int r, const struct stat &st) {
  FileFacts f;
  if (r != 0) {
    f.error = errno;
    return f;
  }
  f.exists = true;
  f.directory = S_ISDIR(st.st_mode);
  f.regular = S_ISREG(st.st_mode);
  f.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return f;
}

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
void (*interruptCleanup)() = nullptr;

extern "C" void cleanUpAndDie(int sig) {
  if (interruptCleanup) interruptCleanup();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns: the signal is blocked in it
}

} // namespace

FileFacts factsOf(const std::string &name) {
  struct stat st;
  int r = ::stat(name.c_str(), &st);
  return factsOfStat(r, st);
}

FileFacts factsOfOpen(int fd) {
  struct stat st;
  int r = ::fstat(fd, &st);
  return factsOfStat(r, st);
}

int standardInput() { return STDIN_FILENO; }
int standardOutput() { return STDOUT_FILENO; }
int standardError() { return STDERR_FILENO; }
bool isTerminal(int fd) { return ::isatty(fd) == 1; }
const bool CRLF_LINES = false;

int openForReading(const std::string &name) { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); }

int openForWriting(const std::string &name) { return ::open(name.c_str(), O_WRONLY | O_CLOEXEC); }

bool mayWrite(const std::string &name) {
  int probe = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

long readSome(int fd, void *buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long writeSome(int fd, const void *data, size_t size) {
  for (;;) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

bool closeFile(int fd) { return ::close(fd) == 0; }

bool syncFile(int fd) { return ::fsync(fd) == 0; }

std::string temporaryFolder() {
  const char *dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string joinPath(const std::string &dir, const std::string &name) {
  return dir.empty() ? name : dir + (dir.back() == '/' ? "" : "/") + name;
}

std::string folderOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

const size_t PATH_ROOM = PATH_MAX;

int createUnique(std::string &stem) {
  stem += "XXXXXX";
  return ::mkostemp(stem.data(), O_CLOEXEC);
}

// As root the owner and group; otherwise the group where the user may set
// it, and where not, no group permissions: they would go to another group.
int createNameless(const std::string &dir) {
#ifdef O_TMPFILE
  return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
  (void)dir;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Linux links a nameless file into a folder through its /proc path, which
// needs no privilege (AT_EMPTY_PATH would).
bool nameNameless(int fd, std::string &stem) {
  static unsigned counter = 0;
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    uint64_t v = (static_cast<uint64_t>(::getpid()) << 32) ^ static_cast<uint64_t>(now.tv_nsec) ^
                 (static_cast<uint64_t>(++counter) * 0x9E3779B97F4A7C15u);
    std::string name = stem;
    for (int k = 0; k < 6; ++k, v /= 36) name += digits[v % 36];
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      stem.swap(name);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

std::string reopenPath(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  struct stat open, again;
  if (::fstat(fd, &open) != 0 || ::stat(path.c_str(), &again) != 0 ||
      open.st_dev != again.st_dev || open.st_ino != again.st_ino)
    return {};
  return path;
}

void takeAttributes(int fd, const std::string &replaced) {
  struct stat old;
  if (::stat(replaced.c_str(), &old) != 0) return;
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

// mkstemp makes the file private; a new file gets 0666 less the umask.
void takeNewFileMode(int fd) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
}

bool replaceFile(const std::string &from, const std::string &to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void removeFileNow(const char *path) { ::unlink(path); }

void onInterrupt(void (*cleanup)()) {
  InterruptsHeld held;
  interruptCleanup = cleanup;
  for (int sig : SIGNALS) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = cleanUpAndDie;
    sigemptyset(&sa.sa_mask);
    for (int other : SIGNALS) sigaddset(&sa.sa_mask, other);
    ::sigaction(sig, &sa, nullptr);
  }
}

void ignoreInterrupts() {
  for (int sig : SIGNALS) ::signal(sig, SIG_IGN);
}

InterruptsHeld::InterruptsHeld() {
  static_assert(sizeof(sigset_t) <= sizeof saved_ && alignof(sigset_t) <= 8);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : SIGNALS) sigaddset(&set, sig);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  std::memcpy(saved_, &old, sizeof old);
}

InterruptsHeld::~InterruptsHeld() {
  sigset_t old;
  std::memcpy(&old, saved_, sizeof old);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace wksimport::sys
