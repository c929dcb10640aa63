// test_reader.cpp - the record reader: opening and validating a worksheet, record framing with
// the one-header look-ahead, the position of the last cell passed, the range
// name search and closing. Every case runs on a zero-filled handle of its own.
#include <gtest/gtest.h>

#include <cstring>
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

constexpr uint16_t OTHER = 0x99; // a record type that the reader passes over

// Builds the event that a message box is expected to leave in Capture, so that expected and
// recorded events can be compared as plain strings.
std::string box(int code, const char *text) { return "box:" + wksBox(code, text); }
const std::string BOX25 = box(25, "WKSCLOSE: Error closing file");
const std::string BOX27 = box(27, "WKSNEXTR: Read Error");
const std::string BOX28 = box(28, "WKSRANG: lseek Error");
const std::string BOX37 = box(37, "WKSOPEN: Both worksheet names are empty");
const std::string BOX38 = box(38, "WKSOPEN: Error opening file");
const std::string BOX39 = box(39, "WKSOPEN: Not WKS or WK1 file");

// Combines the bytes one by one, low byte first, so the result depends neither on the host's byte
// order nor on alignment. pNext can be an odd address, for example behind a 7-byte body. The bytes
// 06 04 give 0x0406.
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A worksheet file with a zero-filled handle record; closes what it opened.
struct Worksheet {
  wkb::TempFile file;
  WKSFILE wks{};
  // Tells the destructor whether a close is still due. A test that calls WKSCLOSE itself must
  // clear it, or the handle would be closed a second time.
  bool isOpen = false;

  explicit Worksheet(const Bytes &bytes) : file(bytes) {}
  explicit Worksheet(const Sheet &sheet) : file(sheet.bytes) {}
  // The body of a destructor runs before the members are destroyed, so the worksheet is closed
  // while its TempFile still exists.
  ~Worksheet() {
    if (isOpen) (void)WKSCLOSE(&wks);
  }
  WKSFILE *open() {
    WKSFILE *p = WKSOPEN(&wks, file.path());
    isOpen = p != nullptr;
    return p;
  }
  // Back to the start of the file, as the rewinding callers do it.
  void rewind() {
    // A failed assertion returns from rewind alone; the calling test carries on.
    ASSERT_GE(win::_llseek(wks.hFile, 0, win::SEEK_FROM_START), 0);
    wks.lastCol = 0;
    wks.lastRow = 0;
    // Zero says that no header is waiting in the buffer, so the next WKSNEXTR reads one from the
    // file. With the old value, the header read ahead before the seek would be taken for the
    // record at the start of the file.
    wks.ahead = 0;
  }
};

Bytes filled(size_t n, uint8_t first, uint8_t second) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = i % 2 ? second : first;
  return b;
}

// ---- opening ---------------------------------------------------------------------------

TEST(WksOpen, AcceptsWksAndWk1BeginningOfFile) {
  for (uint16_t version : {WKS_VERSION_WKS, WKS_VERSION_WK1}) {
    SCOPED_TRACE(version);
    Capture cap;
    Worksheet w(Sheet().bof(version).integer(0, 0, 1).eof());
    int before = platformOpenFileCount();
    ASSERT_EQ(w.open(), &w.wks);
    EXPECT_EQ(platformOpenFileCount(), before + 1);
    EXPECT_EQ(w.wks.recType, WKS_BOF);
    EXPECT_EQ(w.wks.recLen, 2);
    EXPECT_EQ(le16(w.wks.body), version);
    EXPECT_EQ(w.wks.mode, 'r');
    EXPECT_EQ(w.wks.error, 0);
    // Opening reads the 2-byte body of the BOF record together with the 4-byte header of the next
    // record. That header stays in the buffer right behind the body, at body + 2, until WKSNEXTR
    // uses it.
    EXPECT_EQ(w.wks.ahead, 4);
    EXPECT_EQ(w.wks.pNext, w.wks.body + 2);
    EXPECT_EQ(le16(w.wks.pNext), WKS_INTEGER);
    EXPECT_EQ(w.wks.lastCol, 0);
    EXPECT_EQ(w.wks.lastRow, 0);
    EXPECT_TRUE(cap.events.empty());
  }
}

