// test_getint.cpp - GETIMPORTINT: a field as a 16-bit integer. The host's value is filled with
// a sentinel before each call, so every case shows whether it was written.
#include <gtest/gtest.h>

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
constexpr uint8_t FMT_TIME = wkb::FMT_TIME;

using namespace cells;

// The value 0x5555 is 21845, which no case here expects as a converted result, so an expected KEEP
// can only mean that the call left the host's variable alone.
constexpr int16_t KEEP = 0x5555; // the host's own value

// The result and expected fields are independent. A result of 1 together with KEEP is a valid
// outcome: the call succeeded but had nothing to write, as with the text "Monday" for FT_WEEKDAYS.
struct IntCase {
  const char *name;
  Cell cell;
  // Not limited to the FT_ constants: the loops below also pass 0, 24 and -1, to pin down what
  // unlisted types do.
  int16_t type;
  int16_t result;
  int16_t expected;
};

// Each case opens a worksheet of its own holding just one cell, so no current cell or text carries
// over from the case before. The trace names the case and the type, since many cases share a name
// and the loops vary only the type.
void check(const IntCase &c) {
  SCOPED_TRACE(testing::Message() << c.name << ", type " << c.type);
  OpenRecord rec({c.cell});
  // A failed assertion returns from this function only, so the remaining cases of the table still
  // run.
  ASSERT_EQ(rec.count, 1);
  int16_t v = KEEP;
  EXPECT_EQ(GETIMPORTINT(0, &v, c.type), c.result);
  // Compared even when the call returned 0, because a refusal must also leave the variable
  // untouched.
  EXPECT_EQ(v, c.expected);
}

void checkAll(const std::vector<IntCase> &cases) {
  for (const auto &c : cases) check(c);
}

const Cell JAN1_1800 = number(36526.75, FMT_DMY); // 1 January 2000, 18:00

TEST(GetImportInt, DateAndTimeNumbers) {
  // Where a cell does not count as a date number, the type no longer matters and the integer value
  // is kept in 16 bits: 36526 - 65536 = -29010. Format 0xF2 is a date format with the protection
  // bit set and must still be taken as a date.
  checkAll({
      {"1 Jan 2000 18:00", JAN1_1800, FT_YEAR, 1, 2000},
      {"1 Jan 2000 18:00", JAN1_1800, FT_MONTH, 1, 1},
      {"1 Jan 2000 18:00", JAN1_1800, FT_DAY, 1, 1},
      {"1 Jan 2000 18:00", JAN1_1800, FT_TIME, 1, 1080},
      {"1 Jan 2000 18:00", JAN1_1800, FT_TIME2, 1, 1080},
      {"1 Jan 2000 18:00", JAN1_1800, FT_HOUR, 1, 18},
      {"1 Jan 2000 18:00", JAN1_1800, FT_HOUR2, 1, 18},
      {"1 Jan 2000 18:00", JAN1_1800, FT_MINUTE, 1, 0},
      {"1 Jan 2000 18:00", JAN1_1800, FT_MINUTE2, 1, 0},
      {"31 Dec 2000", number(36891.0, 0xF2), FT_MONTH, 1, 12},
      {"31 Dec 2000", number(36891.0, 0xF2), FT_DAY, 1, 31},
      // a time with no date: no serial, so the date types take the integer value
      {"noon", number(0.5, FMT_TIME), FT_TIME, 1, 720},
      {"noon", number(0.5, FMT_TIME), FT_HOUR, 1, 12},
      {"noon", number(0.5, FMT_TIME), FT_MINUTE, 1, 0},
      {"noon", number(0.5, FMT_TIME), FT_YEAR, 1, 0},
      {"noon", number(0.5, FMT_TIME), FT_DAY, 1, 0},
      // minutes are truncated, not rounded
      {"8:23.99", number(0.35, FMT_TIME), FT_TIME, 1, 503},
      {"8:23.99", number(0.35, FMT_TIME), FT_HOUR2, 1, 8},
      {"8:23.99", number(0.35, FMT_TIME), FT_MINUTE2, 1, 23},
      {"formula 6:00", formula(36526.25, FMT_DMY), FT_TIME, 1, 360},
      {"formula 6:00", formula(36526.25, FMT_DMY), FT_YEAR, 1, 2000},
      // an integer cell has a serial but no time: its value for the time types
      {"integer 100, 9 April 1900", integer(100, FMT_DMY), FT_YEAR, 1, 1900},
      {"integer 100, 9 April 1900", integer(100, FMT_DMY), FT_MONTH, 1, 4},
      {"integer 100, 9 April 1900", integer(100, FMT_DMY), FT_DAY, 1, 9},
      {"integer 100, 9 April 1900", integer(100, FMT_DMY), FT_TIME, 1, 100},
      {"integer 100, 9 April 1900", integer(100, FMT_DMY), FT_HOUR, 1, 100},
      {"negative integer, 25 Dec 1899", integer(-5, FMT_DMY), FT_YEAR, 1, 1899},
      // not date numbers: the cell's integer value
      {"negative number in a date format", number(-3.0, FMT_DMY), FT_YEAR, 1, -3},
      {"date number, general format", number(36526.75), FT_YEAR, 1, -29010},
      {"text format", number(36526.75, 0x75), FT_DAY, 1, -29010},
  });
}

