// fmtreal.cpp - real to decimal text: the integer part in full, a point, and
// up to 9 fraction digits, the last one rounded half up, trailing zeros gone.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

constexpr int MAX_FRACTION = 9; // every scaled fraction then fits 32 bits
constexpr double TWO_32 = 4294967296.0;


// x truncated toward zero to a signed 32-bit integer, without undefined
// behaviour: a value outside the range keeps the low 32 bits of its
// truncation (computed exactly with fmod); NaN and the infinities give 0.
int32_t truncate32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x); // in range
  if (!std::isfinite(x)) return 0;
  double t = std::fmod(std::trunc(x), TWO_32); // exact, in (-2^32, 2^32)
  auto low = static_cast<uint32_t>(static_cast<int64_t>(t));
  return static_cast<int32_t>(low);
}

// The exact powers 10^0 .. 10^9, as the real power function gives them.
constexpr double POWERS_OF_TEN[MAX_FRACTION + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                    1e5, 1e6, 1e7, 1e8, 1e9};

// Writes the integer text of |L| and the sign, with its NUL; returns its length.
int buildInteger(char *text, uint32_t magnitude, bool negative) {
  text[0] = '-';
  int sign = negative ? 1 : 0;
  return sign + decimalDigits(text + sign, magnitude, 1); // |L| + 1 is at most 2^31 + 1

}

} // namespace

// The text is built in the destination itself, whose room is the caller's
// promise: the integer text, then the sentinel and fraction digits.
int wksFormatReal(double x, int16_t width, char *destination) {
  int32_t whole = truncate32(x);
  bool negative = x < 0.0; // also when the whole part is 0: -0.5 gives "-0.5"
  uint32_t magnitude = whole < 0 ? 0u - static_cast<uint32_t>(whole) : static_cast<uint32_t>(whole);
  int intLen = buildInteger(destination, magnitude, negative);

  double f = std::fabs(x - whole);
  // Outside the 32-bit range (and for NaN) x - whole is no fraction; the
  // text then shows the low 32 bits with no fraction digits.
  if (!(f >= 0.0 && f < 1.0)) f = 0.0;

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
    // text is the next integer and the point.
    intLen = buildInteger(destination, magnitude + 1, negative);
    std::memcpy(destination + intLen, ".", 2);
    return intLen + 1;
  }
  fraction[0] = '.';
  return intLen + len;
}
