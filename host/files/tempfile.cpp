// tempfile.cpp - temporary files that no ending of the run leaves behind:
// nameless where the system has such files, else removed by the destructor
// or by an interrupt's cleanup.
#include "files/tempfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "files/system.h"

namespace wksimport {
namespace {

// The names that the cleanup removes. A run holds at most two named
// temporary files at once (a copy of standard input and the output). A
// slot is published only once its name is written, and changed only while
// interrupts wait, so the cleanup never sees one half written.
constexpr int SLOTS = 4;
constexpr size_t MAX_PATH_BYTES = 4096 + 64;
std::array<std::array<char, MAX_PATH_BYTES>, SLOTS> paths{};
std::array<std::atomic<int>, SLOTS> inUse{};
static_assert(std::atomic<int>::is_always_lock_free, "the cleanup reads the slots in a handler");
bool cleanupInstalled = false;

void releaseSlot(int &slot) {
  if (slot >= 0) inUse[static_cast<size_t>(slot)].store(0);
  slot = -1;
}

} // namespace

void removeTempFilesNow() {
  for (size_t k = 0; k < SLOTS; ++k)
    if (inUse[k].load()) sys::removeFileNow(paths[k].data());
}

TempFile::~TempFile() {
  sys::InterruptsHeld held;
  if (fd_ >= 0) sys::closeFile(fd_);
  if (named()) sys::removeFileNow(path_.c_str());
  releaseSlot(slot_);
}

// Makes name the file's name, where the cleanup finds it; call with
// interrupts held. False (errno EMFILE) when every slot is taken. Allocates
// nothing when path_ has room for name.
bool TempFile::publish(const std::string &name) {
  size_t slot = 0;
  while (slot < SLOTS && inUse[slot].load()) ++slot;
  if (slot == SLOTS || name.size() >= MAX_PATH_BYTES) {
    errno = slot == SLOTS ? EMFILE : ENAMETOOLONG;
    return false;
  }
  std::memcpy(paths[slot].data(), name.c_str(), name.size() + 1);
  inUse[slot].store(1);
  if (!cleanupInstalled) {
    sys::onInterrupt(removeTempFilesNow);
    cleanupInstalled = true;
  }
  slot_ = static_cast<int>(slot);
  path_ = name;
  return true;
}

// A new named file dir/prefixXXXXXX, published where the cleanup finds it
// before anything else can fail (each string that takes its name has the
// room already), so that no ending of the run leaves it behind.
bool TempFile::createNamed() {
  size_t free = 0;
  while (free < SLOTS && inUse[free].load()) ++free;
  if (free == SLOTS) {
    errno = EMFILE;
    return false;
  }
  std::string name;
  name.reserve(stem_.size() + 8);
  name = stem_;
  path_.reserve(stem_.size() + 8);
  shown_.reserve(stem_.size() + 8);
  int fd = sys::createUnique(name);
  if (fd < 0) return false;
  if (!publish(name)) {
    int err = errno;
    sys::closeFile(fd);
    sys::removeFileNow(name.c_str());
    errno = err;
    return false;
  }
  fd_ = fd;
  shown_ = name;
  return true;
}

// dir/prefix, the name a file is made with but for its six unique
// characters; false (ENAMETOOLONG) when those and the NUL would not fit.
bool TempFile::setStem(const std::string &dir, const std::string &prefix) {
  stem_ = sys::joinPath(dir, prefix);
  shown_ = stem_ + "XXXXXX";
  if (stem_.size() + 6 >= sys::PATH_ROOM || stem_.size() + 6 >= MAX_PATH_BYTES) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

bool TempFile::create(const std::string &dir, const std::string &prefix) {
  if (!setStem(dir, prefix)) return false;
  sys::InterruptsHeld held;
  // Where the file system has no nameless files (or refuses one for any
  // reason), the named file says why it cannot be made either.
  if (int fd = sys::createNameless(dir); fd >= 0) {
    fd_ = fd;
    return true;
  }
  return createNamed();
}

bool TempFile::createForReading(const std::string &dir, const std::string &prefix) {
  if (!setStem(dir, prefix)) return false;
  sys::InterruptsHeld held;
  if (!createNamed()) return false;
  // Once it can be opened by a path of its own, the name goes at once.
  if (std::string again = sys::reopenPath(fd_); !again.empty()) {
    sys::removeFileNow(path_.c_str());
    releaseSlot(slot_);
    path_ = std::move(again);
  }
  return true;
}

bool TempFile::close() {
  if (fd_ < 0 || !named()) return true;
  int fd = fd_;
  fd_ = -1;
  return sys::closeFile(fd);
}

bool TempFile::renameTo(const std::string &target) {
  sys::InterruptsHeld held;
  if (!named()) {
    // A nameless file takes a name beside the target first: a file cannot
    // take the place of another without one. What that needs is allocated
    // before the name exists, so that running out of memory leaves none.
    std::string name;
    name.reserve(stem_.size() + 8);
    name = stem_;
    path_.reserve(stem_.size() + 8);
    if (fd_ < 0 || !sys::nameNameless(fd_, name)) return false;
    if (!publish(name)) {
      int err = errno;
      sys::removeFileNow(name.c_str());
      errno = err;
      return false;
    }
  }
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && !sys::closeFile(fd)) return false;
  if (!sys::replaceFile(path_, target)) return false;
  path_.clear();
  releaseSlot(slot_);
  // The output is in place: the run has done what it was for, and an
  // interrupt from here on (one may be waiting now) no longer undoes it.
  sys::ignoreInterrupts();
  return true;
}

} // namespace wksimport