// Fractions are dropped toward zero, so -3.99 gives -3 and not -4. Values too large keep their low
// 16 bits: 70000 - 65536 = 4464. The yes/no type reduces its nonzero values to 1, negative ones
// included.
TEST(GetImportInt, NumericCellsGiveTheirValue) {
  checkAll({
      {"3.99", number(3.99), FT_YEAR, 1, 3},
      {"-3.99", number(-3.99), FT_DAY, 1, -3},
      {"70000 keeps 16 bits", number(70000.0), FT_YEAR, 1, 4464},
      {"integer", integer(-7), FT_MINUTE, 1, -7},
      {"formula 2.5", formula(2.5), FT_TIME, 1, 2},
      {"yes/no 5", number(5.0), FT_YESNO, 1, 1},
      {"yes/no 0", number(0.0), FT_YESNO, 1, 0},
      {"yes/no -1", number(-1.0), FT_YESNO, 1, 1},
      {"yes/no integer 7", integer(7), FT_YESNO, 1, 1},
      {"yes/no formula 2.5", formula(2.5), FT_YESNO, 1, 1},
      {"letter 7", integer(7), FT_LETTER, 1, 7},
      {"keyword 3", integer(3), FT_WEEKDAYS, 1, 3},
  });
  // Types without text rules: a numeric cell gives its value, a label nothing.
  for (int16_t type : {1, 2, 3, 13, 14, 15, 16, 20, 21, 23, 0, 24, -1}) {
    // With these types a text still returns 1 without writing, so a caller cannot take 1 as proof
    // that its variable was set. Even a date number gives only its 16-bit value here, not a part
    // of the date.
    checkAll({
        {"integer 42", integer(42), type, 1, 42},
        {"number 3.9", number(3.9), type, 1, 3},
        {"date number", JAN1_1800, type, 1, -29010},
        {"label", label("'12"), type, 1, KEEP},
        {"formula text", formulaText("12"), type, 1, KEEP},
    });
  }
}

// The apostrophe and the quote are skipped as label prefixes, but the caret is not, so "^12"
// starts with a character that is no digit and gives 0.
TEST(GetImportInt, NumberTexts) {
  // An asterisk or the letters "all" in either case, matched at the start only, give -2, the
  // marker for an unspecified part. Otherwise the leading number counts and the rest is ignored.
  // Text with no number gives 0 and still returns 1, so 0 does not tell a real zero from an
  // unreadable text.
  checkAll({
      {"12", label("'12"), FT_MONTH, 1, 12},
      {"right-aligned 12", label("\"12"), FT_MONTH, 1, 12},
      {"centred 12", label("^12"), FT_MONTH, 1, 0},
      {"*", label("'*"), FT_MONTH, 1, -2},
      {"*x", label("'*x"), FT_MONTH, 1, -2},
      {"ALL", label("'ALL"), FT_MONTH, 1, -2},
      {"allday", label("'allday"), FT_MONTH, 1, -2},
      {"al", label("'al"), FT_MONTH, 1, 0},
      {"7th", label("'7th"), FT_MONTH, 1, 7},
      {"empty label", label("'"), FT_MONTH, 1, 0},
      {"blank and 12", label("' 12"), FT_MONTH, 1, 12},
      {"45 is no month, but given", label("'45"), FT_MONTH, 1, 45},
      {"-7", label("'-7"), FT_DAY, 1, -7},
      {"1994", label("'1994"), FT_YEAR, 1, 1994},
      {"70000 wraps", label("'70000"), FT_YEAR, 1, 4464},
      {"hour 9", label("'9"), FT_HOUR, 1, 9},
      {"minute 30", label("'30"), FT_MINUTE, 1, 30},
      {"all hours", label("'all"), FT_HOUR2, 1, -2},
      {"* minutes", label("'*"), FT_MINUTE2, 1, -2},
      {"formula text 12", formulaText("12"), FT_YEAR, 1, 12},
  });
}

