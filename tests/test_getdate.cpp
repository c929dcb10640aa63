// test_getdate.cpp - GETIMPORTDATE: a field as the host's date record. The record is filled
// with sentinel values before each call, so every case shows both what was
// written and that the parts the type does not name kept the host's values.
#include <gtest/gtest.h>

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

// The host's own values, none of which a conversion can produce by chance.
constexpr int16_t SY = 0x1111;
constexpr uint8_t SM = 0x22;
constexpr uint8_t SD = 0x33;
constexpr int16_t SMIN = 0x4444;
constexpr uint8_t WILD = QZ_UNSPECIFIED_BYTE; // UNSPECIFIED in an 8-bit field

struct Date {
  int16_t year;
  uint8_t month;
  uint8_t day;
  int16_t minutes;
};
constexpr Date UNTOUCHED{SY, SM, SD, SMIN};

struct DateCase {
  const char *name;
  Cell cell;
  int16_t type;
  int16_t result;
  Date expected;
};

void check(const DateCase &c) {
  SCOPED_TRACE(testing::Message() << c.name << ", type " << c.type);
  OpenRecord rec({c.cell});
  ASSERT_EQ(rec.count, 1);
  HOSTDATE d{SY, SM, SD, SMIN};
  EXPECT_EQ(GETIMPORTDATE(0, &d, c.type), c.result);
  EXPECT_EQ(d.year, c.expected.year);
  EXPECT_EQ(d.month, c.expected.month);
  EXPECT_EQ(d.day, c.expected.day);
  EXPECT_EQ(d.minutes, c.expected.minutes);
}

const Cell JAN1_1800 = number(36526.75, FMT_DMY); // 1 January 2000, 18:00

