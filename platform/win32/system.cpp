// system.cpp - the Windows side of the platform: the kernel's file handles
// on the worksheet file, read at 64-bit offsets, and USER's MessageBoxA.
#include "platform/system.h"

#include <windows.h>

#include <cerrno>
#include <climits>

namespace {

// errno for the system's last error, so that a host reads the same reasons
// as on POSIX systems.
int32_t errnoOf(DWORD error) {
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

HANDLE handleOf(SystemFile file) { return reinterpret_cast<HANDLE>(file); }

} // namespace

SystemFile systemOpenRead(const char *path) {
  // Read only; other programs may go on reading and writing the file, since
  // the library never writes it.
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return NO_SYSTEM_FILE;
  // A folder is no file (the kernel refuses most opens of one already).
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(handle);
    return NO_SYSTEM_FILE;
  }
  return reinterpret_cast<SystemFile>(handle);
}

int64_t systemReadAt(SystemFile file, void *buffer, size_t count, int64_t offset,
                     int32_t *osError) {
  if (offset < 0 || count > UINT_MAX) {
    *osError = EINVAL;
    return -1;
  }
  LARGE_INTEGER at;
  at.QuadPart = offset;
  DWORD got = 0;
  if (!SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) ||
      !ReadFile(handleOf(file), buffer, static_cast<DWORD>(count), &got, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0; // at or past the end: nothing to read
    *osError = errnoOf(error);
    return -1;
  }
  return static_cast<int64_t>(got);
}

void systemClose(SystemFile file) { CloseHandle(handleOf(file)); }

void systemMessageBox(void *owner, const char *caption, const char *text, uint16_t style) {
  (void)MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

void *systemActiveWindow() { return GetActiveWindow(); }