struct Refusal {
  const char *name;
  Bytes bytes;
  // The value expected in the handle's error field. It is 0 for a file that starts with EOF: the
  // open still returns null, but without an error code or a message box.
  int16_t error;
  Events events;
};

TEST(WksOpen, RefusesWhatIsNoWorksheetAndClosesTheFile) {
  // Without these extra bytes the short files would fail with 27 for a short read, before their
  // type, length or version could be judged and refused with 39.
  const Bytes tail = Sheet().integer(0, 0, 1).eof().bytes; // enough for the first read
  auto with = [&](Sheet s) { return s.raw(tail).bytes; };
  // Three outcomes are covered. Wrong contents of the first record give 39, too few bytes give 27,
  // and an EOF record in first place gives a silent null. The two BOF files of 6 and 7 bytes show
  // that a valid BOF is not enough: the type of the following record must be there too.
  const std::vector<Refusal> cases = {
      {"version 0x0405", with(Sheet().bof(0x0405)), 39, {BOX39}},
      {"version 0x0000", with(Sheet().bof(0x0000)), 39, {BOX39}},
      {"version bytes swapped", with(Sheet().bof(0x0604)), 39, {BOX39}},
      {"BOF body of 4 bytes", with(Sheet().record(0, {0x06, 0x04, 0, 0})), 39, {BOX39}},
      {"BOF body of 0 bytes", with(Sheet().record(0, {})), 39, {BOX39}},
      {"first record a cell", with(Sheet().record(WKS_INTEGER, {0x06, 0x04})), 39, {BOX39}},
      {"empty file", {}, 27, {BOX27}},
      {"three bytes", {0, 0, 2}, 27, {BOX27}},
      {"BOF alone, 6 bytes", Sheet().bof().bytes, 27, {BOX27}},
      {"BOF and one byte of the next type", Sheet().bof().raw({1}).bytes, 27, {BOX27}},
      {"EOF first", Sheet().eof().bof().eof().bytes, 0, {}},
      {"EOF alone", Sheet().eof().bytes, 0, {}},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.bytes);
    int before = platformOpenFileCount();
    EXPECT_EQ(w.open(), nullptr);
    EXPECT_EQ(w.wks.error, c.error);
    EXPECT_EQ(cap.events, c.events);
    // The file was opened in order to be examined, so each refusal must also have closed it.
    EXPECT_EQ(platformOpenFileCount(), before);
  }
}

TEST(WksOpen, EightByteFileOfBofAndEofTypeOpensAndEndsAtOnce) {
  Capture cap;
  Worksheet w(Sheet().bof().raw({1, 0}).bytes);
  // Eight bytes are the 4-byte header, the 2-byte version and the 2-byte type of the next record.
  // Its length is missing, which is tolerated because an EOF type ends the reading by itself.
  ASSERT_EQ(wkb::readFile(w.file.path()).size(), 8u);
  ASSERT_EQ(w.open(), &w.wks);
  EXPECT_EQ(w.wks.recType, WKS_BOF);
  EXPECT_EQ(WKSNEXTR(&w.wks), -1);
  EXPECT_EQ(w.wks.recType, WKS_EOF);
  EXPECT_EQ(w.wks.error, 0);
  EXPECT_TRUE(cap.events.empty());
}