// A text must start with a digit after any blanks, and a tab is no blank; otherwise the call
// returns 0 and writes nothing. The total is hour x 60 plus the minutes found after one separator
// of any kind. The suffix is looked at only when minutes were read, and its first letter decides.
TEST(GetImportInt, TimeTexts) {
  // PM adds 720 to a total below 720, and AM takes 720 off a later one: 9:30 PM is 570 + 720 =
  // 1290, 12:15 AM is 735 - 720 = 15, and 12:15 PM stays 735. With wrapping, 600:00 is 36000, or
  // -29536 as a signed value; that is below 720, so PM gives -28816. For 70000 the hour itself
  // wraps first, to 4464, and 4464 x 60 wraps to 5696.
  checkAll({
      {"9:30", label("'9:30"), FT_TIME, 1, 570},
      {"9:30 PM", label("'9:30 PM"), FT_TIME, 1, 1290},
      {"9:30pm", label("'9:30pm"), FT_TIME, 1, 1290},
      {"9:30 PM, second triple", label("'9:30 PM"), FT_TIME2, 1, 1290},
      {"21:30", label("'21:30"), FT_TIME, 1, 1290},
      {"21:30 am", label("'21:30 am"), FT_TIME, 1, 570},
      {"12:15 AM", label("'12:15 AM"), FT_TIME, 1, 15},
      {"12:15 PM", label("'12:15 PM"), FT_TIME, 1, 735},
      {"12:15", label("'12:15"), FT_TIME, 1, 735},
      {"12:30 AM", label("'12:30 AM"), FT_TIME, 1, 30},
      {"1:15 PM", label("'1:15 PM"), FT_TIME, 1, 795},
      {"13:00 AM", label("'13:00 AM"), FT_TIME, 1, 60},
      {"9:30 Afternoon reads as A", label("'9:30 Afternoon"), FT_TIME, 1, 570},
      {"9", label("'9"), FT_TIME, 1, 540},
      {"9 PM: suffix not looked at", label("'9 PM"), FT_TIME, 1, 540},
      {"9:", label("'9:"), FT_TIME, 1, 540},
      {"9.30", label("'9.30"), FT_TIME, 1, 570},
      {"9h30", label("'9h30"), FT_TIME, 1, 570},
      {"blanks first", label("'   9:30"), FT_TIME, 1, 570},
      {"right-aligned", label("\"9:30"), FT_TIME, 1, 570},
      {"formula text", formulaText("9:30 PM"), FT_TIME, 1, 1290},
      {"noon", label("'noon"), FT_TIME, 0, KEEP},
      {"*", label("'*"), FT_TIME, 0, KEEP},
      {"empty label", label("'"), FT_TIME, 0, KEEP},
      {"only blanks", label("'   "), FT_TIME, 0, KEEP},
      {"tab first", label("'\t9:30"), FT_TIME, 0, KEEP},
      {"centred", label("^9:30"), FT_TIME2, 0, KEEP},
      // hour x 60 and the minutes wrap at 16 bits; 720 compares signed
      {"1200:00", label("'1200:00"), FT_TIME, 1, 6464},
      {"1200:00 AM", label("'1200:00 AM"), FT_TIME, 1, 5744},
      {"1092:20", label("'1092:20"), FT_TIME, 1, 4},
      {"600:00 PM", label("'600:00 PM"), FT_TIME, 1, -28816},
      {"70000", label("'70000"), FT_TIME2, 1, 5696},
  });
}

// Keywords match at the start and in either case, so "WEEKENDS" and "Last Friday" count. Weekday
// and weekend both give 5, so the value does not tell them apart. Each type knows only its own
// words, and an unknown word returns 1 while the host's value stands.
TEST(GetImportInt, KeywordTexts) {
  checkAll({
      {"Weekday", label("'Weekday"), FT_WEEKDAYS, 1, 5},
      {"WEEKENDS", label("'WEEKENDS"), FT_WEEKDAYS, 1, 5},
      {"right-aligned weekend", label("\"weekend"), FT_WEEKDAYS, 1, 5},
      {"All", label("'All"), FT_WEEKDAYS, 1, 0},
      {"*", label("'*"), FT_WEEKDAYS, 1, 0},
      {"Monday", label("'Monday"), FT_WEEKDAYS, 1, KEEP},
      {"week", label("'week"), FT_WEEKDAYS, 1, KEEP},
      {"last is not a weekday", label("'last"), FT_WEEKDAYS, 1, KEEP},
      {"formula text weekday", formulaText("weekday"), FT_WEEKDAYS, 1, 5},
      {"last", label("'last"), FT_ORDINAL, 1, 5},
      {"Last Friday", label("'Last Friday"), FT_ORDINAL, 1, 5},
      {"all", label("'all"), FT_ORDINAL, 1, 0},
      {"*", label("'*"), FT_ORDINAL, 1, 0},
      {"first", label("'first"), FT_ORDINAL, 1, KEEP},
      {"las", label("'las"), FT_ORDINAL, 1, KEEP},
      {"weekday is no ordinal", label("'weekday"), FT_ORDINAL, 1, KEEP},
  });
}

