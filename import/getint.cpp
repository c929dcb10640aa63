// getint.cpp - a field as a 16-bit integer: a year, month or day, a time of
// day, an hour or a minute, a keyword choice, a letter code or a yes/no flag.
// The value comes from a date or time number, else from a numeric cell's
// value, else from the text by the rules of the type.
#include <cmath>

#include "import/import.h"
#include "platform/platform.h"

namespace {

constexpr int16_t KEYWORD_CHOICE = 5; // "weekday", "weekend", "last"
constexpr int16_t NOT_A_LETTER = 26;

int16_t wrap16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }


// The first letters of t equal keyword, without regard to the case of A..Z.
bool matches(const char *t, const char *keyword) {
  for (; *keyword; ++t, ++keyword)
    if (upper(*t) != upper(*keyword)) return false;
  return true;
}

// The text-to-integer conversion, wrapped to 16 bits.
int16_t textToInt(const char *t) { return wrap16(wksTextToInt(t)); }

// A time of day such as 9:30, 9:30 PM or 21:30, as minutes since midnight,
// built up in the host's value. Returns 0 when the text has no leading digit.
int16_t timeFromText(const char *t, int16_t *result) {
  while (*t == ' ') ++t;
  if (!isDigit(*t)) return 0;
  uint32_t h = 0;
  for (; isDigit(*t); ++t) h = h * 10u + static_cast<uint32_t>(*t - '0');
  *result = wrap16(h * 60u);
  if (!*t) return 1;
  ++t; // the separator, whatever it is
  if (!isDigit(*t)) return 1; // "9 PM" stays 540: the suffix is not looked at
  uint32_t m = 0;
  for (; isDigit(*t); ++t) m = m * 10u + static_cast<uint32_t>(*t - '0');
  *result = wrap16(static_cast<uint32_t>(static_cast<uint16_t>(*result)) + m);
  while (*t == ' ') ++t;
  char suffix = upper(*t);
  if (suffix == 'A' && *result >= 720) *result = wrap16(static_cast<uint16_t>(*result) - 720u);
  else if (suffix == 'P' && *result < 720) *result = wrap16(static_cast<uint16_t>(*result) + 720u);
  return 1;
}

int16_t fromText(const char *t, int16_t *result, int16_t type) {
  if (*t == '\'' || *t == '"') ++t; // the left- and right-aligned label prefixes
  switch (type) {
  case FT_YEAR: case FT_MONTH: case FT_DAY:
  case FT_HOUR: case FT_MINUTE: case FT_HOUR2: case FT_MINUTE2:
    *result = *t == '*' || matches(t, "all") ? UNSPECIFIED : textToInt(t);
    return 1;
  case FT_TIME: case FT_TIME2:
    return timeFromText(t, result);
  case FT_WEEKDAYS:
    if (matches(t, "weekday") || matches(t, "weekend")) *result = KEYWORD_CHOICE;
    else if (matches(t, "all") || *t == '*') *result = 0;
    return 1;
  case FT_ORDINAL:
    if (matches(t, "last")) *result = KEYWORD_CHOICE;
    else if (matches(t, "all") || *t == '*') *result = 0;
    return 1;
  case FT_LETTER: {
    if (isDigit(*t)) {
      *result = textToInt(t);
      return 1;
    }
    char c = upper(*t);
    *result = c >= 'A' && c <= 'Z' ? static_cast<int16_t>(c - 'A') : NOT_A_LETTER;
    return 1;
  }
  case FT_YESNO:
    *result = *t == 'Y' || *t == 'y' ? 1 : 0;
    return 1;
  default:
    return 1;
  }
}

} // namespace

QZ_EXPORT int16_t GETIMPORTINT(int16_t field, int16_t *result, int16_t type) {
  IMPORTSTATE &s = importState;
  if (!result || !importFieldText(field, "XXX")) return 0;

  if (type >= FT_YEAR && type <= FT_MINUTE2) {
    int32_t serial;
    double value;
    GETCELLSERIAL(s.pWks, &serial, &value);
    if (serial != 0 && type <= FT_DAY) {
      int16_t y, m, d;
      SERIALTODATE(serial, &y, &m, &d);
      *result = type == FT_YEAR ? y : type == FT_MONTH ? m : d;
      return 1;
    }
    if (value != 0.0 && type >= FT_TIME) {
      double minutes, hour, minute;
      TIMEOFDAY(value, &minutes, &hour, &minute);
      // 0 <= minutes < 1440, hour 0..24, minute within one hour: exact.
      double part = type == FT_TIME || type == FT_TIME2   ? minutes
                    : type == FT_HOUR || type == FT_HOUR2 ? hour
                                                          : minute;
      *result = static_cast<int16_t>(std::trunc(part));
      return 1;
    }
  }

  // A numeric cell gives its value. A record that the file did not deliver
  // whole is no cell at all: after the failed read its text is the
  // placeholder, read by the rules of the type.
  if (wksIsNumericCell(s.pWks)) {
    int16_t column = importFieldColumn(field);
    if (wksScanOne(s.pWks, column, s.currentRow, "%i", result) != 1) return 0;
    if (type == FT_YESNO && *result != 0) *result = 1;
    if (!(s.pWks->recType == WKS_FORMULA && *result == 0)) return 1;
  }
  return fromText(s.cellText, result, type);
}