TEST(WksOpen, EmptyNameTouchesNothingButError) {
  Capture cap;
  WKSFILE wks;
  // The filler reveals a write to a field that should stay untouched. A zeroed handle would hide a
  // field that is reset to 0.
  std::memset(&wks, 0x5A, sizeof wks);
  WKSFILE expected;
  // A byte copy takes the padding along as well, which the later memcmp also compares. After this,
  // error is the one field where the two may differ.
  std::memcpy(&expected, &wks, sizeof wks);
  expected.error = 37;
  int before = platformOpenFileCount();
  EXPECT_EQ(WKSOPEN(&wks, ""), nullptr);
  EXPECT_EQ(wks.error, 37);
  EXPECT_EQ(std::memcmp(&wks, &expected, sizeof wks), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  EXPECT_EQ(cap.events, Events{BOX37});
}

TEST(WksOpen, FileThatCannotBeOpenedLeavesMinusOneInHandle) {
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-worksheet.wk1";
  // The second path names a directory, which must be refused in the same way as a missing file.
  for (const std::string &path : {missing, std::string(QZNV_SOURCE_DIR)}) {
    SCOPED_TRACE(path);
    Capture cap;
    WKSFILE wks{};
    int before = platformOpenFileCount();
    EXPECT_EQ(WKSOPEN(&wks, path.c_str()), nullptr);
    // The handle started out zeroed, so the -1 must have been stored by the failed open.
    EXPECT_EQ(wks.hFile, -1);
    EXPECT_EQ(wks.error, 38);
    EXPECT_EQ(platformOpenFileCount(), before);
    EXPECT_EQ(cap.events, Events{BOX38});
  }
}

// ---- framing -----------------------------------------------------------------------------

constexpr uint16_t ANY = 0xFFFF; // a length that the case does not fix

struct Step {
  // What WKSNEXTR returns: 0 for a record, -1 at the EOF record and 27 for a failed read.
  int16_t result;
  uint16_t recType;
  uint16_t recLen;
};

struct Framing {
  const char *name;
  Bytes bytes;
  std::vector<Step> steps; // WKSNEXTR after a good open
  Events events;
};

TEST(WksNextr, Framing) {
  // A record whose body leaves the two bytes 01 00 at body offset 6, where
  // the next, truncated record's header would stand.
  Bytes staleOne = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x01, 0x00, 0xAA, 0xAA};
  // A body may have up to 2063 bytes; 2064 fails. An EOF record is exempt, because its type ends
  // the reading before its length matters. The last two cases reuse the buffer: the 6-byte body
  // ends where the earlier record left 01 00, so the reader must go by the number of bytes that
  // arrived, or it would see an EOF type there and return -1 in place of 27.
  const std::vector<Framing> cases = {
      {"body of length 0",
       Sheet().bof().record(OTHER, {}).integer(1, 2, 7).eof().bytes,
       {{0, OTHER, 0}, {0, WKS_INTEGER, 7}, {-1, WKS_EOF, 0}},
       {}},
      {"body of 2063 bytes",
       Sheet().bof().record(OTHER, Bytes(2063, 0x11)).integer(1, 2, 7).eof().bytes,
       {{0, OTHER, 2063}, {0, WKS_INTEGER, 7}, {-1, WKS_EOF, 0}},
       {}},
      {"body of 2064 bytes",
       Sheet().bof().record(OTHER, Bytes(2064, 0x11)).integer(1, 2, 7).eof().bytes,
       {{27, OTHER, 2064}},
       {BOX27}},
      {"EOF record with a body of 2064 bytes",
       Sheet().bof().record(WKS_EOF, Bytes(2064, 0x11)).bytes,
       {{-1, WKS_EOF, 2064}},
       {}},
      {"file ends right behind the EOF header",
       Sheet().bof().integer(1, 2, 7).eof().bytes,
       {{0, WKS_INTEGER, 7}, {-1, WKS_EOF, 0}},
       {}},
      {"file ends after the EOF header's type",
       Sheet().bof().integer(1, 2, 7).raw({1, 0}).bytes,
       {{0, WKS_INTEGER, 7}, {-1, WKS_EOF, ANY}},
       {}},
      {"file ends one byte into the EOF header's length",
       Sheet().bof().integer(1, 2, 7).raw({1, 0, 0}).bytes,
       {{0, WKS_INTEGER, 7}, {-1, WKS_EOF, ANY}},
       {}},
      {"file ends inside the EOF header's type",
       Sheet().bof().integer(1, 2, 7).raw({1}).bytes,
       {{27, WKS_INTEGER, 7}},
       {BOX27}},
      {"file ends inside a body",
       Sheet().bof().recordWithLength(WKS_INTEGER, 7, {0xFF, 1, 0, 2}).bytes,
       {{27, WKS_INTEGER, 7}},
       {BOX27}},
      {"file ends inside a body where an earlier record left 01 00",
       Sheet().bof().record(OTHER, staleOne).recordWithLength(OTHER, 6, {0xBB, 0xBB, 0xBB}).bytes,
       {{0, OTHER, 10}, {27, OTHER, 6}},
       {BOX27}},
      {"file ends behind a body where an earlier record left 01 00",
       Sheet().bof().record(OTHER, staleOne).recordWithLength(OTHER, 6, Bytes(6, 0xBB)).bytes,
       {{0, OTHER, 10}, {27, OTHER, 6}},
       {BOX27}},
  };
  for (const Framing &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.bytes);
    ASSERT_EQ(w.open(), &w.wks);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step &s = c.steps[i];
      w.wks.error = 99; // every outcome sets it
      EXPECT_EQ(WKSNEXTR(&w.wks), s.result);
      // Reaching the EOF record is no error, so the field is 0 after -1 just as after 0.
      EXPECT_EQ(w.wks.error, s.result == 27 ? 27 : 0);
      EXPECT_EQ(w.wks.recType, s.recType);
      if (s.recLen != ANY) {
        EXPECT_EQ(w.wks.recLen, s.recLen);
      }
      if (s.result == 0) {
        // After a good call the header of the next record is already in the buffer, directly
        // behind the current body. This is why a record whose own body is complete still fails
        // with 27 when the type behind it is cut off.
        EXPECT_EQ(w.wks.ahead, 4);
        EXPECT_EQ(w.wks.pNext, w.wks.body + w.wks.recLen);
        if (i + 1 < c.steps.size()) {
          // The type of the following record can be seen here before the call that makes it
          // current.
          EXPECT_EQ(le16(w.wks.pNext), c.steps[i + 1].recType);
        }
      }
    }
    EXPECT_EQ(cap.events, c.events);
  }
}

