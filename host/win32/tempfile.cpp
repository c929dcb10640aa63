// tempfile.cpp - temporary files on Windows: created new (never an existing
// file), removed by the destructor, by a console interrupt (Ctrl+C, Ctrl+Break,
// the console closing) through a handler, and renamed onto their target with
// MoveFileExA, which replaces an existing file.
#include "tempfile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "win32/system.h"

namespace wksimport {
namespace {

// The paths that the handler removes; a slot is published only once its
// path is written, and the handler (on a thread of its own) only reads.
constexpr int SLOTS = 4;
std::array<std::array<char, MAX_PATH + 64>, SLOTS> paths{};
volatile LONG inUse[SLOTS] = {};
bool handlerInstalled = false;

BOOL WINAPI onConsoleEvent(DWORD) {
  removeTempFilesNow();
  return FALSE;  // the default handler ends the process
}

void releaseSlot(int &slot) {
  if (slot >= 0) InterlockedExchange(&inUse[slot], 0);
  slot = -1;
}

// Six letters and digits that differ from call to call and process to process.
std::string uniquePart(unsigned attempt) {
  static unsigned counter = 0;
  uint64_t v = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
               (static_cast<uint64_t>(++counter) * 0x9E3779B97F4A7C15u) ^ attempt;
  const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int k = 0; k < 6; ++k, v /= 36) s += digits[v % 36];
  return s;
}

} // namespace

void removeTempFilesNow() {
  for (int k = 0; k < SLOTS; ++k)
    if (inUse[k]) DeleteFileA(paths[k].data());
}

TempFile::~TempFile() {
  if (fd_ >= 0) _close(fd_);
  if (!path_.empty()) DeleteFileA(path_.c_str());
  releaseSlot(slot_);
}

bool TempFile::create(const std::string &dir, const std::string &prefix) {
  std::string stem = dir;
  if (!stem.empty() && stem.back() != '/' && stem.back() != '\\' && stem.back() != ':') stem += '\\';
  stem += prefix;
  if (stem.size() + 6 >= paths[0].size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  int slot = 0;
  while (slot < SLOTS && inUse[slot]) ++slot;
  if (slot == SLOTS) {
    errno = EMFILE;
    return false;
  }
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + uniquePart(attempt);
    int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::memcpy(paths[slot].data(), name.c_str(), name.size() + 1);
    InterlockedExchange(&inUse[slot], 1);
    if (!handlerInstalled) handlerInstalled = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    slot_ = slot;
    fd_ = fd;
    path_ = std::move(name);
    return true;
  }
  errno = EEXIST;
  return false;
}

bool TempFile::close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return _close(fd) == 0;
}

bool TempFile::renameTo(const std::string &target) {
  if (!close()) return false;
  if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    errno = win32::errnoOf(GetLastError());
    return false;
  }
  path_.clear();
  releaseSlot(slot_);
  return true;
}

} // namespace wksimport
