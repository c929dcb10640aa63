/*
 * Turns Win32 errors into errno values, gathers facts about a name or a handle, and splits paths
 * into folder and base. The lookup by name opens a handle, hands it to the lookup by handle and
 * closes it again; a handle that a caller passes in stays open. A failed open comes back as exists
 * false with the errno in error.
 */
#include "win32/system.h"

#include <cerrno>

namespace wksimport::win32 {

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
  // Codes not listed become a general I/O error, so the result is never 0.
  default: return EIO;
  }
}

FileFacts factsOf(HANDLE handle) {
  FileFacts f;
  // GetStdHandle gives null when the process has no such standard handle, so both values count as
  // none.
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    f.error = EBADF;
    return f;
  }
  f.exists = true;
  // exists is true with directory and regular false, which OutputTarget takes as a target to write
  // in place.
  if (GetFileType(handle) != FILE_TYPE_DISK) return f; // a device, a pipe, the console
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return f;
  f.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  f.regular = !f.directory;
  f.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  // Volume serial and 64-bit file index together tell whether two names lead to one file.
  f.id = FileId{info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return f;
}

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
  FileFacts f = factsOf(h);
  CloseHandle(h);
  return f;
}

namespace {
size_t lastSeparator(const std::string &path) {
  size_t at = path.find_last_of("/\\");
  // C:x has no slash, so the colon at 1 splits it into C: and x.
  if (at == std::string::npos && path.size() >= 2 && path[1] == ':') at = 1;
  return at;
}
} // namespace

std::string folderOf(const std::string &path) {
  size_t at = lastSeparator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string baseOf(const std::string &path) {
  size_t at = lastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace wksimport::win32