// Letters count from 0 for A to 25 for Z, and a leading digit run gives its number, so "7" and "H"
// would both be 7. Whatever else comes first gives 26, one past Z: a blank is not skipped here,
// and a minus sign is no digit. The byte 0xE9 is negative where char is signed and must still end
// up at 26.
TEST(GetImportInt, LetterTexts) {
  checkAll({
      {"A", label("'A"), FT_LETTER, 1, 0},
      {"b", label("'b"), FT_LETTER, 1, 1},
      {"Z", label("'Z"), FT_LETTER, 1, 25},
      {"z", label("'z"), FT_LETTER, 1, 25},
      {"7", label("'7"), FT_LETTER, 1, 7},
      {"12x", label("'12x"), FT_LETTER, 1, 12},
      {"#", label("'#"), FT_LETTER, 1, 26},
      {"-3", label("'-3"), FT_LETTER, 1, 26},
      {"blank first", label("' b"), FT_LETTER, 1, 26},
      {"byte above 127", label("'\xE9"), FT_LETTER, 1, 26},
      {"empty label", label("'"), FT_LETTER, 1, 26},
      {"centred C", label("^C"), FT_LETTER, 1, 26},
  });
}

// Only a leading y in either case gives 1. The text "1" therefore gives 0, although a numeric cell
// holding 1 would give 1.
TEST(GetImportInt, YesNoTexts) {
  checkAll({
      {"Yes", label("'Yes"), FT_YESNO, 1, 1},
      {"y", label("'y"), FT_YESNO, 1, 1},
      {"right-aligned Y", label("\"Y"), FT_YESNO, 1, 1},
      {"No", label("'No"), FT_YESNO, 1, 0},
      {"1", label("'1"), FT_YESNO, 1, 0},
      {"empty label", label("'"), FT_YESNO, 1, 0},
      {"centred Yes", label("^Yes"), FT_YESNO, 1, 0},
  });
}

// A formula whose value reads as 0 goes on to the text rules after "%i"
// wrote the 0; the text is the reader's text of the value.
TEST(GetImportInt, FormulaReadingZeroGoesOnToItsText) {
  // The zero is already stored when the text rules run, so types whose rules find no match end
  // with 0 and not KEEP. A formula of 2.5 reads as 2 and never gets this far.
  checkAll({
      {"formula 0", formula(0.0), FT_YEAR, 1, 0},
      {"formula 0", formula(0.0), FT_TIME, 1, 0},
      {"formula 0", formula(0.0), FT_LETTER, 1, 0},
      {"formula 0", formula(0.0), FT_YESNO, 1, 0},
      {"formula 0", formula(0.0), FT_WEEKDAYS, 1, 0},
      {"formula 0", formula(0.0), FT_ORDINAL, 1, 0},
      {"formula 0", formula(0.0), FT_DATE_MDY, 1, 0},
      // "0.5": hour 0 and, past the point, 5 minutes
      {"formula 0.5", formula(0.5), FT_TIME, 1, 5},
      {"formula 0.5", formula(0.5), FT_LETTER, 1, 0},
      {"formula 0.5", formula(0.5), FT_WEEKDAYS, 1, 0},
      // a number that reads as 0 is not a formula: no text rules
      {"number 0.5", number(0.5), FT_TIME, 1, 0},
  });
}

TEST(GetImportInt, CellsWithoutAnInteger) {
  for (int16_t type = 0; type <= 24; ++type) {
    // Unlike a label that no rule matches, these cells return 0, and they do so whatever the type.
    checkAll({
        {"date formula", dateFormula(), type, 0, KEEP},
        {"absent cell", absent(), type, 0, KEEP},
    });
  }
}

// Parsing leaves the text as it was read, with the label prefix and the PM suffix in place.
TEST(GetImportInt, TextStaysInCellText) {
  OpenRecord rec({label("'9:30 PM")});
  int16_t v = KEEP;
  ASSERT_EQ(GETIMPORTINT(0, &v, FT_TIME), 1);
  EXPECT_STREQ(importState.cellText, "'9:30 PM");
}

