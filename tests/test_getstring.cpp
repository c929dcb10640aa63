// test_getstring.cpp - GETIMPORTSTRING: a field as host text. Each case builds a worksheet whose
// "Database" range has one field and one record, reads that record's cell
// into a guarded buffer and compares the text that arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "import/import.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"
#include "testkit/cells.h"

namespace {

constexpr uint8_t FMT_GENERAL = wkb::FMT_GENERAL;
constexpr uint8_t FMT_DMY = wkb::FMT_DMY;
constexpr uint8_t FMT_DMY_PROTECTED = 0xF2; // day-month-year with the protection bit
constexpr uint8_t FMT_TIME = wkb::FMT_TIME;

using namespace cells;

constexpr size_t BUF = 64;
constexpr char GUARD = 'Z';

// Reads field into a buffer of BUF bytes filled with GUARD, telling the
// library its length is length; checks that nothing past length was touched.
std::string readString(int16_t field, uint16_t length, int16_t *result) {
  char buf[BUF];
  std::memset(buf, GUARD, sizeof buf);
  *result = GETIMPORTSTRING(field, buf, length);
  for (size_t i = length; i < BUF; ++i)
    if (buf[i] != GUARD) {
      ADD_FAILURE() << "byte " << i << " written outside a buffer of " << length;
      break;
    }
  if (length == 0) return "<untouched>";
  if (std::memchr(buf, 0, length) == nullptr) return "<unterminated>";
  return std::string(buf);
}

struct StringCase {
  const char *name;
  Cell cell;
  uint16_t length;
  std::string expected;
};

TEST(GetImportString, CellTextAsTheHostReceivesIt) {
  const std::vector<StringCase> cases = {
      // label prefixes: only the apostrophe goes
      {"left-aligned label", label("'Smith"), 32, "Smith"},
      {"right-aligned label", label("\"Smith"), 32, "\"Smith"},
      {"centred label", label("^Smith"), 32, "^Smith"},
      {"label in a date format", label("'12/25/93", FMT_DMY), 32, "12/25/93"},
      // the cut comes before the apostrophe is dropped
      {"left label cut to 6", label("'Johnson"), 6, "John"},
      {"right label cut to 6", label("\"Johnson"), 6, "\"John"},
      {"length 1", label("'Johnson"), 1, ""},
      {"length 1, number", number(3.25), 1, ""},
      {"exact fit", label("\"Smith"), 7, "\"Smith"},
      // numbers beyond 32 bits keep their digits; error values read as ERR
      {"five billion and a quarter", number(5000000000.25), 32, "5000000000.25"},
      {"2^53", number(9007199254740992.0), 32, "9007199254740992."},
      {"1.23e20", number(1.23e20), 32, "1.23e+20"},
      {"NaN", number(std::numeric_limits<double>::quiet_NaN()), 32, "ERR"},
      {"infinity in a date format", number(std::numeric_limits<double>::infinity(), FMT_DMY), 32, "ERR"},
      {"minus infinity as a formula result", formula(-std::numeric_limits<double>::infinity()), 32, "ERR"},
      // date and time numbers
      {"date and time", number(36526.75, FMT_DMY), 32, "01/01/2000 18:00"},
      {"date only", number(36526.0, FMT_DMY), 32, "01/01/2000"},
      {"time only", number(0.75, FMT_TIME), 32, "18:00"},
      {"time below an hour", number(0.01, FMT_TIME), 32, "0:14"},
      {"protection bit", number(36526.5, FMT_DMY_PROTECTED), 32, "01/01/2000 12:00"},
      {"8:24 truncated", number(0.35, FMT_TIME), 32, "8:23"},
      {"16:48 truncated", number(0.7, FMT_TIME), 32, "16:47"},
      {"a third of a day", number(1.0 / 3.0, FMT_TIME), 32, "8:00"},
      {"date number cut", number(36526.75, FMT_DMY), 11, "01/01/2000"},
      {"date number cut inside the time", number(36526.75, FMT_DMY), 14, "01/01/2000 18"},
      // numbers in a date format that are no date: the reader's text
      {"zero in a date format", number(0.0, FMT_DMY), 32, "0."},
      {"negative in a date format", number(-1.5, FMT_DMY), 32, "-1.5"},
      {"above 32 bits in a date format", number(2147483648.5, FMT_DMY), 32, "<any>"},
      // plain numbers
      {"integer, general", integer(42), 32, "42."},
      {"number, general", number(3.25), 32, "3.25"},
      {"integer date", integer(30000, FMT_DMY), 32, "02/18/1982"},
      {"negative integer date", integer(-5, FMT_DMY), 32, "12/25/1899"},
      // formulas
      {"formula in a date format", formula(36526.25, FMT_DMY), 32, "01/01/2000 6:00"},
      {"formula, general", formula(36526.25), 32, "36526.25"},
      {"formula with a text result", formulaText("hello"), 32, "hello"},
      {"formula with a text result in a date format", formulaText("hello", FMT_DMY), 32,
       "hello"},
      {"formula with a text result in a time format", formulaText("12:30", FMT_TIME), 32,
       "12:30"},
      // absent cell and character set
      {"absent cell", absent(), 32, ""},
      {"OEM u with diaeresis", label("'M\x81ller"), 32, "M\xFCller"},
      {"OEM pound sign, right-aligned", label("\"\x9C" "5"), 32, "\"\xA3" "5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OpenRecord rec({c.cell});
    ASSERT_EQ(rec.count, 1);
    ASSERT_EQ(rec.selected, 1);
    int16_t result = 0;
    std::string got = readString(0, c.length, &result);
    EXPECT_EQ(result, 1);
    if (c.expected == "<any>") {
      // the number's text is free here; it must not be taken for a date
      EXPECT_EQ(got.find('/'), std::string::npos) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The nine date and time formats render the number; every other format,
// the text (117) and hidden (118) formats between them included, gives the
// reader's text of the number.
TEST(GetImportString, OnlyDateAndTimeFormatsRender) {
  const uint8_t rendering[] = {0x72, 0x73, 0x74, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C,
                               0xF3, 0xFC};
  const uint8_t plain[] = {0x75, 0x76, 0x71, 0x7D, 0x7E, 0x7F, 0x00, 0x02, 0x12, 0x32, 0xFF, 0xF5};
  for (uint8_t f : rendering) {
    SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << int(f));
    OpenRecord rec({number(36526.75, f)});
    int16_t result;
    EXPECT_EQ(readString(0, 32, &result), "01/01/2000 18:00");
  }
  for (uint8_t f : plain) {
    SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << int(f));
    OpenRecord rec({number(36526.75, f)});
    int16_t result;
    EXPECT_EQ(readString(0, 32, &result), "36526.75");
  }
}

// A buffer of QZ_MAX_TEXT bytes holds the longest texts whole: a label of
// 240 characters, of either prefix, in both encodings.
TEST(GetImportString, ABufferOfTheLongestTextCutsNothing) {
  const std::string body(239, 'x');
  struct Case {
    const char *name;
    std::string label;
    std::string expected;
  } cases[] = {
      {"apostrophe", "'" + body, body},
      {"quote", "\"" + body, "\"" + body},
  };
  for (const Case &c : cases) {
    OpenRecord rec({label(c.label.c_str())});
    std::vector<char> buf(QZ_MAX_TEXT, GUARD);
    EXPECT_EQ(GETIMPORTSTRING(0, buf.data(), QZ_MAX_TEXT), 1) << c.name;
    EXPECT_EQ(std::string(buf.data()), c.expected) << c.name;
    std::fill(buf.begin(), buf.end(), GUARD);
    EXPECT_EQ(GETIMPORTRAWSTRING(0, buf.data(), QZ_MAX_TEXT), 1) << c.name;
    EXPECT_EQ(std::string(buf.data()), c.expected) << c.name;
  }
}

TEST(GetImportString, LengthZeroWritesNothing) {
  for (const Cell &c : {label("'Smith"), number(36526.75, FMT_DMY), absent()}) {
    OpenRecord rec({c});
    char buf[8];
    std::memset(buf, GUARD, sizeof buf);
    EXPECT_EQ(GETIMPORTSTRING(0, buf, 0), 1);
    for (char b : buf) EXPECT_EQ(b, GUARD);
  }
}

// The second field's text, read after the first, and the first read again:
// the rewind that this needs is no failure and gives the same texts.
TEST(GetImportString, FieldsReadInAnyOrder) {
  OpenRecord rec({label("'Smith"), number(36526.75, FMT_DMY), label("\"x")});
  int16_t r;
  EXPECT_EQ(readString(2, 32, &r), "\"x");
  EXPECT_EQ(readString(0, 32, &r), "Smith");
  EXPECT_EQ(readString(1, 32, &r), "01/01/2000 18:00");
  EXPECT_EQ(readString(0, 32, &r), "Smith");
}

// A cell after the worksheet's last cell is an empty cell: below it, and to
// the right of the last cell in its row.
TEST(GetImportString, CellAfterTheLastCellIsEmpty) {
  Capture cap;
  wkb::TempFile f(recordSheet({label("'Smith")}).bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  int16_t r;
  EXPECT_EQ(readString(0, 32, &r), "Smith");
  EXPECT_EQ(readString(1, 32, &r), ""); // right of the last cell
  EXPECT_EQ(r, 1);
  EXPECT_EQ(SETIMPORTRECORD(5), -1); // row 5: the last cell is in row 2
  EXPECT_EQ(readString(0, 32, &r), "");
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(importState.cellText, "");
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_TRUE(cap.events.empty());
}

// A cell that cannot be read (a read error) gives the placeholder.
TEST(GetImportString, CellThatCannotBeReadGivesPlaceholder) {
  Capture cap;
  wkb::TempFile f(recordWithSecondCellCutShort("'Smith", "'Jones"));
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  int16_t r;
  EXPECT_EQ(readString(1, 32, &r), "***");
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(importState.cellText, "***");
  EXPECT_EQ(readString(1, 3, &r), "**");
  EXPECT_EQ(readString(0, 32, &r), "Smith"); // an earlier cell: the reader rewinds
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(cap.boxes.size(), 2u);
}

// A failed read leaves the cell read before it current: when that is a date
// number, its rendering replaces the placeholder.
TEST(GetImportString, FailedReadAfterDateNumberRendersThatNumber) {
  Capture cap;
  OpenRecord rec({label("'Smith"), number(36526.75, FMT_DMY)});
  int16_t r;
  ASSERT_EQ(readString(1, 32, &r), "01/01/2000 18:00");
  platformInjectFault(FAULT_SEEK, 1); // the rewind back to field 0 fails
  EXPECT_EQ(readString(0, 32, &r), "01/01/2000 18:00");
  EXPECT_EQ(r, 1);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
}

// cellText keeps the text as built and cut, apostrophe included, in OEM.
TEST(GetImportString, CellTextKeepsTheOemTextAsCut) {
  OpenRecord rec({label("'M\x81ller")});
  int16_t r;
  EXPECT_EQ(readString(0, 5, &r), "M\xFC" "l");
  EXPECT_STREQ(importState.cellText, "'M\x81l");
}

} // namespace
