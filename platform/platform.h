// platform.h - the services that stand in for the Windows 3.x KERNEL, USER
// and KEYBOARD functions and for the host's utility library. Only this folder
// knows what stands behind them; the reader and the exports call nothing else.
#ifndef QZNV_PLATFORM_H
#define QZNV_PLATFORM_H

#include <cstddef>
#include <cstdint>

// The host-facing half (GlobalLock ... platformSetHostReport) and QZ_EXPORT
// are declared with the rest of the public interface.
#include "qznv-wks.h"

// On Windows the host reaches the field list block through QzGlobalLock ...
// (see qznv-wks.h); the library and its tests use the plain names, declared
// here with C++ linkage, which the exports forward to. Elsewhere the plain
// names are the exports themselves.
#if defined(_WIN32)
void *GlobalLock(uint16_t block);
int GlobalUnlock(uint16_t block);
uint16_t GlobalFree(uint16_t block);
uint32_t GlobalSize(uint16_t block);
#define QZ_BLOCK_EXPORT
#else
#define QZ_BLOCK_EXPORT QZ_EXPORT
#endif

// ---- files -----------------------------------------------------------------
// 16-bit handles over the system's descriptors. Reads are served from a block
// buffer of the handle's own, so the reader's one read per record costs no
// system call; seeks keep the logical position exact.
namespace win {
constexpr int16_t HFILE_ERROR = -1;
constexpr uint16_t READ_ERROR = 0xFFFF;    // _lread's failure result
constexpr int16_t OF_READ = 0x0000;        // low byte of the open mode
constexpr int16_t SEEK_FROM_START = 0;
constexpr int16_t SEEK_FROM_CURRENT = 1;

// Opens an existing file for reading only. Returns a handle or HFILE_ERROR.
[[nodiscard]] int16_t _lopen(const char *path, int16_t mode);
// Reads up to count bytes at the current position. Returns the count read
// (short at the end of the file) or READ_ERROR.
[[nodiscard]] uint16_t _lread(int16_t file, void *buffer, uint16_t count);
// Moves the position; origin SEEK_FROM_START or SEEK_FROM_CURRENT. Returns
// the new position, or a negative number on failure. Positions are 64-bit:
// a worksheet may reach past 2 and 4 GiB.
int64_t _llseek(int16_t file, int64_t offset, int16_t origin);
// Closes the handle. Returns 0, or HFILE_ERROR when it was not open.
int16_t _lclose(int16_t file);
} // namespace win

// The first read or seek of an open file that the system refused since it
// was opened (an end of file is no failure): the system's error as an errno
// value (on Windows its last error mapped to one) and the file offset where
// the failed read or seek started. False, nothing written, when there was
// none or the handle is not open.
[[nodiscard]] bool platformFileError(int16_t file, int32_t *osError, int64_t *offset);

// _lread into a buffer that holds room bytes (room >= count): the same
// result and position, but the bytes of buffer from count up to room may be
// overwritten with the bytes that follow in the file. For short records a
// copy of fixed size costs less than one of the count asked for.
[[nodiscard]] uint16_t platformReadInto(int16_t file, void *buffer, uint16_t count, size_t room);

// ---- global memory blocks ----------------------------------------------------
constexpr uint16_t GMEM_MOVEABLE = 0x0002;
constexpr uint16_t GMEM_ZEROINIT = 0x0040;
constexpr uint16_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Allocates a block of size bytes. Returns its handle, 0 on failure.
[[nodiscard]] uint16_t GlobalAlloc(uint16_t flags, uint32_t size);

// ---- user interface ------------------------------------------------------------
using HWND = void *;
constexpr uint16_t MB_OK = 0x0000;
constexpr uint16_t MB_ICONINFORMATION = 0x0040;
// Hands caption and text to the host's message sink, or when it installed
// none to the system's box (on POSIX a line on standard error). Returns IDOK.
int16_t MessageBox(HWND owner, const char *text, const char *caption, uint16_t style);
// The window that is active now; null where there are no windows.
HWND GetActiveWindow();

// ---- the host's utility library, ordinal 214 ----------------------------------
void QzReportError(int16_t message, const char *fileName);

// ---- load ------------------------------------------------------------------------
// The library's initialisation, run by the system's load hook when the host
// loads the shared library (a constructor, or DllMain on Windows). Returns
// 1 when the load may go on, 0 when it must fail.
int16_t LibMain();

// ---- data segment ----------------------------------------------------------------
// Sets up the local heap of the data segment; nothing to do here. Returns 1.
int16_t LocalInit(uint16_t segment, uint16_t start, uint16_t end);

// ---- characters ------------------------------------------------------------------------
// The ASCII digits and letters, whatever the code page: every test of a
// character that the library makes (range names, bounds, keywords, times).
[[nodiscard]] constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
[[nodiscard]] constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// a..z as A..Z; every other byte as it is.
[[nodiscard]] constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// ---- text ---------------------------------------------------------------------------
// Compares two NUL-terminated texts without regard to the case of A..Z.
// Returns <0, 0 or >0 as a is less than, equal to or greater than b.
int lstrcmpi(const char *a, const char *b);
// The Windows-1252 byte that a code page 437 byte becomes.
uint8_t oemToAnsiByte(uint8_t oem);
// Writes the decimal digits of v, at least minDigits of them (zero-padded),
// and a NUL to text (it needs 21 bytes, or minDigits + 1). Returns the
// number of digits written.
int decimalDigits(char *text, uint64_t v, int minDigits);
// Writes v in decimal and a NUL to text: a minus sign for a negative v, then
// at least minDigits digits, zero-padded, as wsprintf's "%.Nd" writes it
// (text needs 12 bytes, or minDigits + 2). Returns the length written.
int decimalText(char *text, int32_t v, int minDigits);

#endif // QZNV_PLATFORM_H