TEST(WksNextr, RecordAfterEmptyBodyIsReadFromItsOwnHeader) {
  // With an empty body, pNext equals body, so the waiting header lies exactly where the next body
  // will be stored. Type and length have to be taken from it before that read overwrites them. The
  // values also catch swapped bytes and lost signs: 258 is 0x0102, and the other two are negative.
  Worksheet w(Sheet().bof().record(OTHER, {}).integer(-3, 258, -7).eof());
  ASSERT_EQ(w.open(), &w.wks);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  ASSERT_EQ(w.wks.recType, WKS_INTEGER);
  // In an integer record the column is at body offset 1, the row at 3 and the value at 5, each 16
  // bits and signed.
  EXPECT_EQ(wksI16(&w.wks, 1), -3);
  EXPECT_EQ(wksI16(&w.wks, 3), 258);
  EXPECT_EQ(wksI16(&w.wks, 5), -7);
}

TEST(WksNextr, LongestBodyIsReadWhole) {
  Bytes body(2063);
  // Neighbouring bytes differ and the pattern repeats only after 256 steps, so a body stored a few
  // bytes off would not compare equal.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + 3);
  Worksheet w(Sheet().bof().record(OTHER, body).integer(4, 5, 9).eof());
  ASSERT_EQ(w.open(), &w.wks);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  ASSERT_EQ(w.wks.recLen, 2063);
  EXPECT_EQ(std::memcmp(w.wks.body, body.data(), body.size()), 0);
  // The header behind the longest body ends at offset 2063 + 4 = 2067, so the buffer must have
  // room for that many bytes. The 7 is the body length of the integer record, low byte first.
  const uint8_t nextHeader[] = {WKS_INTEGER, 0, 7, 0};
  EXPECT_EQ(std::memcmp(w.wks.body + 2063, nextHeader, 4), 0);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  EXPECT_EQ(w.wks.recType, WKS_INTEGER);
  EXPECT_EQ(wksI16(&w.wks, 1), 4);
  EXPECT_EQ(wksI16(&w.wks, 3), 5);
  EXPECT_EQ(wksI16(&w.wks, 5), 9);
}

