// serial.cpp - serial day numbers: whole days since 30 December 1899 with the
// time of day as the fraction, in the cells that carry a date or time format.
#include <cmath>

#include "import/import.h"
#include "platform/platform.h"

namespace {

// The worksheet's special formats 0x70 + n that show a date or a time.
constexpr bool DATE_FORMATS[16] = {
    false, false, true,  true,  true,  false, false, true, // 0x70..0x77
    true,  true,  true,  true,  true,  false, false, false, // 0x78..0x7F
};

constexpr double MAX_SERIAL = 2147483647.0;
constexpr double ONE_SIXTIETH = 1.0 / 60.0; // multiplied, never divided: see TIMEOFDAY

} // namespace

bool isDateFormat(uint8_t format) {
  uint8_t low = format & 0x7F; // the top bit is the protection flag
  return low >= 0x70 && DATE_FORMATS[low - 0x70];
}

void GETCELLSERIAL(const WKSFILE *wks, int32_t *serial, double *value) {
  *serial = 0;
  *value = 0.0;
  if (!wksIsWhole(wks) || !isDateFormat(wksByte(wks, 0))) return; // a broken record has no value
  if (wks->recType == WKS_INTEGER) {
    *serial = wksI16(wks, 5); // no time of day
  } else if (wks->recType == WKS_NUMBER || wks->recType == WKS_FORMULA) {
    double x = wks->recType == WKS_FORMULA ? wksFormulaResult(wks) : wksReal(wks, 5);
    if (!(x >= 0.0 && x <= MAX_SERIAL)) return; // negative, too large or NaN
    *value = x;
    *serial = static_cast<int32_t>(x);
  }
}

// The hour comes from a product with the double nearest 1/60, rounded to
// double before the floor (the build keeps floating-point contraction off):
// at a higher precision every whole hour would come out as the hour before
// with 60 minutes.
void TIMEOFDAY(double value, double *minutes, double *hour, double *minute) {
  double m = (value - std::floor(value)) * 1440.0;
  double h = std::floor(m * ONE_SIXTIETH);
  *minutes = m;
  *hour = h;
  *minute = m + (-60.0 * h);
}

// Fliegel and Van Flandern, from the Julian Day Number serial + 2415019.
// Exact from -32768 to 11274306. The arithmetic is 64-bit so that larger
// serials (up to 2^31 - 1 from a real) cannot overflow; the results are then
// written as their low 16 bits.
void SERIALTODATE(int32_t serial, int16_t *year, int16_t *month, int16_t *day) {
  int64_t l = static_cast<int64_t>(serial) + 2483588;
  int64_t n = (4 * l) / 146097;
  l = l - (146097 * n + 3) / 4;
  int64_t i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  int64_t j = (80 * l) / 2447;
  int64_t d = l - (2447 * j) / 80;
  int64_t k = j / 11;
  int64_t m = j + 2 - 12 * k;
  int64_t y = 100 * (n - 49) + i + k;
  *year = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(y)));
  *month = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(m)));
  *day = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(d)));
}

int SERIALTOTEXT(int32_t serial, char *text) {
  int16_t y, m, d;
  SERIALTODATE(serial, &y, &m, &d);
  // "%02d/%02d/%04d": the widths count a minus sign. At most 20 characters.
  int n = decimalText(text, m, m < 0 ? 1 : 2);
  text[n++] = '/';
  n += decimalText(text + n, d, d < 0 ? 1 : 2);
  text[n++] = '/';
  return n + decimalText(text + n, y, y < 0 ? 3 : 4);
}
