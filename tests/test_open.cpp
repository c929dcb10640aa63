// test_open.cpp - opening and closing an import: the record count, every way an open can
// fail with what the user and the host are told (in order), the file closed
// after each failure, closing with nothing open, the exclusions and WEP.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "import/import.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"

namespace {

using wkb::Bytes;
using wkb::Sheet;
using wkb::TempFile;
using Events = std::vector<std::string>;

std::string box(int code, const char *text) { return "box:" + wksBox(code, text); }
std::string report(int message, const std::string &file) {
  return "report:" + std::to_string(message) + ":" + file;
}
const std::string BOX27 = box(27, "WKSNEXTR: Read Error");
const std::string BOX28 = box(28, "WKSRANG: lseek Error");

// A worksheet with a "Database" range over rows r1..r2 and a cell in each.
Sheet withRange(int16_t r1, int16_t r2) {
  Sheet s;
  s.bof().range("Database", 0, r1, 1, r2).label(0, r1, "'Name").label(1, r1, "'When").eof();
  return s;
}

// A file of our own, opened beside the import, which no IMPORTCLOSE may close.
struct Bystander {
  TempFile file{Bytes{'a', 'b', 'c'}};
  int16_t handle = win::_lopen(file.path(), win::OF_READ);
  ~Bystander() {
    if (handle != win::HFILE_ERROR) (void)win::_lclose(handle);
  }
  bool stillOpen() {
    char c = 0;
    return win::_llseek(handle, 0, win::SEEK_FROM_START) == 0 &&
           win::_lread(handle, &c, 1) == 1 && c == 'a';
  }
};

// Runs first in the program, so that it sees the library as loaded.
TEST(ImportClose, BeforeAnyOpenClosesNothing) {
  ASSERT_EQ(importState.pWks, nullptr) << "not the first import of this process";
  EXPECT_EQ(importState.currentRow, -1);
  EXPECT_EQ(importState.rangeFirstCol, 0);
  EXPECT_EQ(importState.rangeFirstRow, 0);
  EXPECT_EQ(importState.rangeLastCol, 0);
  EXPECT_EQ(importState.rangeLastRow, 0);
  Capture cap;
  Bystander other;
  ASSERT_NE(other.handle, win::HFILE_ERROR);
  int before = platformOpenFileCount();
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  EXPECT_TRUE(other.stillOpen());
  EXPECT_TRUE(cap.events.empty());
}

// ---- failures ----------------------------------------------------------------------------

struct Failure {
  const char *name;
  Bytes bytes;               // the file's content; unused when path is set
  const char *path;          // a fixed name instead of a file of ours
  std::vector<std::string> boxes; // before the report
  int16_t message;
  bool pWksSet;              // pWks still points at the worksheet record
};

TEST(ImportOpen, EveryFailureIsShownReportedAndLeavesTheFileClosed) {
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-worksheet.wk1";
  const std::vector<Failure> cases = {
      {"empty file name", {}, "", {box(37, "WKSOPEN: Both worksheet names are empty")}, 10690, false},
      {"file that does not exist", {}, missing.c_str(), {box(38, "WKSOPEN: Error opening file")}, 10690, false},
      {"a folder", {}, QZNV_SOURCE_DIR, {box(38, "WKSOPEN: Error opening file")}, 10690, false},
      {"first record cut short", {0, 0, 2, 0, 6}, nullptr, {BOX27}, 10690, false},
      {"empty file", {}, nullptr, {BOX27}, 10690, false},
      {"first record an EOF record", Sheet().eof().bytes, nullptr, {}, 10690, false},
      {"first record not WKS or WK1", Sheet().bof(0x0405).range("Database", 0, 0, 1, 1).eof().bytes,
       nullptr, {box(39, "WKSOPEN: Not WKS or WK1 file")}, 10690, false},
      {"no range at all", Sheet().bof().label(0, 0, "'a").eof().bytes, nullptr, {}, 11060, true},
      {"range named otherwise", Sheet().bof().range("Data", 0, 0, 1, 1).label(0, 0, "'a").eof().bytes,
       nullptr, {}, 11060, true},
      {"range after the first cell",
       Sheet().bof().label(0, 0, "'a").range("Database", 0, 0, 1, 1).eof().bytes, nullptr, {}, 11060, true},
  };
  for (const Failure &c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.bytes);
    const char *path = c.path ? c.path : file.path();
    Capture cap;
    int before = platformOpenFileCount();
    EXPECT_EQ(IMPORTOPEN(path, 0x1234, -1), 0);
    Events expected = c.boxes;
    expected.push_back(report(c.message, path));
    EXPECT_EQ(cap.events, expected);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_EQ(importState.pWks, c.pWksSet ? &importState.wks : nullptr);
    EXPECT_EQ(IMPORTCLOSE(), 0);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_EQ(cap.events, expected); // the close added nothing
  }
}

