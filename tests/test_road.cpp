// test_road.cpp - the whole road of an import: open, field list, every record, every field
// through the three readers, close; and the calls that come without an open
// import or before a record was selected.
#include <gtest/gtest.h>

#include <cstring>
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

constexpr int16_t SY = 0x1111; // the host's own values
constexpr uint8_t SM = 0x22;
constexpr uint8_t SD = 0x33;
constexpr int16_t SMIN = 0x4444;
constexpr int16_t KEEP = 0x5555;
constexpr char GUARD = 'Z';

struct Date {
  int16_t year;
  uint8_t month;
  uint8_t day;
  int16_t minutes;
};
constexpr Date U{SY, SM, SD, SMIN};

// Reads a field through all three readers, each into the host's sentinel.
struct Readings {
  int16_t stringResult;
  std::string text;
  bool bufferUntouched;
  int16_t dateResult;
  HOSTDATE date;
  int16_t intResult;
  int16_t value;
};

Readings readField(int16_t field, int16_t dateType, int16_t intType) {
  Readings r;
  char buf[64];
  std::memset(buf, GUARD, sizeof buf);
  r.stringResult = GETIMPORTSTRING(field, buf, 48);
  r.bufferUntouched = true;
  for (char b : buf) r.bufferUntouched = r.bufferUntouched && b == GUARD;
  r.text = std::memchr(buf, 0, 48) ? std::string(buf) : std::string("<unterminated>");
  for (size_t i = 48; i < sizeof buf; ++i)
    if (buf[i] != GUARD) ADD_FAILURE() << "written past the buffer's length";
  r.date = HOSTDATE{SY, SM, SD, SMIN};
  r.dateResult = GETIMPORTDATE(field, &r.date, dateType);
  r.value = KEEP;
  r.intResult = GETIMPORTINT(field, &r.value, intType);
  return r;
}

void expectNothingRead(const Readings &r) {
  EXPECT_EQ(r.stringResult, 0);
  EXPECT_TRUE(r.bufferUntouched);
  EXPECT_EQ(r.dateResult, 0);
  EXPECT_EQ(r.date.year, SY);
  EXPECT_EQ(r.date.month, SM);
  EXPECT_EQ(r.date.day, SD);
  EXPECT_EQ(r.date.minutes, SMIN);
  EXPECT_EQ(r.intResult, 0);
  EXPECT_EQ(r.value, KEEP);
}

wkb::Sheet smallSheet() {
  return wkb::Sheet::table({{"'Name", "'When"}, {"'Smith", "'12/25/93"}, {"'Jones", "'7/4"}});
}

// Must run before any record is selected in this program.
TEST(ImportRoad, ReadersWithoutOpenImportOrSelectedRecord) {
  ASSERT_EQ(importState.currentRow, -1) << "a record was selected before this test";
  Capture cap;
  {
    SCOPED_TRACE("nothing opened yet");
    expectNothingRead(readField(0, FT_DATE_MDY, FT_MONTH));
  }
  wkb::TempFile f(smallSheet().bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 2);
  {
    SCOPED_TRACE("open, no record selected");
    expectNothingRead(readField(1, FT_DATE_MDY, FT_MONTH));
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(importState.currentRow, -1);
  EXPECT_TRUE(cap.events.empty());
}

TEST(ImportRoad, ReadersAfterImportClose) {
  Capture cap;
  wkb::TempFile f(smallSheet().bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 2);
  ASSERT_EQ(SETIMPORTRECORD(1), 1);
  Readings open = readField(1, FT_DATE_MDY, FT_MONTH);
  EXPECT_EQ(open.text, "12/25/93");
  EXPECT_EQ(open.dateResult, 1);
  EXPECT_EQ(open.intResult, 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), 0);
  expectNothingRead(readField(1, FT_DATE_MDY, FT_MONTH));
  EXPECT_EQ(platformOpenFileCount(), 0);
  EXPECT_TRUE(cap.events.empty());
}

// One field of one record: its cell and what each reader gives for it.
struct Entry {
  Cell cell;
  const char *text;  // GETIMPORTSTRING
  int16_t dateResult; // GETIMPORTDATE with the field's date type
  Date date;
  int16_t intResult; // GETIMPORTINT with the field's integer type
  int16_t value;
};

struct Field {
  const char *name;
  int16_t dateType;
  int16_t intType;
};

const Field FIELDS[] = {
    {"Name", FT_DATE_MDY, FT_LETTER},   {"Date", FT_DATETIME, FT_YEAR},
    {"Time", FT_DATETIME, FT_TIME},     {"Count", FT_MONTH_DAY, FT_DAY},
    {"Note", FT_DATE_MDY, FT_WEEKDAYS}, {"Flag", FT_DATE_MDY, FT_YESNO},
};
constexpr int NFIELDS = 6;
constexpr uint8_t FMT_SHORT_TIME = 0x7C;

const Entry MISSING{absent(), "", 0, U, 0, KEEP};

