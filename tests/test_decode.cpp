// test_decode.cpp - cell value decoding: every kind of cell, the date formula and its near
// misses, the STRING look-ahead, records that are no cells, and bodies whose
// text or code would run past the record or the field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/builder.h"
#include "testkit/capture.h"
#include "worksheet/wks.h"

namespace {

using wkb::Bytes;
using wkb::Sheet;

// A record type the decoder does not treat as a cell: it gives the blank kind on its own, and
// after a formula it leaves the cached value in place.
constexpr uint16_t OTHER = 0x99;
// It must not be zero, because the bounds tests tell a cleared byte from an untouched one by it.
constexpr char PREFILL = 0x5A; // what the text field holds before decoding

// The initial values match no expected output, so an output the decoder forgets to write fails its
// comparison instead of passing as a zero.
struct Decoded {
  int16_t result;
  char kind = '?';
  int16_t intValue = 0x7777;
  double realValue = 99.5;
  char text[WKS_TEXT];
};

// Decodes the current record with every output holding something first, and
// checks that decoding neither moved the reader nor touched its error.
Decoded decode(WKSFILE &wks) {
  Decoded d;
  std::memset(d.text, PREFILL, sizeof d.text);
  const uint16_t type = wks.recType, len = wks.recLen;
  // Looking ahead for a STRING after a FORMULA has to leave this pointer alone, or the next
  // WKSNEXTR would skip that record.
  const uint8_t *next = wks.pNext;
  // The 99 stays in the handle afterwards; StringAfterItsFormulaIsKindG still expects a later
  // WKSNEXTR to return 0.
  wks.error = 99;
  d.result = wksDecodeCell(&wks, &d.kind, &d.intValue, &d.realValue, d.text);
  // These checks are EXPECT and not ASSERT because a fatal assertion returns without a value,
  // which does not compile in a function that returns Decoded.
  EXPECT_EQ(wks.recType, type);
  EXPECT_EQ(wks.recLen, len);
  EXPECT_EQ(wks.pNext, next);
  EXPECT_EQ(wks.error, 99);
  return d;
}

// BOF, the records given, EOF; opened, and moved forward `steps` records.
struct Worksheet {
  // Declared before the handle and destroyed after the destructor body, so the file object is
  // still there when WKSCLOSE runs.
  wkb::TempFile file;
  WKSFILE wks{};
  // A constructor cannot end a test with ASSERT, so each test has to check this flag before it
  // uses the handle.
  bool isOpen;
  Worksheet(const Sheet &records, int steps, bool withEof = true)
      : file(framed(records, withEof)) {
    isOpen = WKSOPEN(&wks, file.path()) != nullptr;
    // Opening already makes BOF the current record, so one step reaches the first record given.
    // The results are dropped here; a test that needs the return code passes 0 steps and calls
    // WKSNEXTR itself.
    for (int i = 0; isOpen && i < steps; ++i) (void)WKSNEXTR(&wks);
  }
  ~Worksheet() {
    if (isOpen) (void)WKSCLOSE(&wks);
  }
  // Static because the constructor calls it to initialise the first member, before the handle
  // exists. Without EOF, the bytes passed in are the last in the file.
  static Bytes framed(const Sheet &records, bool withEof) {
    Sheet s;
    s.bof().raw(records.bytes);
    if (withEof) s.eof();
    return s.bytes;
  }
};

// A FORMULA body with the code length field written as given.
Bytes formulaBody(double cached, uint16_t n, const Bytes &code) {
  Bytes b = wkb::cellHeader(0, 0, wkb::FMT_GENERAL);
  wkb::putReal(b, cached);
  wkb::putU16(b, n);
  b.insert(b.end(), code.begin(), code.end());
  return b;
}

// The date formula of 25 December 1994, byte for byte.
const Bytes XMAS_1994 = {0x05, 0x5E, 0x00, 0x05, 0x0C, 0x00, 0x05, 0x19, 0x00, 0x36, 0x03};

// Takes the code by value, so XMAS_1994 itself stays intact. In that formula the constant opcodes
// are at 0, 3 and 6, the function at 9 and the end at 10; the index must lie inside the code.
Bytes with(Bytes code, size_t at, uint8_t v) {
  code[at] = v;
  return code;
}

// ---- kinds with a value or a text ---------------------------------------------------------

struct TextCase {
  const char *name;
  Sheet record; // the first record after BOF
  char kind;
  int16_t intValue;
  double realValue;
  std::string text;
};

// Outputs that do not belong to a kind must come back as zero or empty, so a date formula reports
// 0.0 and not its cached value. The year is the constant plus 1900: 94 gives 1994, and 1994 gives
// 3894. Padding counts digits only, after the sign: -2000 gives year -100, written -0100, and
// month -1 becomes -01, while day 100 keeps its three digits.
TEST(WksDecodeCell, Kinds) {
  const std::vector<TextCase> cases = {
      {"INTEGER -5", Sheet().integer(3, 4, -5), 'i', -5, 0.0, ""},
      {"INTEGER -32768", Sheet().integer(0, 0, -32768), 'i', -32768, 0.0, ""},
      {"NUMBER 2.5", Sheet().number(3, 4, 2.5), 'd', 0, 2.5, ""},
      {"NUMBER -1e300", Sheet().number(0, 0, -1e300), 'd', 0, -1e300, ""},
      {"LABEL with apostrophe", Sheet().label(3, 4, "'Total"), 's', 0, 0.0, "'Total"},
      {"LABEL with double quote", Sheet().label(3, 4, "\"Right"), 's', 0, 0.0, "\"Right"},
      {"LABEL of no text", Sheet().label(3, 4, ""), 's', 0, 0.0, ""},
      {"STRING", Sheet().string(3, 4, "result"), 'g', 0, 0.0, "result"},
      {"date formula", Sheet().record(WKS_FORMULA, formulaBody(34693.0, 11, XMAS_1994)), 't', 0,
       0.0, "19941225"},
      {"date formula, year constant 100", Sheet().dateFormula(0, 0, 100, 1, 1, 36526.0), 't', 0, 0.0,
       "20000101"},
      {"date formula, year constant 1994", Sheet().dateFormula(0, 0, 1994, 12, 25), 't', 0, 0.0,
       "38941225"},
      {"date formula, year 0", Sheet().dateFormula(0, 0, -1900, 12, 25), 't', 0, 0.0, "00001225"},
      {"date formula, negative year", Sheet().dateFormula(0, 0, -2000, 12, 25), 't', 0, 0.0,
       "-01001225"},
      // 32767 + 1900 in 16 bits is -30869.
      {"date formula, year wraps", Sheet().dateFormula(0, 0, 32767, 12, 25), 't', 0, 0.0,
       "-308691225"},
      {"date formula, month and day as signed", Sheet().dateFormula(0, 0, 94, -1, 100), 't', 0, 0.0,
       "1994-01100"},
      {"date formula, code length field not consulted",
       Sheet().record(WKS_FORMULA, formulaBody(1.0, 99, XMAS_1994)), 't', 0, 0.0, "19941225"},
      {"date formula followed by STRING",
       Sheet().record(WKS_FORMULA, formulaBody(1.0, 11, XMAS_1994)).string(0, 0, "x"), 't', 0, 0.0,
       "19941225"},
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(c.record, 1);
    ASSERT_TRUE(w.isOpen);
    Decoded d = decode(w.wks);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.intValue, c.intValue);
    EXPECT_EQ(d.realValue, c.realValue);
    // The length is bounded so that a missing NUL cannot run the comparison past the field; the
    // next check then reports the missing NUL itself.
    EXPECT_EQ(std::string(d.text, strnlen(d.text, sizeof d.text)), c.text);
    EXPECT_LT(strnlen(d.text, sizeof d.text), sizeof d.text);
  }
}

