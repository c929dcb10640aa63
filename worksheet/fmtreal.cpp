// fmtreal.cpp - real to decimal text: the integer part in full, a point, and
// up to 9 fraction digits, the last one rounded half up, trailing zeros gone.
// An integer part too long for the width takes the exponent form; a value
// that is no number (how worksheets store ERR and NA) reads as ERR.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

constexpr int MAX_FRACTION = 9; // every scaled fraction then fits 32 bits
constexpr double TWO_64 = 18446744073709551616.0;

// The exact powers 10^0 .. 10^9, as the real power function gives them.
constexpr double POWERS_OF_TEN[MAX_FRACTION + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                    1e5, 1e6, 1e7, 1e8, 1e9};

// Writes the integer text of |L| and the sign, with its NUL; returns its length.
int buildInteger(char *text, uint64_t magnitude, bool negative) {
  text[0] = '-';
  int sign = negative ? 1 : 0;
  return sign + decimalDigits(text + sign, magnitude, 1);
}

// The integer part, a point and the fraction digits that the width leaves,
// written behind the integer text that destination already holds.
int fixedText(char *destination, int intLen, uint64_t magnitude, bool negative, double f,
              int16_t width) {
  int d = width - intLen;
  if (d > MAX_FRACTION) d = MAX_FRACTION;
  // No fraction digits, or a fraction of 0, which scales to exactly 10^d: a
  // leading 1 and zeros only, so the point stands alone.
  if (d <= 0 || f == 0.0) {
    std::memcpy(destination + intLen, ".", 2);
    return intLen + 1;
  }
  // A leading 1 keeps the fraction's leading zeros; a leading 2 means the
  // fraction rounded up to a whole unit.
  double onePlusF = 1.0 + f;
  double scaled = POWERS_OF_TEN[d] * onePlusF + 0.5;
  // Positive and below 2^32: the conversion truncates toward zero.
  auto e = static_cast<uint32_t>(scaled); // 10^d .. 2 * 10^d: d + 1 digits
  // The trailing zeros are dropped from E before its digits are written:
  // the same text as writing all d + 1 digits and cutting the zeros after.
  int len = d + 1;
  while (e % 100u == 0) {
    e /= 100u;
    len -= 2;
  }
  if (e % 10u == 0) {
    e /= 10u;
    len -= 1;
  }
  // The digits go straight behind the integer text, the sentinel digit
  // where the point belongs.
  char *fraction = destination + intLen;
  (void)decimalDigits(fraction, e, len); // e has exactly len digits
  if (fraction[0] == '2') {
    // Rounded up to a whole unit: all fraction digits were zeros, so the
    // text is the next integer and the point. d >= 1 left room for the
    // integer text to grow by one digit.
    intLen = buildInteger(destination, magnitude + 1, negative);
    std::memcpy(destination + intLen, ".", 2);
    return intLen + 1;
  }
  fraction[0] = '.';
  return intLen + len;
}

// The exponent form in at most room characters: the shortest text that
// reads back as x; when that is longer, as many significant digits as fit,
// correctly rounded, trailing zeros of the mantissa dropped. room is at
// least 1; a form that cannot be that short takes no digits after the
// first (at most 7 characters: "-2e+308"). The C library's "%.*e" gives the
// correctly rounded mantissa of each precision, so the first precision
// that reads back is the shortest such text, and the digits the nearest.
int exponentText(char *destination, double x, int room) {
  char buf[40];
  int n = 0;
  int precision = 0;
  for (; precision <= 16; ++precision) { // 17 significant digits always read back
    n = std::snprintf(buf, sizeof buf, "%.*e", precision, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  for (; n > room && precision > 0;) {
    --precision;
    n = std::snprintf(buf, sizeof buf, "%.*e", precision, x);
    char *e = std::strchr(buf, 'e');
    char *cut = e; // drop the mantissa's trailing zeros, and its point with them
    while (cut > buf && cut[-1] == '0') --cut;
    if (cut > buf && cut[-1] == '.') --cut;
    std::memmove(cut, e, std::strlen(e) + 1);
    n = static_cast<int>(std::strlen(buf));
  }
  std::memcpy(destination, buf, static_cast<size_t>(n) + 1);
  return n;
}

} // namespace

// The text is built in the destination itself, whose room is the caller's
// promise: the integer text, then the sentinel and fraction digits.
int wksFormatReal(double x, int16_t width, char *destination) {
  if (!std::isfinite(x)) {
    std::memcpy(destination, "ERR", 4);
    return 3;
  }
  bool negative = x < 0.0; // also when the whole part is 0: -0.5 gives "-0.5"
  double whole = std::trunc(x);
  double f = std::fabs(x - whole); // exact: 0 <= f < 1
  double a = std::fabs(whole);
  if (a < TWO_64) {
    auto magnitude = static_cast<uint64_t>(a);
    // A whole part that fits 32 bits always takes this form; a longer one
    // while its text fits the width.
    bool fits32 = magnitude <= (negative ? 2147483648u : 2147483647u);
    int intLen = buildInteger(destination, magnitude, negative);
    if (fits32 || intLen <= width) return fixedText(destination, intLen, magnitude, negative, f, width);
  }
  return exponentText(destination, x, width + 1 > 1 ? width + 1 : 1);
}