TEST(GetImportDate, DateNumbers) {
  const std::vector<DateCase> cases = {
      {"date and time", JAN1_1800, FT_DATETIME, 1, {2000, 1, 1, 1080}},
      {"date and time", JAN1_1800, FT_DATE_MDY, 1, {2000, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_DATE_DMY, 1, {2000, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_DATE_YMD, 1, {2000, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_DATE_SERIAL, 1, {2000, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_DAY_MONTH, 1, {SY, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_MONTH_DAY, 1, {SY, 1, 1, SMIN}},
      {"date and time", JAN1_1800, FT_MONTH_YEAR, 1, {2000, 1, SD, SMIN}},
      // a date number's parts are not reordered by the type
      {"31 Dec 2000 noon", number(36891.5, FMT_DMY), FT_DATE_DMY, 1, {2000, 12, 31, SMIN}},
      {"31 Dec 2000 noon", number(36891.5, FMT_DMY), FT_DAY_MONTH, 1, {SY, 12, 31, SMIN}},
      {"31 Dec 2000 noon", number(36891.5, FMT_DMY), FT_MONTH_DAY, 1, {SY, 12, 31, SMIN}},
      {"31 Dec 2000 noon", number(36891.5, FMT_DMY), FT_MONTH_YEAR, 1, {2000, 12, SD, SMIN}},
      {"31 Dec 2000 noon", number(36891.5, FMT_DMY), FT_DATETIME, 1, {2000, 12, 31, 720}},
      {"protection bit", number(36891.5, 0xF2), FT_DATETIME, 1, {2000, 12, 31, 720}},
      {"time format", number(36891.5, FMT_TIME), FT_DATETIME, 1, {2000, 12, 31, 720}},
      // minutes are truncated; a whole day has minute 0
      {"16:47.99", number(36526.7, FMT_DMY), FT_DATETIME, 1, {2000, 1, 1, 1007}},
      {"whole day", number(36526.0, FMT_DMY), FT_DATETIME, 1, {2000, 1, 1, 0}},
      {"formula", formula(36526.25, FMT_DMY), FT_DATETIME, 1, {2000, 1, 1, 360}},
      {"formula", formula(36526.25, FMT_DMY), FT_MONTH_YEAR, 1, {2000, 1, SD, SMIN}},
      // an integer cell has no time of day
      {"integer", integer(30000, FMT_DMY), FT_DATETIME, 1, {1982, 2, 18, -2}},
      {"integer", integer(30000, FMT_DMY), FT_DATE_MDY, 1, {1982, 2, 18, SMIN}},
      {"negative integer", integer(-5, FMT_DMY), FT_DATE_YMD, 1, {1899, 12, 25, SMIN}},
      {"integer 100", integer(100, FMT_DMY), FT_DATE_SERIAL, 1, {1900, 4, 9, SMIN}},
  };
  for (const auto &c : cases) check(c);
}

TEST(GetImportDate, TypesWithoutDatePartsWriteNothing) {
  const Cell cells[] = {JAN1_1800, integer(30000, FMT_DMY), label("'12/25/93")};
  for (const Cell &cell : cells)
    for (int16_t type : {4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 18, 19, 20, 21, 22, 0, 24, -1})
      check({"no date parts", cell, type, 1, UNTOUCHED});
}

TEST(GetImportDate, TextInTheOrderOfTheType) {
  const std::vector<DateCase> cases = {
      {"12/25/93", label("'12/25/93"), FT_DATE_MDY, 1, {93, 12, 25, SMIN}},
      {"12/25/93", label("'12/25/93"), FT_DATE_DMY, 1, {93, 25, 12, SMIN}},
      {"12/25/93", label("'12/25/93"), FT_DATE_YMD, 1, {12, 25, 93, SMIN}},
      {"12/25/93", label("'12/25/93"), FT_DATETIME, 1, {93, 12, 25, SMIN}},
      {"12/25/93", label("'12/25/93"), FT_DATE_SERIAL, 1, UNTOUCHED},
      // parts the text does not reach are UNSPECIFIED
      {"7/4", label("'7/4"), FT_DATE_MDY, 1, {-2, 7, 4, SMIN}},
      {"7/4", label("'7/4"), FT_DATE_DMY, 1, {-2, 4, 7, SMIN}},
      {"7/4", label("'7/4"), FT_DATE_YMD, 1, {7, 4, WILD, SMIN}},
      {"7/4", label("'7/4"), FT_MONTH_DAY, 1, {SY, 7, 4, SMIN}},
      {"7/4", label("'7/4"), FT_DAY_MONTH, 1, {SY, 4, 7, SMIN}},
      {"7/4", label("'7/4"), FT_MONTH_YEAR, 1, {4, 7, SD, SMIN}},
      // wildcards: a run of asterisks is one
      {"*/15/1994", label("'*/15/1994"), FT_DATE_MDY, 1, {1994, WILD, 15, SMIN}},
      {"12/***/1994", label("'12/***/1994"), FT_DATE_MDY, 1, {1994, 12, WILD, SMIN}},
      {"*/*", label("'*/*"), FT_DATE_MDY, 1, {-2, WILD, WILD, SMIN}},
      {"***", label("'***"), FT_DATE_MDY, 0, UNTOUCHED},
      // minutes for date and time
      {"3/17/1994 14 30", label("'3/17/1994 14 30"), FT_DATETIME, 1, {1994, 3, 17, 870}},
      {"3/17/1994 14:30", label("'3/17/1994 14:30"), FT_DATETIME, 1, {1994, 3, 17, 870}},
      {"3/17/1994 14", label("'3/17/1994 14"), FT_DATETIME, 1, {1994, 3, 17, 840}},
      {"3/17/1994", label("'3/17/1994"), FT_DATETIME, 1, {1994, 3, 17, SMIN}},
      {"3/17/1994 * 30", label("'3/17/1994 * 30"), FT_DATETIME, 1, {1994, 3, 17, -90}},
      {"3/17/1994 14 30", label("'3/17/1994 14 30"), FT_DATE_MDY, 1, {1994, 3, 17, SMIN}},
      // every other character separates, a minus sign included
      {"1994-03-17", label("'1994-03-17"), FT_DATE_YMD, 1, {1994, 3, 17, SMIN}},
      {"-5/-6", label("'-5/-6"), FT_MONTH_DAY, 1, {SY, 5, 6, SMIN}},
      {"Jan 5 1994", label("'Jan 5 1994"), FT_DATE_MDY, 1, {-2, 5, 202, SMIN}},
      {"right-aligned", label("\"12/25"), FT_MONTH_DAY, 1, {SY, 12, 25, SMIN}},
      {"centred", label("^12/25"), FT_MONTH_DAY, 1, {SY, 12, 25, SMIN}},
      // nothing is checked against the calendar; month and day keep 8 bits
      {"45/99/2000", label("'45/99/2000"), FT_DATE_MDY, 1, {2000, 45, 99, SMIN}},
      {"300/2", label("'300/2"), FT_MONTH_DAY, 1, {SY, 44, 2, SMIN}},
      // the first five numbers count
      {"six numbers", label("'1/2/1994 3 4 5"), FT_DATETIME, 1, {1994, 1, 2, 184}},
      // digit runs wrap at 16 bits
      {"70000/4/1994", label("'70000/4/1994"), FT_DATE_MDY, 1, {1994, 0x70, 4, SMIN}},
      {"1/2/70000", label("'1/2/70000"), FT_DATE_MDY, 1, {4464, 1, 2, SMIN}},
      {"1/2/40000", label("'1/2/40000"), FT_DATE_MDY, 1, {-25536, 1, 2, SMIN}},
      {"hour 1200", label("'3/17/1994 1200 30"), FT_DATETIME, 1, {1994, 3, 17, 6494}},
      {"hour 600", label("'3/17/1994 600"), FT_DATETIME, 1, {1994, 3, 17, -29536}},
  };
  for (const auto &c : cases) check(c);
}

// Cells that are not date numbers are taken apart as text.
TEST(GetImportDate, OtherCellsAsText) {
  const std::vector<DateCase> cases = {
      {"time number 0.5", number(0.5, FMT_TIME), FT_DATE_MDY, 1, {-2, 0, 5, SMIN}},
      {"time number 0.5", number(0.5, FMT_TIME), FT_DATETIME, 1, {-2, 0, 5, SMIN}},
      {"number 3.25", number(3.25), FT_DATE_MDY, 1, {-2, 3, 25, SMIN}},
      {"number -1.5 in a date format", number(-1.5, FMT_DMY), FT_DATE_MDY, 1, {-2, 1, 5, SMIN}},
      // "36526.75": 36526 is 0x8EAE, of which the month keeps 0xAE
      {"number 36526.75, general", number(36526.75), FT_DATE_MDY, 1, {-2, 0xAE, 75, SMIN}},
      {"zero in a date format", number(0.0, FMT_DMY), FT_DATE_MDY, 0, UNTOUCHED},
      {"integer 42", integer(42), FT_DATE_MDY, 0, UNTOUCHED},
      {"formula text", formulaText("12/25/93"), FT_DATE_MDY, 1, {93, 12, 25, SMIN}},
      {"formula text, date format", formulaText("12/25/93", FMT_DMY), FT_DATE_MDY, 1,
       {93, 12, 25, SMIN}},
      {"date formula", dateFormula(), FT_DATE_MDY, 0, UNTOUCHED},
      {"absent cell", absent(), FT_DATE_MDY, 0, UNTOUCHED},
      {"absent cell", absent(), FT_DATE_SERIAL, 0, UNTOUCHED},
  };
  for (const auto &c : cases) check(c);
}

// Fewer than two numbers: 0, for every type, and nothing written.
TEST(GetImportDate, FewerThanTwoNumbersReturnZero) {
  const Cell cells[] = {label("'1994"), label("'none"), label("'"), label("'Jan-Feb"),
                        label("'***")};
  for (const Cell &cell : cells)
    for (int16_t type = 0; type <= 24; ++type) check({"one number or none", cell, type, 0, UNTOUCHED});
}

TEST(GetImportDate, TextStaysInCellText) {
  OpenRecord rec({label("'7/4")});
  HOSTDATE d{SY, SM, SD, SMIN};
  ASSERT_EQ(GETIMPORTDATE(0, &d, FT_DATE_MDY), 1);
  EXPECT_STREQ(importState.cellText, "'7/4");
}

// A cell after the worksheet's last cell is an empty cell: 0, nothing written.
TEST(GetImportDate, CellBelowTheLastCellReturnsZero) {
  Capture cap;
  wkb::TempFile f(recordSheet({label("'12/25/93")}).bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(5), -1);
  for (int16_t type : {FT_DATE_MDY, FT_DATETIME, FT_DATE_SERIAL}) {
    HOSTDATE d{SY, SM, SD, SMIN};
    EXPECT_EQ(GETIMPORTDATE(0, &d, type), 0);
    EXPECT_EQ(d.year, SY);
    EXPECT_EQ(d.month, SM);
    EXPECT_EQ(d.day, SD);
    EXPECT_EQ(d.minutes, SMIN);
    EXPECT_STREQ(importState.cellText, "");
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_TRUE(cap.events.empty());
}

// When the failed read left a date number current, that number is converted.
TEST(GetImportDate, FailedReadAfterDateNumberTakesThatNumber) {
  Capture cap;
  OpenRecord rec({label("'12/25/93"), JAN1_1800});
  HOSTDATE d{SY, SM, SD, SMIN};
  ASSERT_EQ(GETIMPORTDATE(1, &d, FT_DATE_MDY), 1);
  d = HOSTDATE{SY, SM, SD, SMIN};
  platformInjectFault(FAULT_SEEK, 1); // the rewind back to field 0 fails
  EXPECT_EQ(GETIMPORTDATE(0, &d, FT_DATETIME), 1);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_STREQ(importState.cellText, "***");
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.minutes, 1080);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
}

} // namespace
