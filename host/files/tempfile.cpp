// tempfile.cpp - temporary files that no ending of the run leaves behind:
// the destructor, or an interrupt's cleanup, removes them.
#include "files/tempfile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "files/system.h"

namespace wksimport {
namespace {

// The paths that the cleanup removes. A run holds at most two temporary
// files at once (a copy of standard input and the output). A slot is
// published only once its path is written, and changed only while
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
  if (!path_.empty()) sys::removeFileNow(path_.c_str());
  releaseSlot(slot_);
}

bool TempFile::create(const std::string &dir, const std::string &prefix) {
  std::string name = sys::joinPath(dir, prefix);
  // The six characters that make it unique, and the NUL.
  if (name.size() + 6 >= sys::PATH_ROOM || name.size() + 6 >= MAX_PATH_BYTES) {
    errno = ENAMETOOLONG;
    return false;
  }
  sys::InterruptsHeld held;
  size_t slot = 0;
  while (slot < SLOTS && inUse[slot].load()) ++slot;
  if (slot == SLOTS) {
    errno = EMFILE;
    return false;
  }
  int fd = sys::createUnique(name);
  if (fd < 0) return false;
  std::memcpy(paths[slot].data(), name.c_str(), name.size() + 1);
  inUse[slot].store(1);
  if (!cleanupInstalled) {
    sys::onInterrupt(removeTempFilesNow);
    cleanupInstalled = true;
  }
  slot_ = static_cast<int>(slot);
  fd_ = fd;
  path_ = std::move(name);
  return true;
}

bool TempFile::close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return sys::closeFile(fd);
}

bool TempFile::renameTo(const std::string &target) {
  if (!close()) return false;
  sys::InterruptsHeld held;
  if (!sys::replaceFile(path_, target)) return false;
  path_.clear();
  releaseSlot(slot_);
  return true;
}

} // namespace wksimport