// Compared as bits, because as doubles -0.0 equals 0.0 and a NaN equals nothing, not even itself.
// The patterns are negative zero, a signalling NaN with a payload, minus infinity and the smallest
// subnormal.
TEST(WksDecodeCell, NumberBytesAreCopiedAsTheyAre) {
  for (uint64_t bits : {0x8000000000000000ull, 0x7FF4000000000123ull, 0xFFF0000000000000ull,
                        0x0000000000000001ull}) {
    SCOPED_TRACE(bits);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    Worksheet w(Sheet().number(0, 0, v), 1);
    ASSERT_TRUE(w.isOpen);
    Decoded d = decode(w.wks);
    EXPECT_EQ(d.kind, 'd');
    uint64_t got;
    std::memcpy(&got, &d.realValue, sizeof got);
    EXPECT_EQ(got, bits);
  }
}

// ---- formulas that are not date formulas ---------------------------------------------------

struct FormulaCase {
  const char *name;
  Sheet records; // the FORMULA first, then whatever follows it
  // The code length field as stored in the record.
  int16_t intValue;
  // The cached result, or 0.0 when a STRING comes directly after the formula.
  double realValue;
  Bytes code;
};

// The near misses differ from the date formula in one byte or in length, and each must fall back
// to kind 'f' with its raw code in the text field. This pins that the whole pattern is compared,
// not just its start.
TEST(WksDecodeCell, OtherFormulas) {
  Bytes plus = {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x03}; // A1+B1
  // XMAS_1994 makes a body of 15 + 11 = 26 bytes. One more byte makes 27, which must not count as
  // a date although the first 11 bytes of code still match.
  Bytes longer = XMAS_1994;
  longer.push_back(0x03);
  const std::vector<FormulaCase> cases = {
      {"body length 27", Sheet().formula(0, 0, 1234.5, longer), 12, 1234.5, longer},
      {"first constant opcode changed", Sheet().formula(0, 0, 1234.5, with(XMAS_1994, 0, 6)), 11,
       1234.5, with(XMAS_1994, 0, 6)},
      {"second constant opcode changed", Sheet().formula(0, 0, 1234.5, with(XMAS_1994, 3, 4)), 11,
       1234.5, with(XMAS_1994, 3, 4)},
      {"third constant opcode changed", Sheet().formula(0, 0, 1234.5, with(XMAS_1994, 6, 0)), 11,
       1234.5, with(XMAS_1994, 6, 0)},
      {"date function changed", Sheet().formula(0, 0, 1234.5, with(XMAS_1994, 9, 55)), 11, 1234.5,
       with(XMAS_1994, 9, 55)},
      {"end of formula changed", Sheet().formula(0, 0, 1234.5, with(XMAS_1994, 10, 4)), 11, 1234.5,
       with(XMAS_1994, 10, 4)},
      {"followed by a STRING", Sheet().formula(2, 3, 7.25, plus).string(2, 3, "text"), 12, 0.0, plus},
      {"followed by a NUMBER", Sheet().formula(2, 3, 7.25, plus).number(3, 3, 1.0), 12, 7.25, plus},
      {"followed by another record", Sheet().formula(2, 3, -7.25, plus).record(OTHER, {51, 0}), 12,
       -7.25, plus},
      {"no code", Sheet().formula(2, 3, 3.0, {}), 0, 3.0, {}},
  };
  for (const FormulaCase &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(c.records, 1);
    ASSERT_TRUE(w.isOpen);
    ASSERT_EQ(w.wks.recType, WKS_FORMULA);
    Decoded d = decode(w.wks);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.kind, 'f');
    EXPECT_EQ(d.intValue, c.intValue);
    EXPECT_EQ(d.realValue, c.realValue);
    // Compared by count and not as a C string, since formula code contains zero bytes.
    EXPECT_EQ(Bytes(d.text, d.text + c.code.size()), c.code);
  }
}

