// test_fmtreal.cpp - real-to-text formatting: the integer part in full, a point, at most 9
// fraction digits with the last one rounded half up, trailing zeros removed.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "worksheet/wks.h"

namespace {

// Formats into a heap buffer of exactly WKS_REAL_TEXT bytes, so that the
// address sanitizer sees any write past the documented size.
std::string format(double x, int16_t width) {
  std::unique_ptr<char[]> buf(new char[WKS_REAL_TEXT]);
  std::memset(buf.get(), 'Z', WKS_REAL_TEXT);
  wksFormatReal(x, width, buf.get());
  const void *nul = std::memchr(buf.get(), 0, WKS_REAL_TEXT);
  if (!nul) return "<no terminator within WKS_REAL_TEXT bytes>";
  return std::string(buf.get());
}

struct Case {
  double x;
  int16_t width;
  const char *text;
};

const Case CASES[] = {
    // width 16, the width of the formatted cell reader
    {42.0, 16, "42."},
    {0.0, 16, "0."},
    {70000.0, 16, "70000."},
    {3.25, 16, "3.25"},
    {-3.25, 16, "-3.25"},
    {0.1, 16, "0.1"},
    {0.05, 16, "0.05"},
    {100.5, 16, "100.5"},
    {1.0 / 3.0, 16, "0.333333333"},
    {2.0 / 3.0, 16, "0.666666667"},
    {2.99999999949, 16, "2.999999999"},
    {2.9999999999, 16, "3."},
    {-2.9999999999, 16, "-3."},
    {-0.5, 16, "-0.5"},
    {0.5, 16, "0.5"},
    {1e-12, 16, "0."},
    {123456789.125, 16, "123456789.125"},  // 9 integer characters: 7 digits
    {1999999999.5, 16, "1999999999.5"},    // 10 integer characters: 6 digits
    {1234567.123456789, 16, "1234567.123456789"}, // the longest text, 17 characters
    {2147483647.0, 16, "2147483647."},
    {-2147483648.0, 16, "-2147483648."},
    {36526.75, 16, "36526.75"},
    // the carry of a fraction that rounds up to a whole unit
    {0.99999999999, 16, "1."},
    {-0.99999999999, 16, "-1."},
    {9.9999999999, 16, "10."},
    {-1999999999.9999995, 16, "-2000000000."}, // 5 digits: .9999995 rounds up
    // half up at the ninth digit
    {5e-10, 16, "0.000000001"},
    {4e-10, 16, "0."},
    // other widths: the point is not counted; at most 9 digits
    {123.456, 5, "123.46"},
    {0.123456789123, 5, "0.1235"},
    {-7.5, 3, "-7.5"},
    {0.25, 2, "0.3"},
    {0.96, 2, "1."},
    {-0.96, 3, "-1."},
    {1.0 / 3.0, 30, "0.333333333"},
    {42.0, 32767, "42."},
    // no room for a digit: the integer text and the point, nothing rounded
    {123.456, 3, "123."},
    {123.456, 2, "123."},
    {123.456, 0, "123."},
    {123.456, -1, "123."},
    {-7.5, 2, "-7."},
    {-0.96, 2, "-0."},
    {2.9, 1, "2."},
    {42.5, -32768, "42."},
};

TEST(FormatReal, Table) {
  for (const Case &c : CASES)
    EXPECT_EQ(format(c.x, c.width), c.text) << "x = " << c.x << ", width " << c.width;
}

// Whole numbers plus eighths are exact in binary, so their text is known
// digit for digit: the integer part, the point, and the eighth's digits.
TEST(FormatReal, ExactEighthsAcrossTheIntegerRange) {
  const double wholes[] = {0, 1, 9, 10, 99999, 1234567, 9999999, 10000000, 123456789,
                           999999999, 1999999999, 2147483646, 2147483647};
  const char *eighths[] = {"", "125", "25", "375", "5", "625", "75", "875"};
  for (double n : wholes)
    for (int k = 0; k < 8; ++k)
      for (int sign : {1, -1}) {
        if (sign < 0 && n == 0 && k == 0) continue; // -0.0 is not below zero
        double x = sign * (n + k / 8.0);
        std::string expected = (sign < 0 ? "-" : "") + std::to_string(static_cast<long long>(n)) +
                               "." + eighths[k];
        EXPECT_EQ(format(x, 16), expected) << "x = " << x;
      }
}

// Integer parts beyond 32 bits keep their digits while their text fits the
// width, then take the exponent form: the shortest text that reads back as
// the value, or as many correctly rounded digits as fit 17 characters. A NaN
// or an infinity is ERR.
TEST(FormatReal, BeyondThirtyTwoBitsAndErrorValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    const char *text;
  };
  const Case cases[] = {
      {2147483648.0, "2147483648."},
      {-2147483649.0, "-2147483649."},
      {4294967296.0, "4294967296."},
      {4294967301.25, "4294967301.25"},
      {5000000000.25, "5000000000.25"},
      {-5e9, "-5000000000."},
      {12345678901.5, "12345678901.5"},        // 11 digits, 5 fraction digits
      {1234567890123.0625, "1234567890123.063"}, // 13 digits, 3 fraction digits, rounded
      {12345678901.999999, "12345678902."},     // the fraction rounds up: the carry
      {1e15, "1000000000000000."},
      {9007199254740992.0, "9007199254740992."}, // 2^53
      {9999999999999998.0, "9999999999999998."}, // 16 digits: the last that fits
      {-1e15, "-1e+15"},                         // 17 characters: exponent form
      {-999999999999999.9, "-999999999999999."}, // 16 characters with the sign: no room for digits
      {1e16, "1e+16"},
      {1.23e20, "1.23e+20"},
      {0x1p63, "9.22337203685e+18"},    // 9.223372036854776e+18 does not fit: 11 digits do
      {-0x1p64, "-1.8446744074e+19"},   // rounded up at the last digit that fits
      {1e300, "1e+300"},
      {std::numeric_limits<double>::max(), "1.7976931349e+308"},
      {-std::numeric_limits<double>::max(), "-1.797693135e+308"},
      {1e-12, "0."}, // a whole part of 0 keeps its text
      {inf, "ERR"},
      {-inf, "ERR"},
      {nan, "ERR"},
      {-nan, "ERR"},
  };
  for (const Case &c : cases) EXPECT_EQ(format(c.x, 16), c.text) << "x = " << c.x;
}

