// test_cursor.cpp - the cell cursor: cells in file order with the unsorted check, the rewind
// when a position at or before the last cell passed is asked for, and the
// seek to a cell with its four outcomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"
#include "worksheet/wks.h"

namespace {

using wkb::Bytes;
using wkb::Sheet;
using Events = std::vector<std::string>;

constexpr uint16_t OTHER = 0x99; // a record the cursor passes over

// Builds the expected event in the form that the capture records for a message box, so comparing
// events checks the code and the text together.
std::string box(int code, const char *text) { return "box:" + wksBox(code, text); }
const std::string BOX27 = box(27, "WKSNEXTR: Read Error");
const std::string BOX35 = box(35, "WSCANF: lseek Error");
const std::string BOX36 = box(36, "WKSNEXTC: Lotus Worksheet Unsorted");

// A worksheet file with a zero-filled handle, opened; closed at the end.
struct Worksheet {
  // Declared before wks and opened only in the constructor body, so the file exists when WKSOPEN
  // gets its path. Members are destroyed after the destructor body has run, so the handle is
  // closed before the file object goes away.
  wkb::TempFile file;
  WKSFILE wks{};
  // Holds whether WKSOPEN gave a non-null result. The tests assert it before they move the cursor,
  // and the destructor closes only what was opened.
  bool isOpen;
  explicit Worksheet(const Sheet &s) : file(s.bytes) { isOpen = WKSOPEN(&wks, file.path()) != nullptr; }
  ~Worksheet() {
    if (isOpen) (void)WKSCLOSE(&wks);
  }
  // Column and row are read as signed 16-bit values, so a cell stored at row -1 shows as -1 and
  // not as 65535. They mean something only while the current record is a cell.
  int16_t col() const { return wksI16(&wks, 1); }
  int16_t row() const { return wksI16(&wks, 3); }
  // A seek of 0 bytes from the current place moves nothing and returns the file offset, which lets
  // a test prove that a call read nothing.
  int32_t position() { return win::_llseek(wks.hFile, 0, win::SEEK_FROM_CURRENT); }
};

// What the cursor stands on: "EOF", "BOF", or "type(col,row)".
std::string at(const Worksheet &w) {
  // EOF and BOF are tested first because they have no column and row to print.
  if (w.wks.recType == WKS_EOF) return "EOF";
  if (w.wks.recType == WKS_BOF) return "BOF";
  return std::to_string(w.wks.recType) + "(" + std::to_string(w.col()) + "," +
         std::to_string(w.row()) + ")";
}
// Must give the same text as at() for a cell, since the two are compared as strings: type 13 at
// column 1, row 7 is "13(1,7)".
std::string cell(uint16_t type, int col, int row) {
  return std::to_string(type) + "(" + std::to_string(col) + "," + std::to_string(row) + ")";
}
std::string last(const Worksheet &w) {
  return std::to_string(w.wks.lastCol) + "," + std::to_string(w.wks.lastRow);
}

// ---- WKSNEXTC ------------------------------------------------------------------------------

struct Move {
  // 0 for a cell in order, 36 for a cell that lies before the one passed, -1 at EOF.
  int16_t result;
  std::string at;   // where the cursor stands afterwards
  std::string last; // the last cell passed afterwards
};

struct Walk {
  const char *name;
  Sheet sheet;
  std::vector<Move> moves; // WKSNEXTC after opening
  // All boxes of the whole walk in order, compared once after the last move, so a missing or
  // repeated box fails the case.
  Events events;
};

// The moves of a case share one open worksheet, so each depends on those before it. Rows are
// compared first, then columns: (0,1) after (1,0) is in order although the column falls. An equal
// position is in order too, which lets a STRING (51) follow its FORMULA (16) in the same cell.
TEST(WksNextc, Walks) {
  const std::vector<Walk> cases = {
      {"row-major order, other records between",
       Sheet()
           .bof()
           .range("Database", 0, 0, 1, 1)
           .integer(0, 0, 1)
           .record(OTHER, {})
           .range("Other", 5, 5, 5, 5)
           .number(1, 0, 2.0)
           .label(0, 1, "'a")
           .formula(1, 1, 3.0, {3})
           .string(1, 1, "s")
           .range("After", 0, 0, 0, 0)
           .eof(),
       {{0, cell(13, 0, 0), "0,0"},
        {0, cell(14, 1, 0), "0,0"},
        {0, cell(15, 0, 1), "1,0"},
        {0, cell(16, 1, 1), "0,1"},
        {0, cell(51, 1, 1), "1,1"},
        {-1, "EOF", "1,1"},
        {-1, "EOF", "1,1"}},
       {}},
      {"earlier row",
       Sheet().bof().integer(0, 1, 1).integer(5, 0, 1).integer(6, 0, 1).integer(4, 0, 1).eof(),
       {{0, cell(13, 0, 1), "0,0"},
        {36, cell(13, 5, 0), "0,1"},
        {0, cell(13, 6, 0), "5,0"}, // compared with the out-of-order cell
        {36, cell(13, 4, 0), "6,0"},
        {-1, "EOF", "4,0"}},
       {BOX36, BOX36}},
      {"same row, earlier column",
       Sheet().bof().label(3, 2, "'a").label(2, 2, "'b").eof(),
       {{0, cell(15, 3, 2), "0,0"}, {36, cell(15, 2, 2), "3,2"}, {-1, "EOF", "2,2"}},
       {BOX36}},
      {"same position twice",
       Sheet().bof().formula(1, 1, 0.0, {3}).string(1, 1, "s").integer(1, 1, 5).eof(),
       {{0, cell(16, 1, 1), "0,0"}, {0, cell(51, 1, 1), "1,1"}, {0, cell(13, 1, 1), "1,1"},
        {-1, "EOF", "1,1"}},
       {}},
      {"rows and columns compare signed",
       Sheet().bof().integer(0, -1, 1).integer(-5, 0, 1).integer(32767, 0, 1).integer(-32768, 0, 1).eof(),
       {{36, cell(13, 0, -1), "0,0"}, // before (0,0), where nothing has been passed
        {0, cell(13, -5, 0), "0,-1"},
        {0, cell(13, 32767, 0), "-5,0"},
        {36, cell(13, -32768, 0), "32767,0"}},
       {BOX36, BOX36}},
  };
  for (const Walk &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.sheet);
    ASSERT_TRUE(w.isOpen);
    for (size_t i = 0; i < c.moves.size(); ++i) {
      SCOPED_TRACE(i);
      const Move &m = c.moves[i];
      // A value that the cursor does not give here, so a call that left error untouched would be
      // noticed.
      w.wks.error = 99;
      EXPECT_EQ(WKSNEXTC(&w.wks), m.result);
      // Only a positive result is kept as an error. The -1 at the end is no error and leaves 0.
      EXPECT_EQ(w.wks.error, m.result > 0 ? m.result : 0);
      EXPECT_EQ(at(w), m.at);
      EXPECT_EQ(last(w), m.last);
    }
    EXPECT_EQ(cap.events, c.events);
  }
}

