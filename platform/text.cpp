// text.cpp - text services: the case-insensitive comparison of range names
// and the OEM (code page 437) to ANSI (Windows-1252) conversion.
#include <cstdint>

#include "platform/platform.h"

namespace {

// Code page 437 bytes 0x80..0xFF in Windows-1252. Where 1252 has the same
// character the byte is that character exactly; a character that 1252 lacks
// gets a single-byte stand-in: box drawing '+', '-' and '|', shading '#',
// Greek letters their Latin look-alike, mathematical signs the nearest ASCII
// sign, bullets the middle dot 0xB7 and the no-break space 0xA0.
constexpr uint8_t OEM_TO_ANSI[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 80-87 Çüéâäàåç
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 88-8F êëèïîìÄÅ
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 90-97 ÉæÆôöòûù
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,  // 98-9F ÿÖÜ¢£¥.ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // A0-A7 áíóúñÑªº
    0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A8-AF ¿.¬½¼¡«»
    0x23, 0x23, 0x23, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B,  // B0-B7 ........
    0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // B8-BF ........
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B,  // C0-C7 ........
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B,  // C8-CF ........
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // D0-D7 ........
    0x2B, 0x2B, 0x2B, 0x23, 0x5F, 0x7C, 0x7C, 0x2D,  // D8-DF ........
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74,  // E0-E7 .ß....µ.
    0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,  // E8-EF ........
    0x3D, 0xB1, 0x3E, 0x3C, 0x7C, 0x7C, 0xF7, 0x7E,  // F0-F7 .±....÷.
    0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0xB7, 0xA0,  // F8-FF °.·..².
};
static_assert(sizeof OEM_TO_ANSI == 128);

// "00" to "99", so that digits are made two at a time.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
static_assert(sizeof DIGIT_PAIRS == 201);

// The byte of c after upper, as the comparison orders it.
constexpr unsigned fold(char c) { return static_cast<unsigned char>(upper(c)); }

} // namespace

int lstrcmpi(const char *a, const char *b) {
  while (*a && fold(*a) == fold(*b)) ++a, ++b;
  return static_cast<int>(fold(*a)) - static_cast<int>(fold(*b));
}

uint8_t oemToAnsiByte(uint8_t oem) { return oem < 0x80 ? oem : OEM_TO_ANSI[oem - 0x80]; }

#ifdef QZNV_TESTING
void OemToAnsi(const char *source, char *destination) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  auto *d = reinterpret_cast<unsigned char *>(destination);
  for (;; ++s, ++d) {
    *d = oemToAnsiByte(*s);
    if (*s == 0) break;
  }
}
#endif

namespace {

// The number of decimal digits of v, 1 to 10.
int digitCount32(uint32_t v) {
  if (v < 100000u) return v < 10u ? 1 : v < 100u ? 2 : v < 1000u ? 3 : v < 10000u ? 4 : 5;
  return v < 1000000u ? 6 : v < 10000000u ? 7 : v < 100000000u ? 8 : v < 1000000000u ? 9 : 10;
}

} // namespace

namespace {

// The n digits of m (n >= its digit count: zero-padded), from the last back,
// two at a time.
void putDigits32(char *text, uint32_t m, int n) {
  char *p = text + n;
  for (; n >= 2; n -= 2, m /= 100u) {
    const char *pair = DIGIT_PAIRS + 2 * (m % 100u);
    p -= 2;
    p[0] = pair[0];
    p[1] = pair[1];
  }
  if (n) *--p = static_cast<char>('0' + m % 10u);
}

} // namespace

int decimalDigits(char *text, uint64_t v, int minDigits) {
  if (v < 10000u && minDigits <= 4) { // a year, month, day, hour or minute: two pairs at most
    auto m = static_cast<uint32_t>(v);
    const char *low = DIGIT_PAIRS + 2 * (m % 100u);
    if (m < 100u && minDigits <= 2) {
      if (m < 10u && minDigits < 2) {
        text[0] = low[1];
        text[1] = 0;
        return 1;
      }
      text[0] = low[0];
      text[1] = low[1];
      text[2] = 0;
      return 2;
    }
    // Three or four digits; below 100 only when minDigits asks for them.
    int digits = m >= 1000u || minDigits == 4 ? 4 : 3;
    const char *high = DIGIT_PAIRS + 2 * (m / 100u);
    char *p = text;
    if (digits == 4) *p++ = high[0];
    p[0] = high[1];
    p[1] = low[0];
    p[2] = low[1];
    p[3] = 0;
    return digits;
  }
  if (v <= UINT32_MAX) { // the usual case: 32-bit divisions only
    int digits = digitCount32(static_cast<uint32_t>(v));
    if (digits < minDigits) digits = minDigits;
    putDigits32(text, static_cast<uint32_t>(v), digits);
    text[digits] = 0;
    return digits;
  }
  // Up to 20 digits: the part above the low 9 digits first, then those 9.
  uint64_t high = v / 1000000000u;
  auto low = static_cast<uint32_t>(v % 1000000000u);
  int digits = decimalDigits(text, high, minDigits > 9 ? minDigits - 9 : 1);
  putDigits32(text + digits, low, 9);
  text[digits + 9] = 0;
  return digits + 9;
}

int decimalText(char *text, int32_t v, int minDigits) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  int sign = 0;
  if (v < 0) text[sign++] = '-';
  return sign + decimalDigits(text + sign, m, minDigits);
}
