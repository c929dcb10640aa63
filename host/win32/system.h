// system.h - what the Windows parts of wksimport share: the system's error
// as errno, and what a name leads to.
#ifndef WKSIMPORT_WIN32_SYSTEM_H
#define WKSIMPORT_WIN32_SYSTEM_H

#include <windows.h>

#include <string>

#include "input.h"

namespace wksimport::win32 {

// errno for the system's last error, so that messages read as on Linux
// (strerror of ENOENT is "No such file or directory" on both).
int errnoOf(DWORD error);

// What a name or a handle leads to.
struct FileFacts {
  bool exists = false;
  int error = 0;          // errno when it does not exist or cannot be asked
  bool directory = false;
  bool regular = false;   // a file on a disk (not a directory, a device or a pipe)
  bool readOnly = false;
  FileId id{};
};
FileFacts factsOf(const std::string &name);
FileFacts factsOf(HANDLE handle);

// The folder part of a path, with its separator ("" for none), and the rest.
// Both separators count, and a drive's colon ("C:x").
std::string folderOf(const std::string &path);
std::string baseOf(const std::string &path);

} // namespace wksimport::win32

#endif
