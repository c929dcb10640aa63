// wkser.cpp - the toolkit's error codes, their texts, and the message box
// that shows them.
#include <cstdio>

#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

// Indexed by code; entry 0 stands for every code outside 1..40. Only some of
// the codes are raised by this library; the others belong to the toolkit.
constexpr const char *MESSAGES[] = {
    "wkser: invalid error value",
    "Duplicate range name",
    "No space for new symbol entry (malloc)",
    "No space for range name (malloc)",
    "Bad character in formula",
    "Bad column specified in formula",
    "Bad row specified in formula",
    "Invalid range name",
    "Internal error 1: range symbol table error",
    "Internal error 2: range symbol table error",
    "No room to malloc string",                  // 10
    "String is too long",
    "Real is too long, or has invalid format",
    "Output buffer exhausted",
    "Syntax error",
    "Bad function name",
    "Out of space in output buffer",
    "Function has wrong number of arguments",
    "No room in decode output buffer",
    "Out of reconstruct string stack space",
    "Evaluation stack overflow",                 // 20
    "Bad evaluation stack entry",
    "Unimplemented operator or function",
    "WKSACOL: Column out of range",
    "WKSAROW: Row out of range",
    "WKSCLOSE: Error closing file",
    "WKSFORM: Encoded formula too long",
    "WKSNEXTR: Read Error",
    "WKSRANG: lseek Error",
    "WKSSUMT: exceeded maximum formula size",
    "WKSSUMT: column out of range",              // 30
    "WKSSUMT: row out of range",
    "WKSWREC: Write Error",
    "WPARM11: column out of range",
    "WPARM11: width out of range",
    "WSCANF: lseek Error",
    "WKSNEXTC: Lotus Worksheet Unsorted",
    "WKSOPEN: Both worksheet names are empty",
    "WKSOPEN: Error opening file",
    "WKSOPEN: Not WKS or WK1 file",
    "WKSOPEN: Error closing file",               // 40
};
static_assert(sizeof MESSAGES / sizeof MESSAGES[0] == 41);

// "\n*** WKS error -32768 - " and the longest text need 68 bytes with the NUL.
constexpr int LINE = 100;

} // namespace

const char *wksErrorText(int16_t code) { return MESSAGES[code >= 1 && code <= 40 ? code : 0]; }

int16_t wkser(int16_t code) {
  char line[LINE];
  std::snprintf(line, sizeof line, "\n*** WKS error %d - %s\n", code, wksErrorText(code));
  MessageBox(GetActiveWindow(), line, "QZNV-WKS", MB_OK | MB_ICONINFORMATION);
  return code;
}

int16_t wksRaise(WKSFILE *wks, int16_t code) {
  wks->error = code;
  return wkser(code);
}