// The body of the long record repeats 01 00, so that four bytes of it taken
// for a header read as an EOF header or as a header of 256 bytes, and
// plenty of records follow it, so that a read from such a header would not
// come short. Only a rewind makes the handle read again; the handle never
// reads outside its buffer.
TEST(WksNextr, TooLongRecordFailsAgainUntilRewind) {
  // The first length is one more than the limit, the last is the largest that the 16-bit length
  // field can hold.
  for (size_t len : {2064, 5000, 65535}) {
    SCOPED_TRACE(len);
    Capture cap;
    Sheet s;
    s.bof().record(OTHER, filled(len, 0x01, 0x00));
    for (int i = 0; i < 40; ++i) s.record(OTHER, Bytes(1000, 0x22));
    Worksheet w(s.integer(1, 1, 1).eof());
    ASSERT_EQ(w.open(), &w.wks);
    // The failure must repeat with its message box and must not skip ahead to one of the good
    // records behind the long one.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(WKSNEXTR(&w.wks), 27);
      EXPECT_EQ(w.wks.error, 27);
    }
    EXPECT_EQ(cap.events, (Events{BOX27, BOX27, BOX27}));
    cap.clear();
    w.rewind();
    // Opening normally consumes the BOF record. After a rewind it comes back through WKSNEXTR as
    // an ordinary record, so a caller that rewinds has to expect it first.
    ASSERT_EQ(WKSNEXTR(&w.wks), 0);
    EXPECT_EQ(w.wks.recType, WKS_BOF);
    EXPECT_EQ(w.wks.recLen, 2);
    EXPECT_EQ(le16(w.wks.body), WKS_VERSION_WK1);
    EXPECT_EQ(le16(w.wks.pNext), OTHER);
    // The long record is still in the file, so the second pass stops at the same place.
    EXPECT_EQ(WKSNEXTR(&w.wks), 27);
    EXPECT_EQ(cap.events, Events{BOX27});
  }
}

// ---- the last cell passed ----------------------------------------------------------------

TEST(WksNextr, RemembersTheLastCellMovedPast) {
  // The remembered cell lags one record behind: it is stored when the reader moves off a cell, not
  // when it arrives. Records that are no cells leave it alone. Thus the integer at 2,3 shows up
  // once OTHER is current, and remains while the number at 5,3 is current.
  Sheet s;
  s.bof()
      .range("Database", 0, 0, 9, 9)
      .integer(2, 3, 1)
      .record(OTHER, {1, 2, 3, 4, 5, 6})
      .number(5, 3, 2.0)
      .formula(7, 3, 0.0, {3})
      .string(7, 3, "x")
      .label(-3, 258, "'y")
      .range("Other", 1, 1, 1, 1)
      .eof();
  struct Expect {
    int16_t result;
    uint16_t recType;
    int16_t lastCol, lastRow;
  };
  // The last two rows show that a label counts as a cell too and that its column of -3 keeps its
  // sign, and that neither the range record nor the EOF clears the position.
  const Expect steps[] = {
      {0, WKS_RANGE, 0, 0},   {0, WKS_INTEGER, 0, 0}, {0, OTHER, 2, 3},
      {0, WKS_NUMBER, 2, 3},  {0, WKS_FORMULA, 5, 3}, {0, WKS_STRING, 7, 3},
      {0, WKS_LABEL, 7, 3},   {0, WKS_RANGE, -3, 258}, {-1, WKS_EOF, -3, 258},
  };
  Capture cap;
  Worksheet w(s);
  ASSERT_EQ(w.open(), &w.wks);
  EXPECT_EQ(w.wks.lastCol, 0);
  EXPECT_EQ(w.wks.lastRow, 0);
  for (const Expect &e : steps) {
    SCOPED_TRACE(e.recType);
    ASSERT_EQ(WKSNEXTR(&w.wks), e.result);
    EXPECT_EQ(w.wks.recType, e.recType);
    EXPECT_EQ(w.wks.lastCol, e.lastCol);
    EXPECT_EQ(w.wks.lastRow, e.lastRow);
  }
  EXPECT_TRUE(cap.events.empty());
}