// A NaN or an infinity (how worksheets store ERR and NA) has no integer:
// 0 and nothing written for every type, in any format, as a number or as a
// formula's cached result.
TEST(GetImportInt, ErrorValuesGiveNothing) {
  // Converting a NaN or an infinity to an integer type is undefined in C++, so such values have to
  // be sorted out before any cast.
  const double inf = std::numeric_limits<double>::infinity();
  const Cell cells[] = {number(std::numeric_limits<double>::quiet_NaN()), number(inf),
                        number(-inf, FMT_DMY), number(inf, FMT_TIME), formula(inf),
                        formula(std::numeric_limits<double>::quiet_NaN(), FMT_DMY)};
  for (const Cell &cell : cells)
    for (int16_t type = -1; type <= 24; ++type) check({"error value", cell, type, 0, KEEP});
}

// A cell after the worksheet's last cell is an empty cell: 0 and nothing
// written, whatever the type.
TEST(GetImportInt, CellBelowTheLastCellIsEmpty) {
  Capture cap;
  wkb::TempFile f(recordSheet({label("'12")}).bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  // The -1 does not stop the reads that follow: field 0 now gives an empty cell and not the 12 of
  // the only record.
  EXPECT_EQ(SETIMPORTRECORD(5), -1);
  for (int16_t type = -1; type <= 24; ++type) {
    int16_t v = KEEP;
    EXPECT_EQ(GETIMPORTINT(0, &v, type), 0) << "type " << type;
    EXPECT_EQ(v, KEEP) << "type " << type;
    // The text must be emptied too, so that nothing from an earlier read lingers.
    EXPECT_STREQ(importState.cellText, "");
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  // An empty cell is no error, so no message may have been raised.
  EXPECT_TRUE(cap.events.empty());
}

// A cell that cannot be read (a read error) reads as "XXX" under the text
// rules.
TEST(GetImportInt, CellThatCannotBeReadReadsAsXXX) {
  Capture cap;
  wkb::TempFile f(recordWithSecondCellCutShort("'12", "'Bee"));
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  struct Row {
    int16_t type, result, expected;
  };
  // The placeholder goes through the ordinary text rules: X is letter 23, the number types find no
  // digits and give 0, and the time types refuse it. Most rows return 1, so the result does not
  // reveal the read error.
  const Row rows[] = {
      {FT_LETTER, 1, 23},  {FT_YESNO, 1, 0},     {FT_YEAR, 1, 0},     {FT_MONTH, 1, 0},
      {FT_DAY, 1, 0},      {FT_HOUR, 1, 0},      {FT_MINUTE, 1, 0},   {FT_HOUR2, 1, 0},
      {FT_MINUTE2, 1, 0},  {FT_TIME, 0, KEEP},   {FT_TIME2, 0, KEEP}, {FT_WEEKDAYS, 1, KEEP},
      {FT_ORDINAL, 1, KEEP}, {FT_DATE_MDY, 1, KEEP},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "type " << r.type);
    int16_t v = KEEP;
    // Field 1 is read anew in each round, and the failure is reported again each time.
    EXPECT_EQ(GETIMPORTINT(1, &v, r.type), r.result);
    EXPECT_EQ(v, r.expected);
    EXPECT_STREQ(importState.cellText, "XXX");
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(cap.boxes.size(), std::size(rows)); // 27, once for each read
}

// When the failed read left a date number current, the date types find it.
TEST(GetImportInt, FailedReadAfterDateNumberTakesThatNumber) {
  Capture cap;
  OpenRecord rec({label("'12"), JAN1_1800});
  int16_t v = KEEP;
  // Reading field 1 first makes the date number current and moves the reader past field 0, so the
  // next read has to seek backwards.
  ASSERT_EQ(GETIMPORTINT(1, &v, FT_HOUR), 1);
  ASSERT_EQ(v, 18);
  // Reset so that the 2000 checked below can only come from the second call.
  v = KEEP;
  platformInjectFault(FAULT_SEEK, 1); // the rewind back to field 0 fails
  EXPECT_EQ(GETIMPORTINT(0, &v, FT_YEAR), 1);
  // Cleared straight after the call so that later seeks are not affected.
  platformInjectFault(FAULT_SEEK, 0);
  // The text shows that the read failed, while the value comes from the cell read before. Without
  // that leftover date number, "XXX" would have given 0 for FT_YEAR.
  EXPECT_STREQ(importState.cellText, "XXX");
  EXPECT_EQ(v, 2000);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
}

} // namespace
