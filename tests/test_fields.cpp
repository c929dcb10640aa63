// test_fields.cpp - the field list block and record selection: the names of the "Database"
// range's first row in a block of 2 + 24 x count bytes, and the record whose
// fields are read next.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "import/import.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::string BAD = "***Bad Field***";

// An import of a worksheet written to a temporary file; closed at the end.
struct Import {
  wkb::TempFile file;
  int16_t records;
  explicit Import(const wkb::Sheet &s) : file(s.bytes), records(IMPORTOPEN(file.path(), 0, 0)) {}
  ~Import() { (void)IMPORTCLOSE(); }
};

// The whole block, byte for byte; the block is freed.
Bytes takeBlock(uint16_t h) {
  Bytes out;
  if (h == 0) return out;
  uint32_t size = GlobalSize(h);
  const auto *p = static_cast<const uint8_t *>(GlobalLock(h));
  if (p) out.assign(p, p + size);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
  return out;
}

// The block that the names should give: count, then per entry fieldNo,
// reserved 0 and the name in 20 bytes padded with zeros.
Bytes expectedBlock(const std::vector<std::string> &names) {
  Bytes b;
  wkb::putI16(b, static_cast<int16_t>(names.size()));
  for (size_t k = 0; k < names.size(); ++k) {
    wkb::putI16(b, static_cast<int16_t>(k));
    wkb::putU16(b, 0);
    Bytes name(20, 0);
    std::memcpy(name.data(), names[k].data(), names[k].size() < 19 ? names[k].size() : 19);
    b.insert(b.end(), name.begin(), name.end());
  }
  return b;
}

std::string hex(const Bytes &b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t v : b) {
    s += digits[v >> 4];
    s += digits[v & 15];
    s += ' ';
  }
  return s;
}

#define EXPECT_BLOCK(actual, names)                                                         \
  do {                                                                                      \
    Bytes expected_ = expectedBlock(names);                                                 \
    Bytes actual_ = (actual);                                                               \
    EXPECT_EQ(actual_.size(), 2 + 24 * (names).size());                                     \
    EXPECT_EQ(hex(actual_), hex(expected_));                                                \
  } while (0)

TEST(FieldList, LayoutByteByByte) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 2, 1, 4, 3);
  sheet.label(0, 1, "'Outside").label(2, 1, "'Name").label(3, 1, "\"Date").label(4, 1, "^Time");
  sheet.label(5, 1, "'After").label(2, 2, "'Smith").eof();
  Capture cap;
  Import im(sheet);
  ASSERT_EQ(im.records, 2);
  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 74u);
  EXPECT_BLOCK(takeBlock(h), (std::vector<std::string>{"Name", "\"Date", "^Time"}));
  EXPECT_TRUE(cap.events.empty());
}

// Only the apostrophe of a left-aligned label is dropped; every cell kind
// gives the text that reading it as text gives; names are not converted
// from the worksheet's character set.
TEST(FieldList, NamesOfEveryKindOfCell) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 13, 1);
  sheet.label(0, 0, "'Left")
      .label(1, 0, "\"Right")
      .label(2, 0, "^Centre")
      .label(3, 0, "''twice")
      .label(4, 0, "'")
      .number(5, 0, 1995.0)
      .integer(6, 0, -7)
      .number(7, 0, 3.25)
      .dateFormula(8, 0, 94, 12, 25)
      .formula(9, 0, 1.0, {3})
      .string(9, 0, "calc")
      .label(10, 0, "'\x81" "ber")
      .label(11, 0, "\\-")
      .number(12, 0, std::numeric_limits<double>::infinity()) // an error value
      .number(13, 0, 1e15)
      .label(0, 1, "'data")
      .eof();
  Capture cap;
  Import im(sheet);
  ASSERT_EQ(im.records, 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()),
               (std::vector<std::string>{"Left", "\"Right", "^Centre", "'twice", "", "1995.", "-7.",
                                         "3.25", "19941225", "calc", "\x81" "ber", "\\-", "ERR",
                                         "1000000000000000."}));
  EXPECT_TRUE(cap.events.empty());
}

