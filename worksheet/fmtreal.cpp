// fmtreal.cpp - real to decimal text: the integer part in full, a point, and
// up to 9 fraction digits, the last one rounded half up, trailing zeros gone.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "worksheet/wks.h"

namespace {

constexpr int MAX_FRACTION = 9; // every scaled fraction then fits 32 bits
constexpr double TWO_32 = 4294967296.0;

// The work area where the digit texts are built.
char intText[16];  // "-" and up to 11 digits (after a carry past 2^31)
char fracText[16]; // the sentinel digit and 9 fraction digits

// x truncated toward zero to a signed 32-bit integer, without undefined
// behaviour: a value outside the range keeps the low 32 bits of its
// truncation (computed exactly with fmod); NaN and the infinities give 0.
int32_t truncate32(double x) {
  if (!std::isfinite(x)) return 0;
  double t = std::fmod(std::trunc(x), TWO_32); // exact, in (-2^32, 2^32)
  auto low = static_cast<uint32_t>(static_cast<int64_t>(t));
  return static_cast<int32_t>(low);
}

// The exact powers 10^0 .. 10^9, as the real power function gives them.
constexpr double POWERS_OF_TEN[MAX_FRACTION + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                    1e5, 1e6, 1e7, 1e8, 1e9};

// Writes the decimal digits of v and a NUL to text, which has room for them.
void putDigits(char *text, uint64_t v) {
  char rev[20];
  int n = 0;
  do {
    rev[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *text++ = rev[--n];
  *text = 0;
}

void buildInteger(int64_t magnitude, bool negative) {
  intText[0] = '-';
  putDigits(intText + (negative ? 1 : 0), static_cast<uint64_t>(magnitude)); // at most 10 digits
}

} // namespace

void wksFormatReal(double x, int16_t width, char *destination) {
  int32_t whole = truncate32(x);
  bool negative = x < 0.0; // also when the whole part is 0: -0.5 gives "-0.5"
  int64_t magnitude = whole < 0 ? -static_cast<int64_t>(whole) : whole;
  buildInteger(magnitude, negative);

  double f = std::fabs(x - whole);
  // Outside the 32-bit range (and for NaN) x - whole is no fraction; the
  // text then shows the low 32 bits with no fraction digits.
  if (!(f >= 0.0 && f < 1.0)) f = 0.0;

  int d = width - static_cast<int>(std::strlen(intText));
  if (d > MAX_FRACTION) d = MAX_FRACTION;
  if (d <= 0) {
    size_t intLen = std::strlen(intText);
    std::memcpy(destination, intText, intLen);
    std::memcpy(destination + intLen, ".", 2);
    return;
  }
  // A leading 1 keeps the fraction's leading zeros; a leading 2 means the
  // fraction rounded up to a whole unit.
  double onePlusF = 1.0 + f;
  double scaled = POWERS_OF_TEN[d] * onePlusF + 0.5;
  auto e = static_cast<int64_t>(std::trunc(scaled)); // 10^d .. 2 * 10^d
  putDigits(fracText, static_cast<uint64_t>(e));      // d + 1 digits
  if (fracText[0] == '2') buildInteger(magnitude + 1, negative);
  fracText[0] = '.';
  size_t len = std::strlen(fracText);
  while (len > 1 && fracText[len - 1] == '0') fracText[--len] = 0;
  size_t intLen = std::strlen(intText); // at most 12, and len at most 10
  std::memcpy(destination, intText, intLen);
  std::memcpy(destination + intLen, fracText, len + 1);
}