TEST(WksDecodeCell, StringAfterItsFormulaIsKindG) {
  Worksheet w(Sheet().formula(2, 3, 7.25, {0x03}).string(2, 3, "text"), 1);
  ASSERT_TRUE(w.isOpen);
  // The STRING that follows turns the cached 7.25 into 0.0, which shows that the look-ahead took
  // place.
  EXPECT_EQ(decode(w.wks).realValue, 0.0);
  // The record just looked at must still be the next one read; its text comes only from decoding
  // it in its own right.
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  Decoded d = decode(w.wks);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.kind, 'g');
  EXPECT_STREQ(d.text, "text");
  EXPECT_EQ(d.intValue, 0);
  EXPECT_EQ(d.realValue, 0.0);
}

// ---- records that are no cells --------------------------------------------------------------

TEST(WksDecodeCell, OtherRecordsGiveBlankKindAndClearedOutputs) {
  struct Case {
    const char *name;
    Sheet records;
    // With 0 the reader stays on BOF; with 1 it stands on the first record given, or on EOF if the
    // sheet is empty.
    int steps;
  };
  // The body of the other record is laid out like a cell, five header bytes and then "ab", so only
  // its type can tell the decoder that it is none.
  const std::vector<Case> cases = {
      {"BOF", Sheet().integer(0, 0, 1), 0},
      {"range name", Sheet().range("Database", 0, 0, 1, 1), 1},
      {"range name, type 71", Sheet().range("Database", 0, 0, 1, 1, WKS_RANGE2), 1},
      {"other record", Sheet().record(OTHER, {0xFF, 1, 0, 1, 0, 'a', 'b', 0}), 1},
      {"EOF", Sheet(), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(c.records, c.steps);
    ASSERT_TRUE(w.isOpen);
    Decoded d = decode(w.wks);
    // Result 1 marks a record that is no cell, against 0 for a decoded one. The outputs are
    // cleared all the same, so nothing from an earlier cell lingers.
    EXPECT_EQ(d.result, 1);
    EXPECT_EQ(d.kind, ' ');
    EXPECT_EQ(d.intValue, 0);
    EXPECT_EQ(d.realValue, 0.0);
    EXPECT_EQ(d.text[0], 0);
  }
}

// ---- bounds -----------------------------------------------------------------------------------

// After the record comes a header of 'B' bytes, and a body of 'B's: text read
// past the record's end would show them.
Sheet followedByBs(Sheet s) {
  // The added bytes form a complete record of type 0x4242 with length 4, low byte first, so a
  // look-ahead finds a valid header that is not a STRING.
  return s.raw({'B', 'B', 4, 0, 'B', 'B', 'B', 'B'});
}

// Adds no NUL of its own: the text ends where the body ends unless the caller puts one in.
Bytes cellBody(const std::string &text) {
  Bytes b = wkb::cellHeader(0, 0, wkb::FMT_GENERAL);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// The field has 241 bytes, so 240 characters and a NUL fit; lengths 240 and 241 test both sides of
// that limit. In the label of 3 bytes the body is shorter than the 5-byte header, and 3 - 5 taken
// as unsigned would be a huge text length, so the text must come out empty.
TEST(WksDecodeCell, TextIsCutAtTheBodyAndAt240) {
  const std::string x300 = "'" + std::string(299, 'x');
  struct Case {
    const char *name;
    Sheet records;
    char kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"LABEL without NUL", followedByBs(Sheet().record(WKS_LABEL, cellBody("'abc"))), 's', "'abc"},
      {"STRING without NUL", followedByBs(Sheet().record(WKS_STRING, cellBody("abc"))), 'g', "abc"},
      {"LABEL shorter than its cell header",
       followedByBs(Sheet().record(WKS_LABEL, {0xFF, 0, 0})), 's', ""},
      {"LABEL of 240 characters", followedByBs(Sheet().label(0, 0, x300.substr(0, 240))), 's',
       x300.substr(0, 240)},
      {"LABEL of 241 characters", followedByBs(Sheet().label(0, 0, x300.substr(0, 241))), 's',
       x300.substr(0, 240)},
      {"LABEL of 300 characters", followedByBs(Sheet().label(0, 0, x300)), 's', x300.substr(0, 240)},
      {"STRING of 300 characters", followedByBs(Sheet().string(0, 0, x300)), 'g', x300.substr(0, 240)},
      {"LABEL of 2058 characters without NUL",
       followedByBs(Sheet().record(WKS_LABEL, cellBody(std::string(2058, 'y')))), 's',
       std::string(240, 'y')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(c.records, 1, false);
    ASSERT_TRUE(w.isOpen);
    Decoded d = decode(w.wks);
    EXPECT_EQ(d.result, 0);
    EXPECT_EQ(d.kind, c.kind);
    // Fatal, because the next line builds a string from the field and would read past it without a
    // NUL.
    ASSERT_LT(strnlen(d.text, sizeof d.text), sizeof d.text);
    EXPECT_EQ(std::string(d.text), c.text);
  }
}

// A label longer than the buffer: the read fails, and decoding what the
// handle holds still stops at 240 characters inside the buffer.
TEST(WksDecodeCell, TextOfARecordTooLongForTheBuffer) {
  Capture cap;
  // No steps, so that the failing read happens below, where its return code can be checked.
  Worksheet w(Sheet().record(WKS_LABEL, cellBody(std::string(3000, 'z'))), 0);
  ASSERT_TRUE(w.isOpen);
  ASSERT_EQ(WKSNEXTR(&w.wks), 27);
  Decoded d = decode(w.wks);
  EXPECT_EQ(d.kind, 's');
  EXPECT_EQ(std::string(d.text, strnlen(d.text, sizeof d.text)), std::string(240, 'z'));
}

// The code length field says 65535: no more is copied than the body holds,
// and never more than the 241 bytes of the text field.
TEST(WksDecodeCell, FormulaCodeLengthIsNotTrusted) {
  Bytes five = {0x01, 0x02, 0x03, 0x04, 0x05};
  Bytes many(2048);
  // The values run from 1 to 250 and are never 0, so a cleared byte cannot pass for a copied one.
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i % 250 + 1);
  struct Case {
    const char *name;
    Sheet records;
    size_t copied; // bytes of code that reach the text
    // A reference, so the byte vectors must outlive the table. The case without code names five
    // only to fill the member, as none of its bytes are compared.
    const Bytes &code;
  };
  const std::vector<Case> cases = {
      {"5 bytes of code", followedByBs(Sheet().record(WKS_FORMULA, formulaBody(2.0, 65535, five))), 5,
       five},
      {"no code", followedByBs(Sheet().record(WKS_FORMULA, formulaBody(2.0, 65535, {}))), 0, five},
      {"2048 bytes of code", followedByBs(Sheet().record(WKS_FORMULA, formulaBody(2.0, 65535, many))),
       241, many},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(c.records, 1, false);
    ASSERT_TRUE(w.isOpen);
    ASSERT_EQ(w.wks.recType, WKS_FORMULA);
    Decoded d = decode(w.wks);
    EXPECT_EQ(d.kind, 'f');
    // The length field is reported as it stands even though the copy is limited: 65535 read as a
    // signed 16-bit value is -1.
    EXPECT_EQ(d.intValue, -1);
    EXPECT_EQ(d.realValue, 2.0);
    EXPECT_EQ(Bytes(d.text, d.text + c.copied), Bytes(c.code.begin(), c.code.begin() + c.copied));
    // Past the code, the field is cleared or as it was, never what follows the body.
    for (size_t i = c.copied; i < sizeof d.text; ++i) {
      ASSERT_TRUE(d.text[i] == 0 || d.text[i] == PREFILL) << "byte " << i;
    }
  }
}

// Code is raw bytes and needs no NUL, so it may fill all 241 bytes of the field where text stops
// at 240. The body here is 15 + 3000 bytes and the read fails with 27, yet the handle still yields
// the start of the code.
TEST(WksDecodeCell, FormulaTooLongForTheBufferCopiesAtMost241Bytes) {
  Capture cap;
  Bytes code(3000);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i % 251 + 1);
  Worksheet w(Sheet().record(WKS_FORMULA, formulaBody(2.0, 65535, code)), 0);
  ASSERT_TRUE(w.isOpen);
  ASSERT_EQ(WKSNEXTR(&w.wks), 27);
  Decoded d = decode(w.wks);
  EXPECT_EQ(d.kind, 'f');
  EXPECT_EQ(d.intValue, -1);
  EXPECT_EQ(Bytes(d.text, d.text + sizeof d.text), Bytes(code.begin(), code.begin() + 241));
}

} // namespace