// The name is cut to 19 characters before the apostrophe is dropped.
TEST(FieldList, LongNamesAreCut) {
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXY"; // 25
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 5, 1);
  sheet.label(0, 0, "'" + letters)
      .label(1, 0, "\"" + letters)
      .label(2, 0, "^" + letters)
      .formula(3, 0, 0.0, {3})
      .string(3, 0, letters)
      .formula(4, 0, 0.0, {3})
      .string(4, 0, "'" + letters)
      .label(5, 0, "\"" + letters.substr(0, 18))
      .label(0, 1, "'x")
      .eof();
  Import im(sheet);
  ASSERT_EQ(im.records, 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()),
               (std::vector<std::string>{letters.substr(0, 18), "\"" + letters.substr(0, 18),
                                         "^" + letters.substr(0, 18), letters.substr(0, 19),
                                         letters.substr(0, 18), "\"" + letters.substr(0, 18)}));
  EXPECT_EQ(std::strlen(importState.cellText), 19u); // the last name read, cut
}

TEST(FieldList, AnEmptyNameCellWithACellAfterIt) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 2, 1).label(0, 0, "'A").label(2, 0, "'C").eof();
  Import im(sheet);
  ASSERT_EQ(im.records, 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), (std::vector<std::string>{"A", "", "C"}));
}

// A name cell after the worksheet's last cell is an empty cell: an empty
// name, as for any absent cell.
TEST(FieldList, AnEmptyNameCellWithNoCellAfterIt) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 2, 1).label(0, 0, "'A").eof();
  Capture cap;
  Import im(sheet);
  ASSERT_EQ(im.records, 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), (std::vector<std::string>{"A", "", ""}));
  EXPECT_STREQ(importState.cellText, "");
  EXPECT_TRUE(cap.events.empty());
}

TEST(FieldList, ANameRowBelowTheLastCell) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 5, 3, 8).label(0, 0, "'A").label(1, 1, "'B").eof();
  Capture cap;
  Import im(sheet);
  ASSERT_EQ(im.records, 3);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_TRUE(cap.events.empty());
}

// A name cell that cannot be read (a read error) is still a bad field.
TEST(FieldList, ANameCellThatCannotBeReadIsABadField) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 2, 1).label(0, 0, "'A");
  wkb::Bytes bytes = sheet.label(1, 0, "'Bee").bytes;
  bytes.resize(bytes.size() - 2); // the label at B1 is cut short
  wkb::TempFile f(bytes);
  Capture cap;
  ASSERT_EQ(IMPORTOPEN(f.path(), 0, 0), 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), (std::vector<std::string>{"A", BAD, BAD}));
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(cap.boxes.size(), 2u); // 27 for B1, and again for C1
}

TEST(FieldList, ARangeWhoseLastColumnIsBeforeItsFirst) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 3, 0, 1, 2).label(1, 0, "'A").label(3, 0, "'B").eof();
  Import im(sheet);
  int before = platformBlockCount();
  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  EXPECT_EQ(platformBlockCount(), before + 1);
  EXPECT_EQ(GlobalSize(h), 2u);
  EXPECT_EQ(hex(takeBlock(h)), hex(Bytes{0, 0}));
  EXPECT_EQ(platformBlockCount(), before);
}

// An allocation or a lock that fails gives 0 and leaves no block behind.
// The block is allocated once, at its full size: no reallocation is made.
TEST(FieldList, AFailedAllocationOrLockFreesTheBlock) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 2, 1).label(0, 0, "'A").label(1, 0, "'B");
  sheet.label(2, 0, "'C").label(0, 1, "'x").eof();
  Capture cap;
  Import im(sheet);
  ASSERT_EQ(im.records, 1);
  const int before = platformBlockCount();
  for (PlatformFault fault : {FAULT_ALLOC, FAULT_LOCK}) {
    platformInjectFault(fault, 1);
    EXPECT_EQ(GETIMPORTFIELDS(), 0) << "fault " << fault;
    platformInjectFault(fault, 0);
    EXPECT_EQ(platformBlockCount(), before) << "fault " << fault;
  }
  uint16_t h = GETIMPORTFIELDS();
  ASSERT_NE(h, 0);
  EXPECT_EQ(GlobalSize(h), 2u + 24u * 3u);
  EXPECT_BLOCK(takeBlock(h), (std::vector<std::string>{"A", "B", "C"}));
  platformInjectFault(FAULT_ALLOC, 1);
  EXPECT_EQ(GETIMPORTFIELDS(), 0);
  platformInjectFault(FAULT_ALLOC, 0);
  EXPECT_EQ(platformBlockCount(), before);
  // The next call builds the whole list again.
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(platformBlockCount(), before);
  EXPECT_TRUE(cap.events.empty());
}