// Whatever the value and the width, the text fits the reader's buffer; with
// the width 16 it fits 17 characters; and the exponent form reads back as the
// value wherever it is the shortest such text.
TEST(FormatReal, EveryTextFitsAndTheShortFormReadsBack) {
  const double values[] = {2147483648.0, -2147483649.0, 0x1p63, -0x1p63, 0x1p64, 1e19, -1e19,
                           1e300, -1e300, 1.23e20, 1e16, -1e15, 12345678901234567.0,
                           std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min(), 1e-300};
  for (double x : values) {
    std::string t = format(x, 16);
    EXPECT_LE(t.size(), 17u) << "x = " << x << " gave " << t;
    if (t.find('e') != std::string::npos && t.size() < 17) {
      EXPECT_EQ(std::strtod(t.c_str(), nullptr), x) << t;
    }
    for (int16_t width : {int16_t{-5}, int16_t{0}, int16_t{1}, int16_t{5}, int16_t{30}}) {
      std::string w = format(x, width);
      EXPECT_LT(w.size(), static_cast<size_t>(WKS_REAL_TEXT)) << "x = " << x << ", width " << width;
    }
  }
}

// Every text of the width 16 fits its 17 characters, whatever the value.
TEST(FormatReal, Width16NeverExceeds17Characters) {
  for (int e = -12; e <= 307; ++e)
    for (double m : {1.0, 1.999999999, 2.147483647, 9.87654321, 9.9999999999}) {
      double x = m * std::pow(10.0, e);
      EXPECT_LE(format(x, 16).size(), 17u) << "x = " << x;
      EXPECT_LE(format(-x, 16).size(), 17u) << "x = " << -x;
    }
}

} // namespace

namespace {

// 10^e, correctly rounded: strtod's reading of "1e<e>". Not every C
// library's pow gives that (mingw-w64's does not), and a power a little off
// makes values of many digits where few were meant.
double tenTo(double e) {
  return std::strtod(("1e" + std::to_string(static_cast<int>(e))).c_str(), nullptr);
}

// The exponent form is the shortest text that reads back, as the standard
// library's own shortest conversion writes it in scientific form.
TEST(FormatReal, ExponentFormIsTheShortestRoundTrip) {
  uint64_t s = 88172645463325252u;
  int compared = 0;
  for (int k = 0; k < 20000; ++k) {
    s ^= s << 13, s ^= s >> 7, s ^= s << 17;
    double mantissa = 1.0 + static_cast<double>(s >> 11) / 9007199254740992.0; // [1, 2)
    int exponent = 54 + static_cast<int>(s % 960);                          // 2^54 .. 2^1013
    double x = std::ldexp(mantissa, exponent) * (s & 1 ? -1 : 1);
    if (k % 3 == 0) x = std::round(x / tenTo(std::floor(std::log10(std::fabs(x))) - 2)) *
                        tenTo(std::floor(std::log10(std::fabs(x))) - 2); // few digits
    char want[64];
    auto r = std::to_chars(want, want + sizeof want, x, std::chars_format::scientific);
    *r.ptr = 0;
    if (r.ptr - want > 17) continue;
    EXPECT_EQ(format(x, 16), want) << x;
    ++compared;
  }
  EXPECT_GT(compared, 3000);
}

} // namespace