TEST(ImportOpen, ReportReceivesTheVeryFileNamePointer) {
  static const char *received;
  received = nullptr;
  platformSetHostReport([](int16_t, const char *fileName) { received = fileName; });
  platformSetMessageSink([](const char *, const char *) {});
  TempFile file(Sheet().bof().label(0, 0, "'a").eof().bytes);
  std::string name = file.path();
  EXPECT_EQ(IMPORTOPEN(name.c_str(), 0, 0), 0);
  platformSetHostReport(nullptr);
  platformSetMessageSink(nullptr);
  EXPECT_EQ(received, name.c_str());
}

// A failed range search counts as found: its message is the only one, the
// file stays open, and the count comes from the bounds as they stand.
TEST(ImportOpen, SearchThatFailsLeavesTheFileOpen) {
  Capture cap;
  TempFile earlier(withRange(2, 7).bytes);
  ASSERT_EQ(IMPORTOPEN(earlier.path(), 0, 0), 5);
  ASSERT_EQ(IMPORTCLOSE(), 0);
  int before = platformOpenFileCount();

  struct Case {
    const char *name;
    Bytes bytes;
    bool seekFault;
    int16_t count;
    std::string event;
  };
  const std::vector<Case> cases = {
      {"seek to the start fails", withRange(10, 11).bytes, true, 5, BOX28},
      {"read fails before any match",
       Sheet().bof().recordWithLength(0x99, 40, {1, 2}).bytes, false, 5, BOX27},
      {"read fails after a match",
       Sheet().bof().range("Database", 0, 3, 2, 12).recordWithLength(0x99, 40, {1, 2}).bytes, false,
       9, BOX27},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    cap.clear();
    TempFile file(c.bytes);
    if (c.seekFault) platformInjectFault(FAULT_SEEK, 1);
    EXPECT_EQ(IMPORTOPEN(file.path(), 0, 0), c.count);
    platformInjectFault(FAULT_SEEK, 0);
    EXPECT_EQ(cap.events, Events{c.event});
    EXPECT_EQ(platformOpenFileCount(), before + 1);
    EXPECT_EQ(importState.pWks, &importState.wks);
    EXPECT_EQ(IMPORTCLOSE(), 0);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_EQ(cap.events, Events{c.event});
  }
}

// ---- the record count ----------------------------------------------------------------------

TEST(ImportOpen, CountIsLastRowMinusFirstRow) {
  struct Case {
    int16_t r1, r2, count;
  };
  const Case cases[] = {
      {0, 1, 1},           {3, 9, 6},
      {4, 4, 0},           // only the field-name row: 0 with the worksheet open
      {10, 4, -6},         // end row before start row
      {0, 32767, 32767},   {-32768, 32767, -1}, // the difference in 16 bits
      {32767, -32768, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.r1) + ".." + std::to_string(c.r2));
    Capture cap;
    TempFile file(withRange(c.r1, c.r2).bytes);
    int before = platformOpenFileCount();
    EXPECT_EQ(IMPORTOPEN(file.path(), 0, 0), c.count);
    EXPECT_EQ(platformOpenFileCount(), before + 1);
    EXPECT_EQ(importState.rangeFirstCol, 0);
    EXPECT_EQ(importState.rangeFirstRow, c.r1);
    EXPECT_EQ(importState.rangeLastCol, 1);
    EXPECT_EQ(importState.rangeLastRow, c.r2);
    EXPECT_EQ(IMPORTCLOSE(), 0);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_TRUE(cap.events.empty());
  }
}