// The text copy gives the text's length, leaves the bytes behind its NUL as
// they were, and tells whether a byte of the text (not one behind its NUL or
// past the cut) is from 0x80.
TEST(WksCopyText, LengthAndHighBytes) {
  const std::string x300 = std::string(300, 'x');
  struct Case {
    const char *name;
    // Given with an explicit length where it holds a NUL, since a plain literal would stop there.
    // Without a NUL, the end of the body ends the text.
    std::string body; // the text field, from offset 5
    std::string text;
    bool high;
  };
  // Lengths 7, 8, 9 and 16 cover the edges of a copy that works in blocks of eight. The literal
  // "\xE9" "d" is split because d is a hex digit and would join the escape. A high byte at index
  // 239 is the last one kept and counts; at index 240 it is past the cut and does not.
  const std::vector<Case> cases = {
      {"empty", std::string(1, '\0'), "", false},
      {"one", std::string("a\0", 2), "a", false},
      {"seven", std::string("abcdefg\0", 8), "abcdefg", false},
      {"eight", std::string("abcdefgh\0", 9), "abcdefgh", false},
      {"nine", std::string("abcdefghi\0", 10), "abcdefghi", false},
      {"sixteen", std::string("abcdefghijklmnop\0", 17), "abcdefghijklmnop", false},
      {"eight, the body ends", "abcdefgh", "abcdefgh", false},
      {"nine, the body ends", "abcdefghi", "abcdefghi", false},
      {"high byte in the text", std::string("ab\xE9" "d\0", 5), "ab\xE9" "d", true},
      {"high byte in the ninth place", std::string("abcdefgh\x81\0", 10), "abcdefgh\x81", true},
      {"high byte behind the NUL", std::string("ab\0\xE9\xE9", 5), "ab", false},
      {"240 characters", x300.substr(0, 240), x300.substr(0, 240), false},
      {"300 characters, high from 240", x300.substr(0, 240) + "\xE9\xE9", x300.substr(0, 240),
       false},
      {"high byte as the 240th", x300.substr(0, 239) + "\xE9" + "x", x300.substr(0, 239) + "\xE9",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Worksheet w(followedByBs(Sheet().record(WKS_LABEL, cellBody(c.body))), 1, false);
    ASSERT_TRUE(w.isOpen);
    char text[WKS_TEXT];
    std::memset(text, PREFILL, sizeof text);
    // Starts as the opposite of the expected answer, so the function has to write the flag in both
    // cases.
    bool high = !c.high;
    size_t n = wksCopyText(&w.wks, text, &high);
    EXPECT_EQ(n, c.text.size());
    EXPECT_EQ(std::string(text, strnlen(text, sizeof text)), c.text);
    EXPECT_EQ(high, c.high);
    // Starts behind the NUL at index n. With 240 characters the NUL is the last byte of the field
    // and the loop has nothing to check.
    for (size_t k = n + 1; k < sizeof text; ++k) ASSERT_EQ(text[k], PREFILL) << "byte " << k;
  }
}
