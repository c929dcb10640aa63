// system.cpp - the system calls of wksimport's files on Windows: the
// kernel's file calls and the C runtime's descriptors, GetLastError as errno.
#include "files/system.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace wksimport::sys {
namespace {

// errno for the system's last error, so that messages read as on Linux.
int errnoOf(DWORD error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_NET_NAME: return ENOENT;
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT: return EACCES;
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS: return EEXIST;
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL: return ENOSPC;
  case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
  case ERROR_INVALID_NAME:
  case ERROR_DIRECTORY: return EINVAL;
  case ERROR_NOT_ENOUGH_MEMORY:
  case ERROR_OUTOFMEMORY: return ENOMEM;
  case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
  default: return EIO;
  }
}

FileFacts factsOfHandle(HANDLE handle) {
  FileFacts f;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    f.error = EBADF;
    return f;
  }
  f.exists = true;
  if (GetFileType(handle) != FILE_TYPE_DISK) return f;  // a device, a pipe, the console
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return f;
  f.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  f.regular = !f.directory;
  f.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  f.id = FileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return f;
}

size_t lastSeparator(const std::string &path) {
  size_t at = path.find_last_of("/\\");
  if (at == std::string::npos && path.size() >= 2 && path[1] == ':') at = 1;
  return at;
}

// A call of the C runtime moves at most this much at once (its count is an
// unsigned int).
constexpr size_t MAX_CHUNK = size_t{1} << 30;

void (*interruptCleanup)() = nullptr;

BOOL WINAPI onConsoleEvent(DWORD) {
  if (interruptCleanup) interruptCleanup();
  return FALSE;  // the default handler ends the process
}

} // namespace

FileFacts factsOf(const std::string &name) {
  // Asking needs no access to the content; folders open only with backup
  // semantics.
  HANDLE h = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FileFacts f;
    f.error = errnoOf(GetLastError());
    return f;
  }
  FileFacts f = factsOfHandle(h);
  CloseHandle(h);
  return f;
}

FileFacts factsOfOpen(int fd) { return factsOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd))); }

int standardInput() { return _fileno(stdin); }
int standardOutput() { return _fileno(stdout); }
int standardError() { return _fileno(stderr); }
bool isTerminal(int fd) { return _isatty(fd) != 0; }
const bool CRLF_LINES = true;

int openForReading(const std::string &name) {
  return _open(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int openForWriting(const std::string &name) {
  return _open(name.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool mayWrite(const std::string &name) {
  HANDLE probe = CreateFileA(name.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    errno = errnoOf(GetLastError());
    return false;
  }
  CloseHandle(probe);
  return true;
}

long readSome(int fd, void *buffer, size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size < MAX_CHUNK ? size : MAX_CHUNK));
}

long writeSome(int fd, const void *data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size < MAX_CHUNK ? size : MAX_CHUNK));
}

bool closeFile(int fd) { return _close(fd) == 0; }

bool syncFile(int fd) { return _commit(fd) == 0; }

std::string temporaryFolder() {
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  return n > 0 && n <= MAX_PATH ? std::string(dir, n) : std::string(".\\");
}

std::string joinPath(const std::string &dir, const std::string &name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/' && path.back() != '\\' && path.back() != ':') path += '\\';
  return path + name;
}

std::string folderOf(const std::string &path) {
  size_t at = lastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string baseOf(const std::string &path) {
  size_t at = lastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Windows' links are reparse points that the kernel follows itself.
bool followLinks(std::string &) { return true; }

const size_t PATH_ROOM = MAX_PATH + 64;

// Six letters and digits that differ from call to call and process to
// process; a name already taken is passed over.
int createUnique(std::string &stem) {
  static unsigned counter = 0;
  const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    uint64_t v = (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^ GetTickCount64() ^
                 (static_cast<uint64_t>(++counter) * 0x9E3779B97F4A7C15u) ^ attempt;
    std::string name = stem;
    for (int k = 0; k < 6; ++k, v /= 36) name += digits[v % 36];
    int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      stem = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Windows' files all have names; FILE_FLAG_DELETE_ON_CLOSE files cannot
// be given one again.
int createNameless(const std::string &) {
  errno = ENOSYS;
  return -1;
}

bool nameNameless(int, std::string &) {
  errno = ENOSYS;
  return false;
}

std::string reopenPath(int) { return {}; }

// The new file takes the permissions that its folder gives new files.
void takeAttributes(int, const std::string &) {}
void takeNewFileMode(int) {}

bool replaceFile(const std::string &from, const std::string &to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  errno = errnoOf(GetLastError());
  return false;
}

void removeFileNow(const char *path) { DeleteFileA(path); }

// The console handler runs on a thread of its own: the temporary files
// publish their slots atomically (tempfile.cpp), so nothing need wait.
void onInterrupt(void (*cleanup)()) {
  interruptCleanup = cleanup;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void ignoreInterrupts() { SetConsoleCtrlHandler(nullptr, TRUE); }

InterruptsHeld::InterruptsHeld() : saved_{} {}
InterruptsHeld::~InterruptsHeld() = default;

} // namespace wksimport::sys
