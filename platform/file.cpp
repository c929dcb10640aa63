// file.cpp - worksheet files: 16-bit handles over the system's read-only files, each
// with a block buffer of its own so that one read per record is a copy, not a
// system call. The logical position is kept exactly across reads and seeks.
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/state.h"
#include "platform/system.h"

namespace {

constexpr int MAX_FILES = 8;        // the library holds one file; hosts and tests a few
constexpr size_t BLOCK = 64 * 1024; // one system read fills this much

struct OpenFile {
  SystemFile file;   // the system's read-only file
  int64_t position;  // the logical file position
  int64_t bufStart;  // file offset of buf[0]
  size_t bufLen;     // valid bytes in buf
  int32_t osError;   // the first read or seek that the system refused: its
  int64_t errorAt;   // errno and where it started; 0: none
#ifdef QZNV_TESTING
  bool isVirtual;    // served by the tests' virtual file, not the system
#endif
  uint8_t buf[BLOCK];
};

// Zero-initialised: a free slot is told apart by inUse.
OpenFile files[MAX_FILES];
bool inUse[MAX_FILES];

OpenFile *lookup(int16_t h) {
  if (h < 1 || h > MAX_FILES || !inUse[h - 1]) return nullptr;
  return &files[h - 1];
}

// Keeps the first failure of the system on a file.
void noteFailure(OpenFile *f, int32_t osError, int64_t at) {
  if (f->osError != 0) return;
  f->osError = osError != 0 ? osError : EIO;
  f->errorAt = at;
}

#ifdef QZNV_TESTING
// The tests' virtual file: a name that _lopen serves from fill, not from
// the system (no system call, no disk), size bytes long.
struct VirtualFile {
  const char *path;
  int64_t size;
  PlatformFill fill;
  void *context;
};
VirtualFile virtualFile;
#endif

// One read of the system (or of the virtual file) at offset into buffer.
int64_t readAt(OpenFile *f, void *buffer, size_t count, int64_t offset, int32_t *osError) {
#ifdef QZNV_TESTING
  if (platformFault(FAULT_READ)) {
    *osError = platformFaultError(FAULT_READ);
    return -1;
  }
  if (f->isVirtual) {
    const VirtualFile &v = virtualFile;
    if (!v.fill || offset >= v.size) return 0;
    int64_t n = v.size - offset;
    if (n > static_cast<int64_t>(count)) n = static_cast<int64_t>(count);
    v.fill(v.context, static_cast<uint8_t *>(buffer), static_cast<size_t>(n), offset);
    return n;
  }
#endif
  return systemReadAt(f->file, buffer, count, offset, osError);
}

} // namespace

namespace win {

int16_t _lopen(const char *path, int16_t mode) {
  if (!path || (mode & 0xFF) != OF_READ) return HFILE_ERROR;
  int slot = 0;
  while (slot < MAX_FILES && inUse[slot]) ++slot;
  if (slot == MAX_FILES) return HFILE_ERROR;
  bool isVirtual = false;
#ifdef QZNV_TESTING
  isVirtual = virtualFile.path && std::strcmp(path, virtualFile.path) == 0;
#endif
  SystemFile file = isVirtual ? NO_SYSTEM_FILE : systemOpenRead(path);
  if (file == NO_SYSTEM_FILE && !isVirtual) return HFILE_ERROR;
  OpenFile &f = files[slot];
  f.file = file;
  f.position = 0;
  f.bufStart = 0;
  f.bufLen = 0;
  f.osError = 0;
  f.errorAt = 0;
#ifdef QZNV_TESTING
  f.isVirtual = isVirtual;
#endif
  inUse[slot] = true;
  return static_cast<int16_t>(slot + 1);
}

} // namespace win

