// getdate.cpp - a field as a date: from a number in a date or time format
// exactly, otherwise from up to five numbers in the field's text, assigned
// to year, month, day, hour and minute in the order that the type names.
#include <cmath>

#include "import/import.h"
#include "platform/platform.h"

namespace {

constexpr int MAX_NUMBERS = 5;

uint8_t low8(int16_t v) { return static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF); }

// Writes the date number's parts that the type names.
void fromSerial(HOSTDATE *date, int16_t type, int32_t serial, double value, uint16_t recType) {
  int16_t y, m, d;
  SERIALTODATE(serial, &y, &m, &d);
  switch (type) {
  case FT_DATETIME:
    date->minutes = UNSPECIFIED; // an INTEGER cell has no time of day
    if (recType == WKS_NUMBER || recType == WKS_FORMULA) {
      double minutes, hour, minute;
      TIMEOFDAY(value, &minutes, &hour, &minute);
      date->minutes = static_cast<int16_t>(std::trunc(minutes)); // 0..1439
    }
    [[fallthrough]];
  case FT_DATE_MDY:
  case FT_DATE_DMY:
  case FT_DATE_YMD:
  case FT_DATE_SERIAL:
    date->year = y;
    date->month = low8(m);
    date->day = low8(d);
    break;
  case FT_DAY_MONTH:
  case FT_MONTH_DAY:
    date->month = low8(m);
    date->day = low8(d);
    break;
  case FT_MONTH_YEAR:
    date->year = y;
    date->month = low8(m);
    break;
  default:
    break;
  }
}

// Splits text into up to five numbers: runs of digits (16-bit, wrapping) and
// runs of '*' (UNSPECIFIED); everything else separates them. Returns the count.
int splitNumbers(const char *t, int16_t slot[MAX_NUMBERS]) {
  int count = 0;
  while (count < MAX_NUMBERS) {
    while (*t && *t != '*' && !isDigit(*t)) ++t;
    if (!*t) break;
    if (*t == '*') {
      slot[count] = UNSPECIFIED;
      while (*t == '*') ++t;
    } else {
      uint16_t v = 0;
      for (; isDigit(*t); ++t) v = static_cast<uint16_t>(v * 10u + static_cast<unsigned>(*t - '0'));
      slot[count] = static_cast<int16_t>(v);
    }
    ++count;
  }
  return count;
}

} // namespace

QZ_EXPORT int16_t GETIMPORTDATE(int16_t field, HOSTDATE *date, int16_t type) {
  IMPORTSTATE &s = importState;
  if (!date || !importFieldText(field, "***")) return 0;
  int32_t serial;
  double value;
  GETCELLSERIAL(s.pWks, &serial, &value);
  if (serial != 0) {
    fromSerial(date, type, serial, value, s.pWks->recType);
    return 1;
  }
  int16_t n[MAX_NUMBERS] = {UNSPECIFIED, UNSPECIFIED, UNSPECIFIED, UNSPECIFIED, UNSPECIFIED};
  int count = splitNumbers(s.cellText, n);
  if (count < 2) return 0;
  switch (type) {
  case FT_DATE_MDY: date->year = n[2], date->month = low8(n[0]), date->day = low8(n[1]); break;
  case FT_DATE_DMY: date->year = n[2], date->month = low8(n[1]), date->day = low8(n[0]); break;
  case FT_DATE_YMD: date->year = n[0], date->month = low8(n[1]), date->day = low8(n[2]); break;
  case FT_DATETIME:
    date->year = n[2], date->month = low8(n[0]), date->day = low8(n[1]);
    if (count >= 4) {
      int32_t minutes = n[3] * 60 + (count == 5 ? n[4] : 0);
      date->minutes = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(minutes)));
    }
    break;
  case FT_DAY_MONTH: date->month = low8(n[1]), date->day = low8(n[0]); break;
  case FT_MONTH_DAY: date->month = low8(n[0]), date->day = low8(n[1]); break;
  case FT_MONTH_YEAR: date->year = n[1], date->month = low8(n[0]); break;
  default: break;
  }
  return 1;
}