TEST(WksNextc, AtTheEndReadsNothing) {
  // The raw bytes after EOF form three empty records of type 0x99. A cursor that read on would
  // find something there and move the file position.
  Worksheet w(Sheet().bof().integer(0, 0, 1).eof().raw({0x99, 0, 0, 0, 0x99, 0, 0, 0, 0x99, 0, 0, 0}));
  ASSERT_TRUE(w.isOpen);
  ASSERT_EQ(WKSNEXTC(&w.wks), 0);
  ASSERT_EQ(WKSNEXTC(&w.wks), -1);
  int32_t where = w.position();
  for (int i = 0; i < 2; ++i) {
    // A stale error from an earlier call must be cleared even when the call reads nothing.
    w.wks.error = 36;
    EXPECT_EQ(WKSNEXTC(&w.wks), -1);
    EXPECT_EQ(w.wks.error, 0);
    EXPECT_EQ(w.wks.recType, WKS_EOF);
    EXPECT_EQ(w.position(), where);
  }
}

TEST(WksNextc, ReadErrorIsPassedOn) {
  Capture cap;
  // The last label announces 20 body bytes but only two follow, so the failure comes while the
  // cursor is looking for the next cell beyond the OTHER record.
  Worksheet w(Sheet().bof().integer(0, 0, 1).record(OTHER, {}).recordWithLength(WKS_LABEL, 20, {0, 1}));
  ASSERT_TRUE(w.isOpen);
  ASSERT_EQ(WKSNEXTC(&w.wks), 0);
  EXPECT_EQ(WKSNEXTC(&w.wks), 27);
  EXPECT_EQ(w.wks.error, 27);
  EXPECT_EQ(cap.events, Events{BOX27});
}

