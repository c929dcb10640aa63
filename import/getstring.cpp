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

} // namespace

// Flattened: one call per field, and the reads, the decoding and the
// formatting it makes are its whole work.
QZ_EXPORT __attribute__((flatten)) int16_t GETIMPORTSTRING(int16_t field, char *buffer, uint16_t length) {
  IMPORTSTATE &s = importState;
  if (!importIsOpen() || !s.recordSelected) return 0; // nothing to read: nothing written
  // A length of 0 leaves no room even for the NUL: the field is read, but
  // nothing is written.
  bool room = buffer && length;
  char *t = s.cellText;
  // The field is read as importReadField reads it, in two steps, so that
  // the text of a number in a date or time format, which its date and time
  // replace, is never built. Every text comes with its length, and with
  // whether it may hold a byte from 0x80.
  int16_t column = importFieldColumn(field);
  bool found;
  int16_t r = wksScanTextSeek(s.pWks, column, s.currentRow, t, &found);
  int32_t serial = 0;
  double value = 0.0;
  size_t len = 0; // 0: the empty text
  bool high = false;
  if (r != 1) {
    std::memcpy(t, PLACEHOLDER, sizeof PLACEHOLDER);
    len = sizeof PLACEHOLDER - 1;
    GETCELLSERIAL(s.pWks, &serial, &value); // of the record the failed read left current
  } else if (found) {
    // Most cells are in no date or time format, and GETCELLSERIAL then gives
    // 0 and 0.0, as serial and value stand: its first test, made here.
    if (isDateFormat(wksByte(s.pWks, 0))) GETCELLSERIAL(s.pWks, &serial, &value);
    // Only a number can be in a date or time format, and its text is never
    // empty: the date and time replace it, so it is not built.
    if (serial == 0 && value == 0.0) len = wksCurrentText(s.pWks, t, &high);
    else len = 1;
  }
  if (len == 0) {
    if (room) buffer[0] = 0;
    return 1;
  }
  if (serial != 0 || value != 0.0) {
    len = renderSerial(t, serial, value);
    high = false;
  }
  if (!room) return 1;
  // Cut at length - 1 characters; the apostrophe prefix is dropped only
  // when the cut leaves it (with length 1 the text is cut to nothing).
  if (len > static_cast<size_t>(length - 1)) {
    len = static_cast<size_t>(length - 1);
    t[len] = 0;
  }
  size_t from = t[0] == '\'' ? 1 : 0;
  size_t n = len - from;
  std::memcpy(buffer, t + from, n + 1);
  // OEM to ANSI in place. Only bytes from 0x80 change, and only a copied
  // text can hold one: the others need no look at all.
  if (high)
    for (size_t k = 0; k < n; ++k)
      buffer[k] = static_cast<char>(oemToAnsiByte(static_cast<uint8_t>(buffer[k])));
  return 1;
}
