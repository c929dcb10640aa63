// test_oem.cpp - OEM to ANSI: code page 437 to Windows-1252, one byte for one byte. The
// exact part of the table is checked against the system's own converter.
#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>

#include "platform/platform.h"
#include "platform/testing.h"

namespace {

// The Windows-1252 byte for a code page 437 byte, by the system's iconv;
// -1 when 1252 has no such character.
int systemAnsiByte(iconv_t cd, uint8_t oem) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr); // reset the shift state
  char in[1] = {static_cast<char>(oem)};
  char out[8];
  char *inp = in;
  char *outp = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return -1;
  if (sizeof out - outLeft != 1) return -1;
  return static_cast<uint8_t>(out[0]);
}

class OemToAnsiTable : public testing::Test {
protected:
  void SetUp() override {
    cd_ = iconv_open("CP1252", "CP437");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437 or CP1252";
  }
  void TearDown() override {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  iconv_t cd_ = reinterpret_cast<iconv_t>(-1);
};

TEST_F(OemToAnsiTable, AgreesWithTheSystemWhereWindows1252HasTheCharacter) {
  int exact = 0;
  for (int b = 0x80; b <= 0xFF; ++b) {
    int want = systemAnsiByte(cd_, static_cast<uint8_t>(b));
    uint8_t got = oemToAnsiByte(static_cast<uint8_t>(b));
    if (want >= 0) {
      ++exact;
      EXPECT_EQ(got, want) << "OEM byte 0x" << std::hex << b;
    } else {
      // box drawing, Greek, mathematical signs: some stand-in, never the end of a text
      EXPECT_NE(got, 0) << "OEM byte 0x" << std::hex << b;
    }
  }
  // The accented letters, currency signs and the like of 437 exist in 1252;
  // a converter that failed on every byte would prove nothing.
  EXPECT_GT(exact, 40);
}

TEST(OemToAnsi, BytesBelow0x80AreUnchanged) {
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(oemToAnsiByte(static_cast<uint8_t>(b)), b);
}

TEST(OemToAnsi, KnownLetters) {
  struct Row {
    uint8_t oem, ansi;
  };
  const Row rows[] = {
      {0x81, 0xFC}, // u with diaeresis
      {0x9C, 0xA3}, // pound sign
      {0xE1, 0xDF}, // sharp s
      {0x80, 0xC7}, // C with cedilla
      {0x82, 0xE9}, // e with acute
      {0x8E, 0xC4}, // A with diaeresis
      {0x99, 0xD6}, // O with diaeresis
      {0x9A, 0xDC}, // U with diaeresis
      {0xA4, 0xF1}, // n with tilde
      {0xA8, 0xBF}, // inverted question mark
      {0xF8, 0xB0}, // degree sign
      {0xFF, 0xA0}, // no-break space
  };
  for (const Row &r : rows)
    EXPECT_EQ(oemToAnsiByte(r.oem), r.ansi) << "OEM byte 0x" << std::hex << int(r.oem);
}

TEST(OemToAnsi, ConvertsAWholeTextInPlace) {
  char text[] = "M\x81nchen \x9C" "5 Stra\xE1" "e";
  OemToAnsi(text, text);
  EXPECT_STREQ(text, "M\xFCnchen \xA3" "5 Stra\xDF" "e");
}

TEST(OemToAnsi, ConvertsIntoAnotherBuffer) {
  const char source[] = "\x8E" "rger";
  char destination[16];
  std::memset(destination, 'Z', sizeof destination);
  OemToAnsi(source, destination);
  EXPECT_STREQ(destination, "\xC4" "rger");
  EXPECT_STREQ(source, "\x8E" "rger");
  EXPECT_EQ(destination[6], 'Z'); // nothing past the NUL
}

// Every OEM byte keeps its place and the text its length.
TEST(OemToAnsi, TextOfEveryHighByteKeepsItsLength) {
  char text[129];
  for (int b = 0x80; b <= 0xFF; ++b) text[b - 0x80] = static_cast<char>(b);
  text[128] = 0;
  OemToAnsi(text, text);
  EXPECT_EQ(std::strlen(text), 128u);
  for (int b = 0x80; b <= 0xFF; ++b)
    EXPECT_EQ(static_cast<uint8_t>(text[b - 0x80]), oemToAnsiByte(static_cast<uint8_t>(b)));
}

} // namespace
