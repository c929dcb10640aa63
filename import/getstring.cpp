// getstring.cpp - a field as text: the reader's "%s" text, or for a number
// in a date or time format its date and time of day; fitted to the host's
// buffer, the apostrophe prefix dropped, converted from OEM to ANSI.
#include <cmath>
#include <cstring>

#include "import/import.h"
#include "platform/platform.h"

namespace {

// Renders a date or time number into text (cellText): the date, a blank and
// the time of day "%d:%.2d", each piece only when it is not 0.
void renderSerial(char *text, int32_t serial, double value) {
  text[0] = 0;
  if (serial != 0) SERIALTOTEXT(serial, text);
  double m, hour, minute;
  TIMEOFDAY(value, &m, &hour, &minute);
  if (m == 0.0) return;
  size_t len = std::strlen(text);
  if (len) text[len++] = ' ';
  // hour is 0..24 and minute 0..59 here: both convert exactly. "%d:%.2d",
  // at most 13 characters after the date's 20.
  len += static_cast<size_t>(decimalText(text + len, static_cast<int16_t>(std::trunc(hour)), 1));
  text[len++] = ':';
  decimalText(text + len, static_cast<int16_t>(std::trunc(m - 60.0 * hour)), 2);
}

} // namespace

QZ_EXPORT int16_t GETIMPORTSTRING(int16_t field, char *buffer, uint16_t length) {
  IMPORTSTATE &s = importState;
  if (!importIsOpen() || !s.recordSelected) return 0; // nothing to read: nothing written
  importReadField(field, "***");
  // A length of 0 leaves no room even for the NUL: the field is read, but
  // nothing is written.
  bool room = buffer && length;
  if (s.cellText[0] == 0) {
    if (room) buffer[0] = 0;
    return 1;
  }
  int32_t serial;
  double value;
  GETCELLSERIAL(s.pWks, &serial, &value);
  if (serial != 0 || value != 0.0) renderSerial(s.cellText, serial, value);
  if (!room) return 1;
  // Cut at length - 1 characters; the apostrophe prefix is dropped only
  // when the cut leaves it (with length 1 the text is cut to nothing).
  char *t = s.cellText;
  size_t len = std::strlen(t);
  if (len > static_cast<size_t>(length - 1)) {
    len = static_cast<size_t>(length - 1);
    t[len] = 0;
  }
  size_t from = t[0] == '\'' ? 1 : 0;
  size_t n = len - from;
  std::memcpy(buffer, t + from, n + 1);
  // OEM to ANSI in place. Only bytes from 0x80 change, and most texts have
  // none: one branch-free look over the text (which the compiler vectorises)
  // decides whether the byte-by-byte conversion is needed at all.
  unsigned char any = 0;
  for (size_t k = 0; k < n; ++k) any |= static_cast<unsigned char>(buffer[k]);
  if (any & 0x80)
    for (size_t k = 0; k < n; ++k)
      buffer[k] = static_cast<char>(oemToAnsiByte(static_cast<uint8_t>(buffer[k])));
  return 1;
}