TEST(WksOpen, ReusedHandleStartsWithNoCellPassed) {
  Worksheet first(Sheet().bof().integer(4, 6, 1).integer(5, 6, 1).eof());
  ASSERT_EQ(first.open(), &first.wks);
  ASSERT_EQ(WKSNEXTR(&first.wks), 0);
  ASSERT_EQ(WKSNEXTR(&first.wks), 0);
  // Two calls make the cell in column 5 current, so the one passed is column 4. This puts a
  // nonzero position into the handle before it is reused.
  ASSERT_EQ(first.wks.lastCol, 4);
  ASSERT_EQ(WKSCLOSE(&first.wks), 0);
  // Cleared here because the test closed the handle itself, and set again after the second open so
  // that the destructor closes the new file.
  first.isOpen = false;

  wkb::TempFile second(Sheet().bof(WKS_VERSION_WKS).integer(0, 0, 1).eof().bytes);
  ASSERT_EQ(WKSOPEN(&first.wks, second.path()), &first.wks);
  first.isOpen = true;
  EXPECT_EQ(first.wks.lastCol, 0);
  EXPECT_EQ(first.wks.lastRow, 0);
  EXPECT_EQ(first.wks.recType, WKS_BOF);
  EXPECT_EQ(le16(first.wks.body), WKS_VERSION_WKS);
  EXPECT_EQ(first.wks.pNext, first.wks.body + 2);
}

// ---- range names -------------------------------------------------------------------------

struct Bounds {
  // The four odd defaults differ from one another and from the ranges in the tests, so both an
  // unwanted write and a mixed-up pair of arguments can be seen.
  int16_t c1 = 111, r1 = 222, c2 = 333, r2 = 444; // untouched unless found
  bool operator==(const Bounds &) const = default;
};

// Passes the fields in the order start column, start row, end column, end row and hands back the
// result of the search: 0 when found, -1 when not, 27 or 28 for an error.
int16_t findRange(WKSFILE *wks, const char *name, Bounds &b) {
  return WKSRANG(wks, name, &b.c1, &b.r1, &b.c2, &b.r2);
}

struct RangeCase {
  const char *name;
  Sheet sheet;
  const char *wanted;
  int16_t result;
  Bounds bounds;
  uint16_t current; // the record current afterwards
};