// The message comes each time the cursor reaches the out-of-order cell.
TEST(WksNextc, UnsortedCellIsShownAgainAfterRewind) {
  Capture cap;
  Worksheet w(Sheet().bof().integer(0, 0, 1).integer(2, 0, 1).integer(1, 0, 1).integer(3, 0, 1).eof());
  ASSERT_TRUE(w.isOpen);
  // Runs until -1 and not until the first nonzero result, because 36 still leaves the cursor on a
  // cell from which it can go on.
  while (WKSNEXTC(&w.wks) != -1) {
  }
  EXPECT_EQ(cap.events, Events{BOX36});
  ASSERT_TRUE(wksRewind(&w.wks, 0, 0));
  EXPECT_EQ(at(w), cell(13, 0, 0));
  // On the way from (0,0) to (3,0) the seek meets (1,0) after (2,0), so the box appears a second
  // time, yet the target is found.
  EXPECT_EQ(wksSeekCell(&w.wks, 3, 0), WKS_FOUND);
  EXPECT_EQ(cap.events, (Events{BOX36, BOX36}));
  ASSERT_TRUE(wksRewind(&w.wks, 0, 0));
  EXPECT_EQ(WKSNEXTC(&w.wks), 0);
  EXPECT_EQ(WKSNEXTC(&w.wks), 36);
  EXPECT_EQ(cap.events, (Events{BOX36, BOX36, BOX36}));
}

// ---- the rewind decision ---------------------------------------------------------------------

TEST(WksRewind, RightAfterOpening) {
  Capture cap;
  Worksheet w(Sheet().bof().range("x", 0, 0, 0, 0).label(2, 0, "'a").eof());
  ASSERT_TRUE(w.isOpen);
  // (1, 0) lies after the last cell passed, (0, 0): nothing is read.
  EXPECT_TRUE(wksRewind(&w.wks, 1, 0));
  EXPECT_EQ(at(w), "BOF");
  // (0, 0) is the last cell passed: back to the first cell.
  EXPECT_TRUE(wksRewind(&w.wks, 0, 0));
  EXPECT_EQ(at(w), cell(15, 2, 0));
  EXPECT_EQ(last(w), "0,0");
  EXPECT_TRUE(cap.events.empty());
}

