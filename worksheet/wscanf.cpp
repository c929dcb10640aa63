// wscanf.cpp - the formatted cell reader: one directive per column of a row,
// each cell converted to its directive's destination, in the manner of a
// formatted scan.
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "worksheet/cellstep.h"
#include "worksheet/wks.h"

namespace {

// The reader's working state, one instance for the library. Each call sets
// up the two cursors afresh; the slots and the decoded value keep their
// contents from one call to the next.
va_list *scanArgs;    // the call's destination pointers; null between calls
const char *scanDirs; // where the search for the next directive goes on
char scanLetter;      // the current directive letter
char scanSize;        // ' ', 'h' or 'l'
WKSVALUE scanValue;   // the decoded value of the cell being read
WKSDEST scanDest;     // the nine destination slots
size_t scanTextLength; // the text that "%s" stored last: its length, and
bool scanTextHigh;     // whether a byte of it is from 0x80

enum Slot { S_SHORT, S_INT, S_LONG, S_USHORT, S_UINT, S_ULONG, S_FLOAT, S_DOUBLE, S_TEXT, S_NONE };

bool isDirectiveLetter(char c) {
  switch (c) {
  case 'd': case 'D': case 'i': case 'I': case 'u': case 'U': case 'o': case 'O':
  case 'x': case 'X': case 'e': case 'f': case 'c': case 's': case 'n': case 'p': case '*':
    return true;
  default:
    return false;
  }
}

// o, O, x and X take a destination and store nothing.
bool storesNothing(char c) { return c == 'o' || c == 'O' || c == 'x' || c == 'X'; }

// The slot that the current letter and size take.
Slot slotOf(char letter, char size) {
  switch (letter) {
  case 'd': case 'i': return size == 'h' ? S_SHORT : size == 'l' ? S_LONG : S_INT;
  case 'D': case 'I': return S_LONG;
  case 'u': return size == 'h' ? S_USHORT : size == 'l' ? S_ULONG : S_UINT;
  case 'U': return S_ULONG;
  case 'o': case 'x': return S_UINT;
  case 'O': case 'X': return S_ULONG;
  case 'e': case 'f': return size == 'l' ? S_DOUBLE : S_FLOAT;
  case 'c': case 's': return S_TEXT;
  default: return S_NONE; // n, p, *
  }
}

// Finds the next directive: it opens at '%' or a newline and ends at the
// first directive letter; h and l set the size, anything else is ignored.
bool wksNextDirective() {
  while (*scanDirs && *scanDirs != '%' && *scanDirs != '\n') ++scanDirs;
  if (*scanDirs) ++scanDirs;
  if (!*scanDirs) return false;
  scanSize = ' ';
  for (char c; (c = *scanDirs) != 0;) {
    ++scanDirs;
    if (isDirectiveLetter(c)) {
      scanLetter = c;
      return true;
    }
    if (c == 'l' || c == 'h') scanSize = c;
  }
  return false; // the string ended inside a directive; scanDirs stays on its NUL
}

// Takes a destination pointer into the slot of the current directive.
void wksBindDest(void *p) {
  switch (slotOf(scanLetter, scanSize)) {
  case S_SHORT: scanDest.pShort = static_cast<int16_t *>(p); break;
  case S_INT: scanDest.pInt = static_cast<int16_t *>(p); break;
  case S_LONG: scanDest.pLong = static_cast<int32_t *>(p); break;
  case S_USHORT: scanDest.pUShort = static_cast<uint16_t *>(p); break;
  case S_UINT: scanDest.pUInt = static_cast<uint16_t *>(p); break;
  case S_ULONG: scanDest.pULong = static_cast<uint32_t *>(p); break;
  case S_FLOAT: scanDest.pFloat = static_cast<float *>(p); break;
  case S_DOUBLE: scanDest.pDouble = static_cast<double *>(p); break;
  case S_TEXT: scanDest.pText = static_cast<char *>(p); break;
  case S_NONE: break;
  }
}

// Integer values go out through the current slot; an unsigned slot gets the
// bits that the signed letter of its width stores.
void store16(uint16_t bits) {
  switch (slotOf(scanLetter, scanSize)) {
  case S_SHORT: *scanDest.pShort = static_cast<int16_t>(bits); break;
  case S_INT: *scanDest.pInt = static_cast<int16_t>(bits); break;
  case S_USHORT: *scanDest.pUShort = bits; break;
  case S_UINT: *scanDest.pUInt = bits; break;
  default: break;
  }
}

void store32(uint32_t bits) {
  if (slotOf(scanLetter, scanSize) == S_LONG) *scanDest.pLong = static_cast<int32_t>(bits);
  else *scanDest.pULong = bits;
}

bool is16(Slot s) { return s == S_SHORT || s == S_INT || s == S_USHORT || s == S_UINT; }

// A finite real truncated toward zero to 64 bits; a value beyond the 64-bit
// range gives the nearest 64-bit limit.
int64_t truncate64(double r) {
  if (r >= 9223372036854775808.0) return INT64_MAX;
  if (r < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// The nearest 4-byte real, as IEEE rounding gives it, without converting a
// value beyond the float range (which the language leaves undefined).
float nearestFloat(double r) {
  constexpr double overflow = static_cast<double>(FLT_MAX) + 0x1p103; // half an ulp above
  if (r >= overflow) return HUGE_VALF;
  if (r <= -overflow) return -HUGE_VALF;
  if (r > FLT_MAX) return FLT_MAX;
  if (r < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(r);
}

void storeReal(double r) {
  if (slotOf(scanLetter, scanSize) == S_DOUBLE) *scanDest.pDouble = r;
  else *scanDest.pFloat = nearestFloat(r);
}

// Stores the empty value of the current directive.
void wksStoreEmpty() {
  Slot s = slotOf(scanLetter, scanSize);
  if (scanLetter == 'c') *scanDest.pText = ' ';
  else if (s == S_TEXT) *scanDest.pText = 0;
  else if (is16(s)) store16(0);
  else if (s == S_LONG || s == S_ULONG) store32(0);
  else if (s == S_FLOAT || s == S_DOUBLE) storeReal(0.0);
}

// Stores a real (or an integer taken as a real) under the current directive.
// A NaN or an infinity (a worksheet's ERR or NA) has no integer value: the
// integer directives store nothing for it. Returns whether it stored.
bool convertReal(double r) {
  Slot s = slotOf(scanLetter, scanSize);
  if (scanLetter == 'c') {
    char text[WKS_REAL_TEXT];
    wksFormatReal(r, 16, text);
    *scanDest.pText = text[0];
  } else if (is16(s) || s == S_LONG || s == S_ULONG) {
    if (!std::isfinite(r)) return false;
    auto bits = static_cast<uint64_t>(truncate64(r));
    if (is16(s)) store16(static_cast<uint16_t>(bits));
    else store32(static_cast<uint32_t>(bits));
  } else {
    storeReal(r);
  }
  return true;
}

// Converts scanValue to the current directive's destination, any letter
// but s (whose text wksCellText gives, without the decoded copy). Returns
// whether it stored a value.
bool wksConvert() {
  Slot s = slotOf(scanLetter, scanSize);
  const char *t = scanValue.text;
  switch (scanValue.kind) {
  case 'i':
    if (is16(s)) store16(static_cast<uint16_t>(scanValue.intValue));
    else if (s == S_LONG || s == S_ULONG) store32(static_cast<uint32_t>(static_cast<int32_t>(scanValue.intValue)));
    else return convertReal(scanValue.intValue);
    return true;
  case 'd':
  case 'f':
    return convertReal(scanValue.realValue);
  case 's':
  case 'g':
  case 't':
    // c and the numeric directives read past the first character (a label's
    // prefix). An empty text has nothing there: they store their empty value.
    if (t[0] == 0) {
      if (scanValue.kind == 't') return false;
      wksStoreEmpty();
      return true;
    }
    if (scanLetter == 'c') {
      *scanDest.pText = t[1];
      return true;
    }
    if (scanValue.kind == 't') return false; // a date formula gives no number
    if (is16(s)) store16(static_cast<uint16_t>(wksTextToInt(t + 1)));
    else if (s == S_LONG || s == S_ULONG) store32(wksTextToInt(t + 1));
    else storeReal(std::strtod(t + 1, nullptr));
    return true;
  default: // not a cell record
    wksStoreEmpty();
    return true;
  }
}

// True when the current directive takes a destination and stores through it.
bool readsValue() { return slotOf(scanLetter, scanSize) != S_NONE && !storesNothing(scanLetter); }

// Stores the value of the current directive, its destination bound, for the
// cell at which its seek stopped: the cell's value when it was found (the
// STRING record taken in, if any, is the current record), the empty value
// when it was missing or the file ended after the first directive. Returns
// the number of values stored, 0 or 1.
// Stores the text of "%s" for the cell at which its seek stopped: the
// cell's text as decoding and wksConvert would give it, the empty text when
// it was missing. Returns 1, the one value stored.
int16_t storeText(WKSFILE *wks, int16_t seek, char *text) {
  scanTextHigh = false;
  if (seek == WKS_FOUND) {
    scanTextLength = wksCellText(wks, text, &scanTextHigh);
  } else {
    text[0] = 0;
    scanTextLength = 0;
  }
  return 1;
}

int16_t storeCell(WKSFILE *wks, int16_t seek) {
  if (scanLetter == 's') return storeText(wks, seek, scanDest.pText);
  if (seek != WKS_FOUND) {
    wksStoreEmpty();
    return 1;
  }
  wksDecodeCell(wks, &scanValue.kind, &scanValue.intValue, &scanValue.realValue, scanValue.text);
  return wksConvert() ? 1 : 0;
}

int16_t scan(WKSFILE *wks, int16_t *column, int16_t *row, int16_t restartColumn,
             const char *directives, va_list *args) {
  wks->error = 0;
  scanArgs = args;
  scanDirs = directives;
  int16_t count = 0;
  if (!wksRewind(wks, *column, *row)) return 0;
  bool first = true;
  while (wksNextDirective()) {
    bool reads = readsValue();
    int16_t seek = wksFindCell(wks, *column, *row, reads);
    if (seek > 0) return count;
    if (seek == WKS_END && first) return -1;
    first = false;
    if (slotOf(scanLetter, scanSize) != S_NONE) {
      wksBindDest(va_arg(*scanArgs, void *));
      if (reads) count = static_cast<int16_t>(count + storeCell(wks, seek));
    }
    *column = static_cast<int16_t>(static_cast<uint16_t>(*column) + 1u);
  }
  *column = restartColumn;
  *row = static_cast<int16_t>(static_cast<uint16_t>(*row) + 1u);
  return count;
}

} // namespace

uint32_t wksTextToInt(const char *t) {
  while (*t == ' ' || *t == '\t') ++t;
  bool negative = *t == '-';
  if (*t == '-' || *t == '+') ++t;
  uint32_t v = 0;
  for (; isDigit(*t); ++t) v = v * 10u + static_cast<uint32_t>(*t - '0');
  return negative ? 0u - v : v;
}

int16_t WSCANF(WKSFILE *wks, int16_t *column, int16_t *row, int16_t restartColumn,
               const char *directives, ...) {
  va_list args;
  va_start(args, directives);
  int16_t result = scan(wks, column, row, restartColumn, directives, &args);
  va_end(args);
  scanArgs = nullptr; // the call's pointers are gone once it returns
  return result;
}

int16_t wksScanOne(WKSFILE *wks, int16_t column, int16_t row, const char *directive,
                   void *destination) {
  // "%s", the text read of every export, is told first and by itself: it
  // has one slot and one conversion. Then one directive letter after '%'
  // that stores a value ("%i"): known without the parse, and the call is
  // the cell step and the conversion. Anything else (sizes, widths, letters
  // that store nothing, several directives) is read by WSCANF itself.
  bool text = directive[0] == '%' && directive[1] == 's' && directive[2] == 0;
  if (!text) {
    bool known = directive[0] == '%' && directive[1] != 0 && directive[2] == 0 &&
                 isDirectiveLetter(directive[1]);
    if (known) {
      scanLetter = directive[1];
      scanSize = ' ';
    }
    if (!known || !readsValue()) return WSCANF(wks, &column, &row, 0, directive, destination);
    scanDirs = directive + 2; // where the parse would stand: on the NUL
  }
  int16_t at = wksCellAt(wks, column, row);
  if (at == WKS_NO_REWIND || at > 0) return 0;
  if (at == WKS_END) return -1;
  // The text read goes straight to its destination: it leaves the parse's
  // state and the slots as they were, which every later read sets afresh.
  if (text) return storeText(wks, at, static_cast<char *>(destination));
  wksBindDest(destination);
  return storeCell(wks, at);
}

size_t wksScanTextLength(bool *high) {
  if (high) *high = scanTextHigh;
  return scanTextLength;
}