TEST(WksRang, SearchRules) {
  const Bounds untouched;
  // The search covers the records before the first cell, or up to EOF when there is none. In the
  // case of the last match, 1,1,1,1 is stored first and then replaced by 2,3,4,-5 from the type 71
  // record. The final range lies behind the number cell and is not reached, and "Data" and
  // "Databases" fail because whole names are compared.
  const std::vector<RangeCase> cases = {
      {"same case", Sheet().bof().range("Database", 1, 2, 3, 4).integer(1, 2, 0).eof(),
       "Database", 0, {1, 2, 3, 4}, WKS_INTEGER},
      {"other case", Sheet().bof().range("dATAbASE", 1, 2, 3, 4).integer(1, 2, 0).eof(),
       "Database", 0, {1, 2, 3, 4}, WKS_INTEGER},
      {"type 71", Sheet().bof().range("DATABASE", 5, 6, 7, 8, WKS_RANGE2).label(5, 6, "'a").eof(),
       "Database", 0, {5, 6, 7, 8}, WKS_LABEL},
      {"last match wins",
       Sheet()
           .bof()
           .range("Database", 1, 1, 1, 1)
           .range("Data", 9, 9, 9, 9)
           .range("Databases", 8, 8, 8, 8)
           .record(OTHER, {0, 0})
           .range("database", 2, 3, 4, -5, WKS_RANGE2)
           .range("Other", 7, 7, 7, 7)
           .number(0, 0, 1.0)
           .range("Database", 6, 6, 6, 6)
           .eof(),
       "Database", 0, {2, 3, 4, -5}, WKS_NUMBER},
      {"only after the first cell",
       Sheet().bof().formula(0, 0, 1.0, {3}).range("Database", 1, 2, 3, 4).eof(), "Database", -1,
       untouched, WKS_FORMULA},
      {"only after a STRING cell",
       Sheet().bof().string(0, 0, "s").range("Database", 1, 2, 3, 4).eof(), "Database", -1,
       untouched, WKS_STRING},
      {"whole names compared", Sheet().bof().range("Databas", 1, 2, 3, 4).range("Database1", 1, 2, 3, 4).eof(),
       "Database", -1, untouched, WKS_EOF},
      {"no cell at all", Sheet().bof().record(OTHER, {}).range("Database", 0, 1, 2, 3).eof(),
       "Database", 0, {0, 1, 2, 3}, WKS_EOF},
      // The name field holds 16 characters and no NUL; the start column that
      // follows it is 0x4141, "AA", which is not part of the name.
      {"name filling its field", Sheet().bof().range("ABCDEFGHIJKLMNOP", 0x4141, 0, 0, 0).eof(),
       "abcdefghijklmnop", 0, {0x4141, 0, 0, 0}, WKS_EOF},
  };
  for (const RangeCase &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.sheet);
    ASSERT_EQ(w.open(), &w.wks);
    Bounds b;
    // A search without a match is not an error: it returns -1 but must still reset this field to
    // 0.
    w.wks.error = 99;
    EXPECT_EQ(findRange(&w.wks, c.wanted, b), c.result);
    EXPECT_EQ(b, c.bounds);
    EXPECT_EQ(w.wks.error, 0);
    EXPECT_EQ(w.wks.recType, c.current);
    // The first cell is current but has not been passed, so the remembered position stays at zero.
    EXPECT_EQ(w.wks.lastCol, 0);
    EXPECT_EQ(w.wks.lastRow, 0);
    EXPECT_TRUE(cap.events.empty());
  }
}

TEST(WksRang, RewindsFromAnywhereAndLeavesTheFirstCellCurrent) {
  Capture cap;
  Worksheet w(Sheet().bof().range("Database", 1, 2, 3, 4).integer(6, 2, 1).integer(7, 2, 1).eof());
  ASSERT_EQ(w.open(), &w.wks);
  // Runs the handle to EOF, so the search has to come back from the end of the file and clear the
  // remembered cell 7,2.
  while (WKSNEXTR(&w.wks) == 0) {
  }
  ASSERT_EQ(w.wks.recType, WKS_EOF);
  ASSERT_EQ(w.wks.lastCol, 7);
  Bounds b;
  EXPECT_EQ(findRange(&w.wks, "database", b), 0);
  EXPECT_EQ(b, (Bounds{1, 2, 3, 4}));
  EXPECT_EQ(w.wks.recType, WKS_INTEGER);
  EXPECT_EQ(wksI16(&w.wks, 1), 6);
  EXPECT_EQ(w.wks.lastCol, 0);
  EXPECT_EQ(w.wks.lastRow, 0);
  // Moving on from the cell that the search left current records it as passed, just as after a
  // normal open.
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  EXPECT_EQ(w.wks.lastCol, 6);
  EXPECT_EQ(w.wks.lastRow, 2);
  EXPECT_TRUE(cap.events.empty());
}