// The cursor stands on (3,7); the last cell passed is (1,7).
TEST(WksRewind, AtOrBeforeTheLastCellPassed) {
  struct Case {
    int16_t col, row;
    bool rewinds;
    int16_t seek;    // wksSeekCell afterwards
    std::string at;  // where the seek stops
  };
  // The test is against the last cell passed, (1,7), not the current one. (2,7) lies between the
  // two, so no rewind is needed and the seek can already tell that it is missing. (9,6) does
  // rewind, because its row is smaller whatever its column.
  const Case cases[] = {
      {2, 7, false, WKS_MISSING, cell(13, 3, 7)},
      {3, 7, false, WKS_FOUND, cell(13, 3, 7)},
      {4, 7, false, WKS_MISSING, cell(13, 5, 7)},
      {0, 8, false, WKS_END, "EOF"},
      {1, 7, true, WKS_FOUND, cell(13, 1, 7)},
      {0, 7, true, WKS_MISSING, cell(13, 1, 7)},
      {9, 6, true, WKS_MISSING, cell(13, 1, 7)},
      {0, 0, true, WKS_FOUND, cell(13, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    Capture cap;
    Worksheet w(Sheet().bof().integer(0, 0, 0).integer(1, 7, 0).integer(3, 7, 0).integer(5, 7, 0).eof());
    ASSERT_TRUE(w.isOpen);
    // Three moves reach (0,0), (1,7) and (3,7), so the last cell passed is one behind the cursor.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(WKSNEXTC(&w.wks), 0);
    ASSERT_EQ(at(w), cell(13, 3, 7));
    ASSERT_EQ(last(w), "1,7");
    EXPECT_TRUE(wksRewind(&w.wks, c.col, c.row));
    // A rewind stops on the first cell of the sheet, not on the position asked for. The seek that
    // follows does the rest.
    EXPECT_EQ(at(w), c.rewinds ? cell(13, 0, 0) : cell(13, 3, 7));
    EXPECT_EQ(last(w), c.rewinds ? "0,0" : "1,7");
    EXPECT_EQ(wksSeekCell(&w.wks, c.col, c.row), c.seek);
    EXPECT_EQ(at(w), c.at);
    EXPECT_TRUE(cap.events.empty());
  }
}

TEST(WksRewind, Failures) {
  struct Case {
    const char *name;
    Sheet sheet;
    int16_t error;
    Events events;
  };
  // Without a cell to stand on, the rewind fails with error 0 and no box, so only error tells an
  // empty sheet from a failed read. An unsorted first cell also makes it fail, whereas a seek goes
  // on past such a cell.
  const std::vector<Case> cases = {
      {"no cell at all", Sheet().bof().range("Database", 0, 0, 1, 1).record(OTHER, {1}).eof(), 0, {}},
      {"only BOF and EOF", Sheet().bof().eof(), 0, {}},
      {"first cell cut short", Sheet().bof().recordWithLength(WKS_NUMBER, 13, {0xFF, 0, 0}), 27, {BOX27}},
      {"first cell before (0,0)", Sheet().bof().integer(0, -1, 1).eof(), 36, {BOX36}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.sheet);
    ASSERT_TRUE(w.isOpen);
    w.wks.error = 99;
    EXPECT_FALSE(wksRewind(&w.wks, 0, 0));
    EXPECT_EQ(w.wks.error, c.error);
    EXPECT_EQ(cap.events, c.events);
  }
}

TEST(WksRewind, SeekFailureChangesNothing) {
  Capture cap;
  Worksheet w(Sheet().bof().integer(0, 0, 0).integer(1, 7, 0).integer(3, 7, 0).integer(5, 7, 0).eof());
  ASSERT_TRUE(w.isOpen);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(WKSNEXTC(&w.wks), 0);
  // Armed just before the rewind and cleared right after it, so that only the rewind meets the
  // fault.
  platformInjectFault(FAULT_SEEK, 1);
  EXPECT_FALSE(wksRewind(&w.wks, 1, 7));
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(w.wks.error, 35);
  EXPECT_EQ(cap.events, Events{BOX35});
  EXPECT_EQ(at(w), cell(13, 3, 7));
  EXPECT_EQ(last(w), "1,7");
  // The read-ahead count must survive as well, since the next call continues from the old file
  // position.
  EXPECT_EQ(w.wks.ahead, 4);
  EXPECT_EQ(WKSNEXTC(&w.wks), 0); // reading goes on where it stood
  EXPECT_EQ(at(w), cell(13, 5, 7));
}

// ---- seeking ---------------------------------------------------------------------------------

Sheet seekSheet() {
  return Sheet()
      .bof()
      .range("Database", 0, 0, 3, 5)
      .integer(0, 0, 1)
      .integer(2, 0, 1)
      .record(OTHER, {})
      .formula(1, 1, 0.0, {3})
      .string(1, 1, "s")
      .label(3, 5, "'a")
      .eof();
}

TEST(WksSeekCell, FromTheBeginningOfFile) {
  struct Case {
    int16_t col, row;
    int16_t outcome;
    std::string at;
  };
  // A missing cell leaves the cursor on the first cell after it: (3,0) passes (2,0) and stops at
  // (1,1). Where two records share a position, the seek stops on the first, the FORMULA. Only a
  // target beyond (3,5) gives WKS_END.
  const Case cases[] = {
      {0, 0, WKS_FOUND, cell(13, 0, 0)},   {2, 0, WKS_FOUND, cell(13, 2, 0)},
      {1, 0, WKS_MISSING, cell(13, 2, 0)}, {-1, 0, WKS_MISSING, cell(13, 0, 0)},
      {0, -1, WKS_MISSING, cell(13, 0, 0)}, {3, 0, WKS_MISSING, cell(16, 1, 1)},
      {1, 1, WKS_FOUND, cell(16, 1, 1)},   {2, 1, WKS_MISSING, cell(15, 3, 5)},
      {3, 5, WKS_FOUND, cell(15, 3, 5)},   {4, 5, WKS_END, "EOF"},
      {0, 6, WKS_END, "EOF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
    Capture cap;
    Worksheet w(seekSheet());
    ASSERT_TRUE(w.isOpen);
    EXPECT_EQ(wksSeekCell(&w.wks, c.col, c.row), c.outcome);
    EXPECT_EQ(at(w), c.at);
    EXPECT_TRUE(cap.events.empty());
  }
}

TEST(WksSeekCell, ForwardThroughTheSheet) {
  Capture cap;
  Worksheet w(seekSheet());
  ASSERT_TRUE(w.isOpen);
  EXPECT_EQ(wksSeekCell(&w.wks, 0, 0), WKS_FOUND);
  EXPECT_EQ(wksSeekCell(&w.wks, 0, 0), WKS_FOUND); // stays
  EXPECT_EQ(wksSeekCell(&w.wks, 1, 1), WKS_FOUND);
  EXPECT_EQ(last(w), "2,0");
  // From the FORMULA's STRING record, as the formatted reader leaves it.
  ASSERT_EQ(WKSNEXTC(&w.wks), 0);
  ASSERT_EQ(at(w), cell(51, 1, 1));
  // The miss leaves the cursor on (3,5), so the next seek finds that cell without going back.
  EXPECT_EQ(wksSeekCell(&w.wks, 2, 4), WKS_MISSING);
  EXPECT_EQ(at(w), cell(15, 3, 5));
  EXPECT_EQ(wksSeekCell(&w.wks, 3, 5), WKS_FOUND);
  EXPECT_EQ(wksSeekCell(&w.wks, 0, 9), WKS_END);
  EXPECT_EQ(wksSeekCell(&w.wks, 0, 9), WKS_END);
  EXPECT_EQ(at(w), "EOF");
  EXPECT_TRUE(cap.events.empty());
}

TEST(WksSeekCell, GoesOnPastAnUnsortedCell) {
  Capture cap;
  Worksheet w(Sheet().bof().integer(0, 0, 1).integer(5, 5, 1).integer(1, 1, 1).integer(6, 6, 1).eof());
  ASSERT_TRUE(w.isOpen);
  EXPECT_EQ(wksSeekCell(&w.wks, 6, 6), WKS_FOUND);
  // The 36 met at (1,1) does not remain, because the move on to (6,6) sets error to 0 again.
  EXPECT_EQ(w.wks.error, 0);
  EXPECT_EQ(cap.events, Events{BOX36});
}

TEST(WksSeekCell, StopsOnAReadError) {
  Capture cap;
  Worksheet w(Sheet().bof().integer(0, 0, 1).recordWithLength(WKS_INTEGER, 7, {0xFF, 1}));
  ASSERT_TRUE(w.isOpen);
  // A read error comes back as the outcome itself, so callers must expect 27 besides the found,
  // missing and end values.
  EXPECT_EQ(wksSeekCell(&w.wks, 5, 5), 27);
  EXPECT_EQ(w.wks.error, 27);
  EXPECT_EQ(cap.events, Events{BOX27});
}

TEST(WksSeekCell, SheetWithoutCellsEndsAtOnce) {
  Capture cap;
  Worksheet w(Sheet().bof().range("Database", 0, 0, 1, 1).record(OTHER, {1, 2}).eof());
  ASSERT_TRUE(w.isOpen);
  // The last position starts as (0,0) in the zero-filled handle, but that must not pass for a cell
  // found there.
  EXPECT_EQ(wksSeekCell(&w.wks, 0, 0), WKS_END);
  EXPECT_EQ(at(w), "EOF");
  EXPECT_TRUE(cap.events.empty());
}

} // namespace