// Twelve records, the fields in the order of FIELDS.
const std::vector<std::vector<Entry>> RECORDS = {
    {{label("'Smith"), "Smith", 0, U, 1, 18},
     {number(36526.75, FMT_DMY), "01/01/2000 18:00", 1, {2000, 1, 1, 1080}, 1, 2000},
     {number(0.375, FMT_TIME), "9:00", 1, {-2, 0, 119, SMIN}, 1, 540},
     {integer(3), "3.", 0, U, 1, 3},
     {label("'weekday"), "weekday", 0, U, 1, 5},
     {label("'Yes"), "Yes", 0, U, 1, 1}},
    {{label("'M\x81ller"), "M\xFCller", 0, U, 1, 12},
     {integer(30000, FMT_DMY), "02/18/1982", 1, {1982, 2, 18, -2}, 1, 1982},
     {label("'9:30 PM"), "9:30 PM", 1, {-2, 9, 30, SMIN}, 1, 1290},
     {number(2.5), "2.5", 1, {SY, 2, 5, SMIN}, 1, 2},
     {formulaText("weekend"), "weekend", 0, U, 1, 5},
     {label("'No"), "No", 0, U, 1, 0}},
    {{label("\"Jones"), "\"Jones", 0, U, 1, 9},
     {dateFormula(), "19941225", 0, U, 0, KEEP},
     {number(0.7, FMT_TIME), "16:47", 1, {-2, 0, 7, SMIN}, 1, 1007},
     {formula(7.0), "7.", 0, U, 1, 7},
     {label("'all"), "all", 0, U, 1, 0},
     {number(1.0), "1.", 0, U, 1, 1}},
    {{label("^Brown"), "^Brown", 0, U, 1, 26},
     {label("'12/25/93"), "12/25/93", 1, {93, 12, 25, SMIN}, 1, 12},
     MISSING, MISSING, MISSING, MISSING},
    {MISSING,
     {formula(36526.25, FMT_DMY), "01/01/2000 6:00", 1, {2000, 1, 1, 360}, 1, 2000},
     {label("'12:15 AM"), "12:15 AM", 1, {-2, 12, 15, SMIN}, 1, 15},
     {integer(-4), "-4.", 0, U, 1, -4},
     {label("'Monday"), "Monday", 0, U, 1, KEEP},
     {label("'y"), "y", 0, U, 1, 1}},
    {{label("'Lee"), "Lee", 0, U, 1, 11},
     {number(36891.0, 0xF2), "12/31/2000", 1, {2000, 12, 31, 0}, 1, 2000},
     {number(0.5, FMT_SHORT_TIME), "12:00", 1, {-2, 0, 5, SMIN}, 1, 720},
     {integer(0), "0.", 0, U, 1, 0},
     {label("'*"), "*", 0, U, 1, 0},
     {integer(0), "0.", 0, U, 1, 0}},
    {{label("'O'Hara"), "O'Hara", 0, U, 1, 14},
     {label("'7/4"), "7/4", 1, {-2, 7, 4, SMIN}, 1, 7},
     {label("'9"), "9", 0, U, 1, 540},
     {number(1994.0), "1994.", 0, U, 1, 1994},
     {formulaText("Last"), "Last", 0, U, 1, KEEP},
     {label("'1"), "1", 0, U, 1, 0}},
    {{label("'Fee \x9C" "5"), "Fee \xA3" "5", 0, U, 1, 5},
     {number(0.0, FMT_DMY), "0.", 0, U, 1, 0},
     {label("'noon"), "noon", 0, U, 0, KEEP},
     {formula(0.0), "0.", 0, U, 1, 0},
     {label("'Weekend trip"), "Weekend trip", 0, U, 1, 5},
     {label("'yes"), "yes", 0, U, 1, 1}},
    {{label("'K"), "K", 0, U, 1, 10},
     {label("'3/17/1994 14 30"), "3/17/1994 14 30", 1, {1994, 3, 17, 870}, 1, 3},
     {number(36526.5, FMT_DMY), "01/01/2000 12:00", 1, {2000, 1, 1, 720}, 1, 720},
     {integer(12), "12.", 0, U, 1, 12},
     MISSING,
     {label("'N"), "N", 0, U, 1, 0}},
    {{label("'Zed"), "Zed", 0, U, 1, 25},
     {number(-1.5, FMT_DMY), "-1.5", 1, {-2, 1, 5, SMIN}, 1, -1},
     {label("'13:00 AM"), "13:00 AM", 1, {-2, 13, 0, SMIN}, 1, 60},
     {number(70000.0), "70000.", 0, U, 1, 4464},
     {label("'ALL"), "ALL", 0, U, 1, 0},
     {number(-1.0), "-1.", 0, U, 1, 1}},
    {{label("'Stra\xE1" "e"), "Stra\xDF" "e", 0, U, 1, 18},
     {formulaText("1/2/2003"), "1/2/2003", 1, {2003, 1, 2, SMIN}, 1, 1},
     {formula(0.25, FMT_TIME), "6:00", 1, {-2, 0, 25, SMIN}, 1, 360},
     {label("'17"), "17", 0, U, 1, 17},
     {label("'weekdays"), "weekdays", 0, U, 1, 5},
     {formula(0.0), "0.", 0, U, 1, 0}},
    {{label("'Last"), "Last", 0, U, 1, 11},
     {number(2958465.0, FMT_DMY), "12/31/9999", 1, {9999, 12, 31, 0}, 1, 9999},
     {label("'   7:05 pm"), "   7:05 pm", 1, {-2, 7, 5, SMIN}, 1, 1145},
     {integer(32767), "32767.", 0, U, 1, 32767},
     {label("'*"), "*", 0, U, 1, 0},
     {label("'Y"), "Y", 0, U, 1, 1}},
};

