#include "tempfile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace wksimport {
namespace {

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The paths that the handler removes. A run holds at most two temporary
// files at once (a copy of standard input and the output); the slots are
// changed only while the signals are blocked, so the handler never sees
// one half written.
constexpr int SLOTS = 4;
std::array<std::array<char, PATH_MAX>, SLOTS> paths{};
volatile sig_atomic_t inUse[SLOTS] = {};
bool handlersInstalled = false;

extern "C" void removeAndDie(int sig) {
  removeTempFilesNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered when the handler returns: the signal is blocked in it
}

// A signal that was ignored when the program started (nohup) stays ignored.
void installHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (int sig : SIGNALS) {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = removeAndDie;
    sigemptyset(&sa.sa_mask);
    for (int other : SIGNALS) sigaddset(&sa.sa_mask, other);
    ::sigaction(sig, &sa, nullptr);
  }
}

// Blocks the three signals for its lifetime.
class SignalsBlocked {
public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : SIGNALS) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked &) = delete;
  SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
  sigset_t old_;
};

void releaseSlot(int &slot) {
  if (slot >= 0) inUse[slot] = 0;
  slot = -1;
}

} // namespace

void removeTempFilesNow() {
  for (int k = 0; k < SLOTS; ++k)
    if (inUse[k]) ::unlink(paths[k].data());
}

TempFile::~TempFile() {
  SignalsBlocked blocked;
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
  releaseSlot(slot_);
}

bool TempFile::create(const std::string &dir, const std::string &prefix) {
  std::string name = dir.empty() ? prefix : dir + (dir.back() == '/' ? "" : "/") + prefix;
  name += "XXXXXX";
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  SignalsBlocked blocked;
  int slot = 0;
  while (slot < SLOTS && inUse[slot]) ++slot;
  if (slot == SLOTS) {
    errno = EMFILE;
    return false;
  }
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  std::memcpy(paths[slot].data(), name.c_str(), name.size() + 1);
  inUse[slot] = 1;
  installHandlers();
  slot_ = slot;
  fd_ = fd;
  path_ = std::move(name);
  return true;
}

bool TempFile::close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

bool TempFile::renameTo(const std::string &target) {
  if (!close()) return false;
  SignalsBlocked blocked;
  if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_.clear();
  releaseSlot(slot_);
  return true;
}

} // namespace wksimport