TEST(WksRang, SeekFailureReadsNothing) {
  Capture cap;
  Worksheet w(Sheet().bof().range("Database", 1, 2, 3, 4).integer(6, 2, 1).integer(7, 2, 1).eof());
  ASSERT_EQ(w.open(), &w.wks);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0);
  ASSERT_EQ(WKSNEXTR(&w.wks), 0); // on the second cell, the first passed
  // Keeps the state from before the search. The saved pNext still points into the buffer of w.wks,
  // not into this copy, so it can be compared directly with the live field.
  WKSFILE before;
  std::memcpy(&before, &w.wks, sizeof before);
  Bounds b;
  // The search begins with a seek to the start. When that fails, nothing may be read or reset, and
  // the handle must still be on the cell it was on.
  platformInjectFault(FAULT_SEEK, 1);
  EXPECT_EQ(findRange(&w.wks, "Database", b), 28);
  // A count of 0 disarms the fault, so it cannot reach later seeks if the search did not use it
  // up.
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(w.wks.error, 28);
  EXPECT_EQ(b, Bounds{});
  EXPECT_EQ(w.wks.recType, before.recType);
  EXPECT_EQ(w.wks.recLen, before.recLen);
  EXPECT_EQ(w.wks.ahead, before.ahead);
  EXPECT_EQ(w.wks.pNext, before.pNext);
  EXPECT_EQ(w.wks.lastCol, 6);
  EXPECT_EQ(w.wks.lastRow, 2);
  EXPECT_EQ(cap.events, Events{BOX28});
  // The position did not move either: reading on gives the EOF record.
  EXPECT_EQ(WKSNEXTR(&w.wks), -1);
}

TEST(WksRang, ReadFailureDuringTheSearch) {
  struct Case {
    const char *name;
    Sheet sheet;
    Bounds bounds;
  };
  // Each damaged record claims 30 bytes but supplies 3 or 1. Its header is complete, so the open
  // succeeds and the failure comes when the search reaches the body.
  const std::vector<Case> cases = {
      {"before any match", Sheet().bof().recordWithLength(OTHER, 30, {1, 2, 3}), Bounds{}},
      {"after a match", Sheet().bof().range("Database", 1, 2, 3, 4).recordWithLength(OTHER, 30, {1}),
       Bounds{1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Capture cap;
    Worksheet w(c.sheet);
    ASSERT_EQ(w.open(), &w.wks);
    Bounds b;
    EXPECT_EQ(findRange(&w.wks, "Database", b), 27);
    EXPECT_EQ(w.wks.error, 27);
    // Bounds are written as soon as a name matches, so a later read error leaves them filled in. A
    // caller must go by the result and not by whether the bounds changed.
    EXPECT_EQ(b, c.bounds);
    EXPECT_EQ(cap.events, Events{BOX27});
  }
}

// ---- closing -----------------------------------------------------------------------------

TEST(WksClose, ClosesTheFile) {
  Capture cap;
  Worksheet w(Sheet().bof().eof());
  int before = platformOpenFileCount();
  ASSERT_EQ(w.open(), &w.wks);
  // A value that no outcome uses, so the 0 after the close must have been stored by WKSCLOSE.
  w.wks.error = 99;
  EXPECT_EQ(WKSCLOSE(&w.wks), 0);
  w.isOpen = false;
  EXPECT_EQ(w.wks.error, 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  EXPECT_TRUE(cap.events.empty());
}

TEST(WksClose, RefusedCloseRaises25) {
  Capture cap;
  Worksheet w(Sheet().bof().eof());
  int before = platformOpenFileCount();
  ASSERT_EQ(w.open(), &w.wks);
  platformInjectFault(FAULT_CLOSE, 1);
  EXPECT_EQ(WKSCLOSE(&w.wks), 25);
  platformInjectFault(FAULT_CLOSE, 0);
  EXPECT_EQ(w.wks.error, 25);
  EXPECT_EQ(cap.events, Events{BOX25});
  EXPECT_EQ(platformOpenFileCount(), before + 1); // the system kept it open
  // The handle survives the refused close, so the same call can simply be repeated. The second one
  // succeeds, clears the 25 and releases the file.
  EXPECT_EQ(WKSCLOSE(&w.wks), 0);
  w.isOpen = false;
  EXPECT_EQ(w.wks.error, 0);
  EXPECT_EQ(platformOpenFileCount(), before);
}

} // namespace