wkb::Sheet roadSheet() {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, NFIELDS - 1, static_cast<int16_t>(RECORDS.size()));
  for (int k = 0; k < NFIELDS; ++k)
    s.label(static_cast<int16_t>(k), 0, std::string("'") + FIELDS[k].name);
  for (size_t n = 0; n < RECORDS.size(); ++n)
    for (int k = 0; k < NFIELDS; ++k)
      put(s, static_cast<int16_t>(k), static_cast<int16_t>(n + 1), RECORDS[n][k].cell);
  return s.eof();
}

TEST(ImportRoad, EveryRecordEveryFieldEveryReader) {
  Capture cap;
  const int blocksBefore = platformBlockCount();
  wkb::TempFile f(roadSheet().bytes);
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 12);

  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  ASSERT_EQ(GlobalSize(h), 2u + 24u * NFIELDS);
  auto *list = static_cast<FIELDLIST *>(GlobalLock(h));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, NFIELDS);
  for (int k = 0; k < NFIELDS; ++k) {
    EXPECT_EQ(list->entry[k].fieldNo, k);
    EXPECT_STREQ(list->entry[k].name, FIELDS[k].name);
  }
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);

  for (size_t n = 0; n < RECORDS.size(); ++n) {
    EXPECT_EQ(SETIMPORTRECORD(static_cast<int16_t>(n + 1)), 1) << "record " << n + 1;
    for (int k = 0; k < NFIELDS; ++k) {
      SCOPED_TRACE(testing::Message() << "record " << n + 1 << ", field " << FIELDS[k].name);
      const Entry &e = RECORDS[n][k];
      Readings r = readField(static_cast<int16_t>(k), FIELDS[k].dateType, FIELDS[k].intType);
      EXPECT_EQ(r.stringResult, 1);
      EXPECT_EQ(r.text, e.text);
      EXPECT_EQ(r.dateResult, e.dateResult);
      EXPECT_EQ(r.date.year, e.date.year);
      EXPECT_EQ(r.date.month, e.date.month);
      EXPECT_EQ(r.date.day, e.date.day);
      EXPECT_EQ(r.date.minutes, e.date.minutes);
      EXPECT_EQ(r.intResult, e.intResult);
      EXPECT_EQ(r.value, e.value);
    }
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), 0);
  EXPECT_EQ(platformBlockCount(), blocksBefore);
  EXPECT_TRUE(cap.events.empty()) << cap.events.front();
}

// Record 2 holds its cells in the wrong order: field 1 before field 0. The
// reader passes the first of them on its way to record 3 and reports it
// there, and again each time a rewind brings it past that cell.
TEST(ImportRoad, UnsortedCellIsReportedWhereTheReaderMeetsIt) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 1, 3);
  s.label(0, 0, "'A").label(1, 0, "'B");
  s.label(0, 1, "'a1").label(1, 1, "'b1");
  s.label(1, 2, "'b2").label(0, 2, "'a2");
  s.label(0, 3, "'a3").label(1, 3, "'b3");
  s.eof();
  wkb::TempFile f(s.bytes);
  const std::string unsorted = wksBox(36, "WKSNEXTC: Lotus Worksheet Unsorted");

  Capture cap;
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 3);
  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalFree(h), 0);
  // field 0 of record 2 stands after field 1: by then the reader is past it
  const char *expected[3][2] = {{"a1", "b1"}, {"", "b2"}, {"a3", "b3"}};
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(SETIMPORTRECORD(static_cast<int16_t>(n)), 1);
    EXPECT_EQ(cap.boxes.size(), n < 3 ? 0u : 1u) << "after selecting record " << n;
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(testing::Message() << "record " << n << ", field " << k);
      Readings r = readField(static_cast<int16_t>(k), FT_DATE_MDY, FT_LETTER);
      EXPECT_EQ(r.text, expected[n - 1][k]);
    }
  }
  EXPECT_EQ(cap.boxes, std::vector<std::string>{unsorted});

  // Reading field 0 of record 3 again rewinds and passes the cell once more.
  char buf[16];
  EXPECT_EQ(GETIMPORTSTRING(0, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "a3");
  EXPECT_EQ(cap.boxes, (std::vector<std::string>{unsorted, unsorted}));
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_TRUE(cap.reports.empty());
}

} // namespace