TEST(ImportOpen, OpenAndCloseKeepTheSelectedRowAndFieldText) {
  Capture cap;
  importState.currentRow = 5;
  std::strcpy(importState.cellText, "kept");
  TempFile good(withRange(0, 2).bytes);
  TempFile noRange(Sheet().bof().label(0, 0, "'a").eof().bytes);
  EXPECT_EQ(IMPORTOPEN(good.path(), 0, 0), 2);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(IMPORTOPEN(noRange.path(), 0, 0), 0);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(importState.currentRow, 5);
  EXPECT_STREQ(importState.cellText, "kept");
  // The bounds are those of the last range found.
  EXPECT_EQ(importState.rangeFirstRow, 0);
  EXPECT_EQ(importState.rangeLastRow, 2);
}

// ---- closing with nothing open ------------------------------------------------------------

TEST(ImportClose, AfterFailedOpenClosesNothing) {
  const std::vector<Bytes> failures = {
      Sheet().bof(0x0405).eof().bytes,                 // refused by the reader
      Sheet().bof().label(0, 0, "'a").eof().bytes,     // no "Database": closed by the open
      Sheet().eof().bytes,                             // EOF first
  };
  for (size_t i = 0; i < failures.size(); ++i) {
    SCOPED_TRACE(i);
    Capture cap;
    TempFile file(failures[i]);
    ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 0);
    cap.clear();
    // Very likely the system slot and handle number the worksheet had.
    Bystander other;
    ASSERT_NE(other.handle, win::HFILE_ERROR);
    int before = platformOpenFileCount();
    EXPECT_EQ(IMPORTCLOSE(), 0);
    EXPECT_EQ(IMPORTCLOSE(), 0);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_TRUE(other.stillOpen());
    EXPECT_TRUE(cap.events.empty());
  }
}

TEST(ImportClose, SecondCloseClosesNothing) {
  Capture cap;
  TempFile file(withRange(0, 1).bytes);
  int before = platformOpenFileCount();
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  ASSERT_EQ(IMPORTCLOSE(), 0);
  ASSERT_EQ(platformOpenFileCount(), before);
  Bystander other;
  ASSERT_NE(other.handle, win::HFILE_ERROR);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  EXPECT_TRUE(other.stillOpen());
  EXPECT_TRUE(cap.events.empty());
}

TEST(ImportClose, RefusedCloseIsShownAndNotReported) {
  Capture cap;
  TempFile file(withRange(0, 1).bytes);
  int before = platformOpenFileCount();
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  platformInjectFault(FAULT_CLOSE, 1);
  EXPECT_EQ(IMPORTCLOSE(), 25);
  platformInjectFault(FAULT_CLOSE, 0);
  EXPECT_EQ(cap.events, Events{box(25, "WKSCLOSE: Error closing file")});
  // The file is still open; a second close succeeds.
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
}

// ---- opening while open ----------------------------------------------------------------------

TEST(ImportOpen, OpenWhileOpenClosesTheEarlierFile) {
  Capture cap;
  TempFile a(withRange(0, 3).bytes);
  TempFile b(withRange(1, 8).bytes);
  int before = platformOpenFileCount();
  ASSERT_EQ(IMPORTOPEN(a.path(), 0, 0), 3);
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  EXPECT_EQ(IMPORTOPEN(b.path(), 0, 0), 7);
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), before);

  // An open that then fails leaves nothing open either.
  ASSERT_EQ(IMPORTOPEN(a.path(), 0, 0), 3);
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-worksheet.wk1";
  EXPECT_EQ(IMPORTOPEN(missing.c_str(), 0, 0), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(cap.events, (Events{box(38, "WKSOPEN: Error opening file"), report(10690, missing)}));
}

// ---- exclusions and exit ---------------------------------------------------------------------

TEST(ImportExclusions, NoneWithOrWithoutAnImport) {
  int16_t count = 77;
  EXPECT_EQ(GETIMPORTEXCLUSIONS(0, &count), 1);
  EXPECT_EQ(count, 0);

  TempFile file(withRange(0, 1).bytes);
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  count = -5;
  EXPECT_EQ(GETIMPORTEXCLUSIONS(-1, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(IMPORTCLOSE(), 0);

  count = 12;
  EXPECT_EQ(GETIMPORTEXCLUSIONS(0x7FFF, &count), 1);
  EXPECT_EQ(count, 0);
}

TEST(Wep, ReturnsOneAndLeavesAnOpenImportOpen) {
  Capture cap;
  EXPECT_EQ(WEP(0), 1);
  TempFile file(withRange(0, 1).bytes);
  int before = platformOpenFileCount();
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  EXPECT_EQ(WEP(-1), 1);
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  EXPECT_TRUE(cap.events.empty());
}

} // namespace
