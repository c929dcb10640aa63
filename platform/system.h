// system.h - what each system gives the rest of the platform folder: a file
// read at an offset, and the message box shown when the host installed no
// sink. One implementation per system, chosen at build time:
// platform/posix/system.cpp and platform/win32/system.cpp. This header
// includes no system header, so that <windows.h> never meets platform.h.
#ifndef QZNV_PLATFORM_SYSTEM_H
#define QZNV_PLATFORM_SYSTEM_H

#include <cstddef>
#include <cstdint>

// A file of the system, open for reading only.
using SystemFile = intptr_t;
constexpr SystemFile NO_SYSTEM_FILE = -1;

// Opens an existing file for reading; never creates or writes one, and
// refuses a folder. Returns NO_SYSTEM_FILE when it cannot.
[[nodiscard]] SystemFile systemOpenRead(const char *path);
// Reads up to count bytes at offset (64-bit). Returns the count read, 0 at
// the end of the file, or -1 on failure with the system's reason, as an
// errno value, in *osError.
[[nodiscard]] int64_t systemReadAt(SystemFile file, void *buffer, size_t count, int64_t offset,
                                   int32_t *osError);
void systemClose(SystemFile file);

// The message box of the system, or what stands for one: caption and text
// (framed in newlines), owner and style as MessageBox takes them.
void systemMessageBox(void *owner, const char *caption, const char *text, uint16_t style);
// The window that is active now; null when there is none.
void *systemActiveWindow();

#endif
