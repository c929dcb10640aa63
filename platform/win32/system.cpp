// system.cpp - the Windows side of the platform: the kernel's own _lopen,
// _llseek, _lread and _lclose on the worksheet file, and USER's MessageBoxA.
#include "platform/system.h"

#include <windows.h>

#include <climits>

SystemFile systemOpenRead(const char *path) {
  // Read only; other programs may go on reading and writing the file, since
  // the library never writes it.
  HFILE file = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
  if (file == HFILE_ERROR) return NO_SYSTEM_FILE;
  // A folder is no file (the kernel refuses most opens of one already).
  BY_HANDLE_FILE_INFORMATION info;
  HANDLE handle = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file));
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    _lclose(file);
    return NO_SYSTEM_FILE;
  }
  return static_cast<SystemFile>(file);
}

int64_t systemReadAt(SystemFile file, void *buffer, size_t count, int64_t offset) {
  HFILE f = static_cast<HFILE>(file);
  // The kernel's positions are 32-bit; the platform's seeks stay within them.
  if (offset < 0 || offset > LONG_MAX || count > UINT_MAX) return -1;
  if (_llseek(f, static_cast<LONG>(offset), FILE_BEGIN) != static_cast<LONG>(offset)) return -1;
  UINT got = _lread(f, buffer, static_cast<UINT>(count));
  if (got == static_cast<UINT>(HFILE_ERROR)) return -1;
  return static_cast<int64_t>(got);
}

void systemClose(SystemFile file) { _lclose(static_cast<HFILE>(file)); }

void systemMessageBox(void *owner, const char *caption, const char *text, uint16_t style) {
  (void)MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

void *systemActiveWindow() { return GetActiveWindow(); }
