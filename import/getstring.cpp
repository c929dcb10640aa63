// getstring.cpp - a field as text: the reader's "%s" text, or for a number
// in a date or time format its date and time of day; fitted to the host's
// buffer, the apostrophe prefix dropped, converted from OEM to ANSI.
#include <cmath>
#include <cstring>

#include "import/import.h"
#include "platform/platform.h"

namespace {

constexpr char PLACEHOLDER[] = "***"; // the text of a field that cannot be read

// Renders a date or time number into text (cellText): the date, a blank and
// the time of day "%d:%.2d", each piece only when it is not 0. Returns the
// length.
size_t renderSerial(char *text, int32_t serial, double value) {
  text[0] = 0;
  size_t len = 0;
  if (serial != 0) len = static_cast<size_t>(SERIALTOTEXT(serial, text));
  double m, hour, minute;
  TIMEOFDAY(value, &m, &hour, &minute);
  if (m == 0.0) return len;
  if (len) text[len++] = ' ';
  // hour is 0..24 and minute 0..59 here: both convert exactly. "%d:%.2d",
  // at most 13 characters after the date's 20.
  len += static_cast<size_t>(decimalText(text + len, static_cast<int16_t>(std::trunc(hour)), 1));
  text[len++] = ':';
  return len + static_cast<size_t>(decimalText(text + len, static_cast<int16_t>(std::trunc(m - 60.0 * hour)), 2));
}

// Copies n bytes (the text and its NUL) to the host's buffer, which holds
// them: at most 16 bytes, the usual size of a field, as two overlapping
// moves of a fixed size that write exactly those n bytes; longer texts
// through the library copy.
inline void copyText(char *to, const char *from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    std::memcpy(to, from, n);
  }
}

// The field's text into the buffer; toAnsi false leaves out the OEM to
// ANSI step (GETIMPORTRAWSTRING). The caller has checked that a record is
// selected. Inlined into both.
__attribute__((always_inline)) inline int16_t fieldText(int16_t field, char *buffer, uint16_t length,
                                                bool toAnsi) {
  IMPORTSTATE &s = importState;
  char *t = s.cellText;

  // Read: the reader's "%s" text of the field's cell, the empty text for an
  // absent cell (also one after the worksheet's last cell), the placeholder
  // when the cell cannot be read. Only a cell found has a text that is not
  // empty; an empty one is the field's text as it is.
  int16_t r = importScanText(importFieldColumn(field), s.currentRow, PLACEHOLDER);
  if (t[0] == 0) {
    if (buffer && length) buffer[0] = 0;
    return 1;
  }
  // Date or text: a number in a date or time format gives its date and
  // time of day instead of its text (only such a number has a serial or
  // value, and its text is never empty). After a failed read the record it
  // left current is looked at all the same.
  int32_t serial;
  double value;
  GETCELLSERIAL(s.pWks, &serial, &value);
  bool high = false; // a byte from 0x80, which the OEM conversion changes
  size_t len;
  if (serial != 0 || value != 0.0) len = renderSerial(t, serial, value);
  else if (r == 1) len = wksScanTextLength(&high); // the text as the read stored it
  else len = sizeof PLACEHOLDER - 1;
  if (len == 0 || !buffer || !length) { // an empty text, or no room even for the NUL
    if (buffer && length) buffer[0] = 0;
    return 1;
  }

  // Cut at length - 1 characters; the apostrophe prefix is dropped only
  // when the cut leaves it (with length 1 the text is cut to nothing).
  if (len > static_cast<size_t>(length - 1)) {
    len = static_cast<size_t>(length - 1);
    t[len] = 0;
  }
  size_t from = t[0] == '\'' ? 1 : 0;
  size_t n = len - from;
  copyText(buffer, t + from, n + 1);
  // OEM to ANSI in place; only bytes from 0x80 change (only a label's or a
  // string's text can hold one).
  if (toAnsi && high)
    for (size_t k = 0; k < n; ++k)
      buffer[k] = static_cast<char>(oemToAnsiByte(static_cast<uint8_t>(buffer[k])));
  return 1;
}

} // namespace

// Flattened: one call per field, and the read, the decoding and the
// formatting it makes are its whole work.
QZ_EXPORT __attribute__((flatten)) int16_t GETIMPORTSTRING(int16_t field, char *buffer, uint16_t length) {
  IMPORTSTATE &s = importState;
  if (!importIsOpen() || !s.recordSelected) return 0; // nothing to read: nothing written
  return fieldText(field, buffer, length, true);
}

// The extension beside it (see extension.cpp): the same text in the
// worksheet's own bytes.
QZ_EXPORT __attribute__((flatten)) int16_t GETIMPORTRAWSTRING(int16_t field, char *buffer,
                                                              uint16_t length) {
  IMPORTSTATE &s = importState;
  if (!importIsOpen()) return QZ_ERR_NOT_OPEN;
  if (!s.recordSelected) return QZ_ERR_NO_RECORD;
  return fieldText(field, buffer, length, false);
}
