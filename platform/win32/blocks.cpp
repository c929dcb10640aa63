// blocks.cpp - the host's way to the field list block on Windows. There
// <windows.h> declares kernel32's GlobalLock ... over HGLOBAL, so the DLL
// exports the library's four as QzGlobalLock ... (qznv-wks.h), which forward
// to the library's own, with C++ linkage (platform.h).
#include "platform/platform.h"

QZ_EXPORT void *QzGlobalLock(uint16_t block) { return GlobalLock(block); }
QZ_EXPORT int QzGlobalUnlock(uint16_t block) { return GlobalUnlock(block); }
QZ_EXPORT uint16_t QzGlobalFree(uint16_t block) { return GlobalFree(block); }
QZ_EXPORT uint32_t QzGlobalSize(uint16_t block) { return GlobalSize(block); }