// ---- record selection ------------------------------------------------------------

wkb::Sheet recordSheet() {
  wkb::Sheet s;
  s.bof().range("Database", 1, 4, 2, 8);
  s.label(1, 4, "'First").label(2, 4, "'Second");
  s.label(1, 5, "'r1").label(2, 5, "'r1b");
  s.label(1, 6, "'r2");
  s.label(1, 7, "'r3").label(2, 7, "'r3b");
  s.eof();
  return s;
}

TEST(RecordSelection, SelectsReadsAndRemembersTheRow) {
  Capture cap;
  Import im(recordSheet());
  ASSERT_EQ(im.records, 4);
  importState.currentRow = -1; // as at load: no record selected yet

  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  EXPECT_EQ(importState.currentRow, 5);
  EXPECT_STREQ(importState.cellText, "'r1"); // column rangeFirstCol of row 5

  std::strcpy(importState.cellText, "untouched");
  EXPECT_EQ(SETIMPORTRECORD(1), 5); // already selected: the row, and nothing read
  EXPECT_STREQ(importState.cellText, "untouched");

  EXPECT_EQ(SETIMPORTRECORD(3), 1);
  EXPECT_EQ(importState.currentRow, 7);
  EXPECT_STREQ(importState.cellText, "'r3");

  EXPECT_EQ(SETIMPORTRECORD(4), -1); // row 8 lies below the last cell
  EXPECT_EQ(importState.currentRow, 8);
  EXPECT_EQ(SETIMPORTRECORD(4), 8);  // it still counts as selected
  EXPECT_TRUE(cap.events.empty());
}

TEST(RecordSelection, TheFieldNamesComeFromTheFirstRowWhateverIsSelected) {
  Import im(recordSheet());
  ASSERT_EQ(im.records, 4);
  importState.currentRow = -1;
  const std::vector<std::string> names{"First", "Second"};
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), names);
  EXPECT_EQ(SETIMPORTRECORD(3), 1);
  EXPECT_BLOCK(takeBlock(GETIMPORTFIELDS()), names);
  EXPECT_EQ(importState.currentRow, 7);
  // The reader starts again from the beginning for the next record.
  EXPECT_EQ(SETIMPORTRECORD(2), 1);
  EXPECT_STREQ(importState.cellText, "'r2");
}

TEST(RecordSelection, AFailedReadStillSelectsTheRecord) {
  Capture cap;
  Import im(recordSheet());
  ASSERT_EQ(im.records, 4);
  importState.currentRow = -1;
  EXPECT_EQ(SETIMPORTRECORD(3), 1);
  platformInjectFault(FAULT_SEEK, 1); // record 1 lies behind: the rewind fails
  EXPECT_EQ(SETIMPORTRECORD(1), 0);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
  EXPECT_EQ(importState.currentRow, 5);
  EXPECT_EQ(SETIMPORTRECORD(1), 5);
  EXPECT_EQ(cap.boxes.size(), 1u);
}

// ---- no open import ----------------------------------------------------------------

TEST(NoOpenImport, CallsReturnZero) {
  Capture cap;
  const int blocks = platformBlockCount();
  {
    Import im(recordSheet());
    ASSERT_EQ(im.records, 4);
  } // closed here
  EXPECT_EQ(GETIMPORTFIELDS(), 0);
  EXPECT_EQ(SETIMPORTRECORD(1), 0);
  EXPECT_EQ(SETIMPORTRECORD(2), 0);
  EXPECT_EQ(platformBlockCount(), blocks);

  const char *missing = "/nonexistent/qznv-no-such-file.wk1";
  EXPECT_EQ(IMPORTOPEN(missing, 0, 0), 0);
  EXPECT_EQ(cap.reports, (std::vector<Report>{{QZ_MSG_CANNOT_OPEN, missing}}));
  EXPECT_EQ(GETIMPORTFIELDS(), 0);
  EXPECT_EQ(SETIMPORTRECORD(1), 0);
  EXPECT_EQ(platformBlockCount(), blocks);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(38, "WKSOPEN: Error opening file")});
}

} // namespace