namespace {

// A read that leaves the block: copies what the block holds, refills it
// from the file and goes on. Kept out of line so that _lread itself stays
// small enough to be inlined into the record reader.
__attribute__((noinline)) uint16_t readThroughBlock(OpenFile *f, uint8_t *out, uint16_t count) {
  using namespace win;
  size_t done = 0;
  while (done < count) {
    if (f->position >= f->bufStart && f->position < f->bufStart + static_cast<int64_t>(f->bufLen)) {
      size_t at = static_cast<size_t>(f->position - f->bufStart);
      size_t n = f->bufLen - at;
      if (n > count - done) n = count - done;
      std::memcpy(out + done, f->buf + at, n);
      done += n;
      f->position += static_cast<int64_t>(n);
      continue;
    }
    // Reading forward, the block starts where the read does. After a step
    // back before the block, most of it lies before the read, so that the
    // next steps back, which a reader going back row by row makes, find
    // their bytes in it too; a quarter lies after, for reading on forward
    // a little from each of them.
    int64_t start = f->position;
    if (f->bufLen > 0 && f->position < f->bufStart) {
      start = f->position + static_cast<int64_t>(BLOCK / 4) - static_cast<int64_t>(BLOCK);
      if (start < 0) start = 0;
    }
    int32_t osError = 0;
    int64_t got = readAt(f, f->buf, BLOCK, start, &osError);
    if (got < 0) {
      noteFailure(f, osError, start);
      f->bufLen = 0;
      return done ? static_cast<uint16_t>(done) : READ_ERROR;
    }
    f->bufStart = start;
    f->bufLen = static_cast<size_t>(got);
    if (f->bufStart + got <= f->position) break; // end of file
  }
  return static_cast<uint16_t>(done);
}

} // namespace

namespace win {

uint16_t _lread(int16_t h, void *buffer, uint16_t count) {
  OpenFile *f = lookup(h);
  if (!f) return READ_ERROR;
  auto *out = static_cast<uint8_t *>(buffer);
  // The usual read, one record and the next header, lies wholly in the
  // block: one copy.
  if (f->position >= f->bufStart &&
      f->position - f->bufStart + static_cast<int64_t>(count) <= static_cast<int64_t>(f->bufLen)) {
    std::memcpy(out, f->buf + (f->position - f->bufStart), count);
    f->position += count;
    return count;
  }
  return readThroughBlock(f, out, count);
}

int64_t _llseek(int16_t h, int64_t offset, int16_t origin) {
  OpenFile *f = lookup(h);
  if (!f) return -1;
  if (platformFault(FAULT_SEEK)) { // as the system would refuse it
    noteFailure(f, platformFaultError(FAULT_SEEK), f->position);
    return -1;
  }
  int64_t target;
  if (origin == SEEK_FROM_START) target = offset;
  else if (origin == SEEK_FROM_CURRENT && offset <= INT64_MAX - f->position) target = f->position + offset;
  else return -1;
  if (target < 0) return -1;
  f->position = target;
  return target;
}

int16_t _lclose(int16_t h) {
  OpenFile *f = lookup(h);
  if (!f) return HFILE_ERROR;
  if (platformFault(FAULT_CLOSE)) return HFILE_ERROR; // the file stays open
#ifdef QZNV_TESTING
  if (!f->isVirtual)
#endif
    systemClose(f->file);
  inUse[h - 1] = false;
  return 0;
}

} // namespace win

uint16_t platformReadInto(int16_t h, void *buffer, uint16_t count, size_t room) {
  constexpr size_t SHORT_COPY = 32;
  OpenFile *f = lookup(h);
  if (!f) return win::READ_ERROR;
  // A fixed 32 bytes, which the compiler copies in two moves: they lie
  // within the block (it holds them from the position on: tested) and
  // within buffer (room >= 32: tested); the count asked for is among them.
  if (count <= SHORT_COPY && room >= SHORT_COPY && f->position >= f->bufStart &&
      f->position - f->bufStart + static_cast<int64_t>(SHORT_COPY) <= static_cast<int64_t>(f->bufLen)) {
    std::memcpy(buffer, f->buf + (f->position - f->bufStart), SHORT_COPY);
    f->position += count;
    return count;
  }
  return win::_lread(h, buffer, count);
}

bool platformFileError(int16_t h, int32_t *osError, int64_t *offset) {
  const OpenFile *f = lookup(h);
  if (!f || f->osError == 0) return false;
  *osError = f->osError;
  *offset = f->errorAt;
  return true;
}

#ifdef QZNV_TESTING
void platformSetVirtualFile(const char *path, int64_t size, PlatformFill fill, void *context) {
  virtualFile = {path, size, fill, context};
}

int platformOpenFileCount() {
  int n = 0;
  for (bool used : inUse) n += used ? 1 : 0;
  return n;
}
#endif
