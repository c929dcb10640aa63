// test_damaged.cpp - damaged worksheets: one valid fixture, one thing broken per row, and the
// exact transcript of what the host receives (results, texts, message boxes
// and host reports, in order).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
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
using Transcript = std::vector<std::string>;

// ---- the fixture ------------------------------------------------------------------------
// A "Database" range over A1:B3: a row of field names and two records, one
// record per cell in row-major order. Kept as separate records so that a row
// can replace, drop or reorder one of them.
struct Record {
  Bytes bytes; // header and body
};

Bytes recordOf(const Sheet &s) { return s.bytes; }

std::vector<Record> baseRecords() {
  return {
      {recordOf(Sheet().bof())},                         // 0  BOF, 6 bytes
      {recordOf(Sheet().range("Database", 0, 0, 1, 2))}, // 1  range name, 28 bytes
      {recordOf(Sheet().label(0, 0, "'Name"))},          // 2  A1
      {recordOf(Sheet().label(1, 0, "'When"))},          // 3  B1
      {recordOf(Sheet().label(0, 1, "'Smith"))},         // 4  A2
      {recordOf(Sheet().number(1, 1, 3.25))},            // 5  B2, general format
      {recordOf(Sheet().label(0, 2, "'Jones"))},         // 6  A3
      {recordOf(Sheet().integer(1, 2, 42))},             // 7  B3, general format
      {recordOf(Sheet().eof())},                         // 8  EOF
  };
}

Bytes join(const std::vector<Record> &records) {
  Bytes out;
  for (const Record &r : records) out.insert(out.end(), r.bytes.begin(), r.bytes.end());
  return out;
}

// The six cells in row-major order and the texts that GETIMPORTSTRING gives
// for them when nothing is broken.
struct Cell {
  int16_t col, row;
  const char *text;
};
constexpr Cell CELLS[] = {{0, 0, "Name"},  {1, 0, "When"}, {0, 1, "Smith"},
                          {1, 1, "3.25"},  {0, 2, "Jones"}, {1, 2, "42."}};
constexpr int FIRST_CELL_RECORD = 2;

std::string box(int code) {
  const char *text = code == 27 ? "WKSNEXTR: Read Error" : code == 36 ? "WKSNEXTC: Lotus Worksheet Unsorted" : "?";
  return "box:" + wksBox(code, text);
}
const std::string BOX27 = box(27);
const std::string BOX36 = box(36);

// ---- sessions ---------------------------------------------------------------------------
// Appends what the capture saw since the last call (boxes and reports, the
// file name left out), then clears it.
void drain(Capture &cap, Transcript &t) {
  for (const std::string &e : cap.events) {
    if (e.rfind("report:", 0) == 0) t.push_back(e.substr(0, e.find(':', 7)));
    else t.push_back(e);
  }
  cap.clear();
}

std::string fieldText(int16_t field) {
  char buffer[64];
  std::memset(buffer, 'Z', sizeof buffer);
  int16_t r = GETIMPORTSTRING(field, buffer, sizeof buffer);
  return "string " + std::to_string(r) + " " + buffer;
}

// What a host does: open, the field list, records 1 and 2 with both fields
// read as text, close.
Transcript hostSession(const char *path) {
  Transcript t;
  Capture cap;
  importState.currentRow = -1; // as loaded: no record selected yet
  int16_t count = IMPORTOPEN(path, 0, 0);
  bool failed = !cap.reports.empty();
  drain(cap, t);
  t.push_back("open " + std::to_string(count));
  if (failed) {
    t.push_back("close " + std::to_string(IMPORTCLOSE()));
    return t;
  }
  uint16_t block = GETIMPORTFIELDS();
  drain(cap, t);
  std::string names = "fields";
  if (block) {
    auto *list = static_cast<FIELDLIST *>(GlobalLock(block));
    for (int k = 0; k < list->count; ++k) names += std::string(k ? "|" : " ") + list->entry[k].name;
    GlobalUnlock(block);
    GlobalFree(block);
  }
  t.push_back(names);
  for (int16_t n = 1; n <= 2; ++n) {
    int16_t r = SETIMPORTRECORD(n);
    drain(cap, t);
    t.push_back("record " + std::to_string(n) + " " + std::to_string(r));
    for (int16_t f = 0; f <= 1; ++f) {
      std::string s = fieldText(f);
      drain(cap, t);
      t.push_back(s);
    }
  }
  t.push_back("close " + std::to_string(IMPORTCLOSE()));
  drain(cap, t);
  return t;
}

// A sound import that leaves the range bounds at A1:B6 (5 records) and the
// selected row at row, so that a damaged import that follows starts from
// known values.
Bytes primer() {
  Sheet s;
  s.bof().range("Database", 0, 0, 1, 5);
  for (int16_t r = 0; r <= 5; ++r) s.label(0, r, "'p");
  return s.eof().bytes;
}

void prime(int16_t row) {
  static wkb::TempFile file(primer());
  Capture quiet;
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 5);
  importState.currentRow = -1;
  SETIMPORTRECORD(row);
  ASSERT_EQ(IMPORTCLOSE(), 0);
}

// Each cell read by an import of its own, opened afresh after the primer, so
// that every read starts from the reader's state right after the range search.
// After a range search that failed only the first cell (A1, which always
// rewinds) is read.
Transcript cellSession(const char *path) {
  Transcript t;
  for (const Cell &c : CELLS) {
    prime(c.row);
    Capture cap;
    int16_t count = IMPORTOPEN(path, 0, 0);
    bool failed = !cap.reports.empty();
    bool searchFailed = !cap.boxes.empty();
    drain(cap, t);
    t.push_back("open " + std::to_string(count));
    if (!failed && (!searchFailed || (c.col == 0 && c.row == 0))) {
      std::string s = fieldText(c.col);
      drain(cap, t);
      t.push_back(s);
    }
    t.push_back("close " + std::to_string(IMPORTCLOSE()));
    drain(cap, t);
  }
  return t;
}

// The typed readers on the last record's fields, as a host that maps them
// reads them: open, record 2, then each field of it as a letter code
// (GETIMPORTINT), as a date (GETIMPORTDATE) and as text, close. The host's
// values are prefilled, so that a reader that writes nothing shows it.
std::string intField(int16_t field) {
  int16_t v = 0x5555;
  int16_t r = GETIMPORTINT(field, &v, FT_LETTER);
  return "int " + std::to_string(r) + " " + std::to_string(v);
}

std::string dateField(int16_t field) {
  HOSTDATE d{-7, 7, 7, -7};
  int16_t r = GETIMPORTDATE(field, &d, FT_DATE_MDY);
  return "date " + std::to_string(r) + " " + std::to_string(d.year) + "-" + std::to_string(d.month) +
         "-" + std::to_string(d.day) + " " + std::to_string(d.minutes);
}

Transcript typedSession(const char *path) {
  Transcript t;
  Capture cap;
  importState.currentRow = -1;
  int16_t count = IMPORTOPEN(path, 0, 0);
  drain(cap, t);
  t.push_back("open " + std::to_string(count));
  int16_t r = SETIMPORTRECORD(2);
  drain(cap, t);
  t.push_back("record 2 " + std::to_string(r));
  for (int16_t f = 0; f <= 1; ++f)
    for (const std::function<std::string(int16_t)> &read :
         {std::function<std::string(int16_t)>(intField), std::function<std::string(int16_t)>(dateField),
          std::function<std::string(int16_t)>(fieldText)}) {
      std::string s = read(f);
      drain(cap, t);
      t.push_back(s);
    }
  t.push_back("close " + std::to_string(IMPORTCLOSE()));
  drain(cap, t);
  return t;
}

// ---- expected transcripts ------------------------------------------------------------------
std::string str(const std::string &text) { return "string 1 " + text; }

// The host session over a worksheet whose cells read as texts (A1..B3).
Transcript hostExpect(const std::vector<std::string> &fields, const std::string &a2,
                      const std::string &b2, const std::string &a3, const std::string &b3,
                      int16_t count = 2) {
  std::string names = "fields";
  for (size_t k = 0; k < fields.size(); ++k) names += (k ? "|" : " ") + fields[k];
  return {"open " + std::to_string(count), names, "record 1 1", str(a2), str(b2),
          "record 2 1", str(a3), str(b3), "close 0"};
}

Transcript intact() { return hostExpect({"Name", "When"}, "Smith", "3.25", "Jones", "42."); }

// Record offsets of the fixture and, for a file cut after n bytes, the last
// record that the reader can make current. A record is read together with
// the header of the next one; the read is sound when it is complete, when
// the record is the EOF record, or when the bytes read reach through the next
// header's type and that type is EOF.
struct Layout {
  std::vector<size_t> start; // offset of each record; start.back() = file size
  std::vector<uint16_t> type;
};

Layout layoutOf(const std::vector<Record> &records) {
  Layout l;
  size_t at = 0;
  for (const Record &r : records) {
    l.start.push_back(at);
    l.type.push_back(static_cast<uint16_t>(r.bytes[0] | r.bytes[1] << 8));
    at += r.bytes.size();
  }
  l.start.push_back(at);
  return l;
}

int lastReadable(const Layout &l, size_t n) {
  int last = -1;
  for (size_t i = 0; i + 1 < l.start.size(); ++i) {
    size_t next = l.start[i + 1]; // where the next header begins
    bool nextIsEof = i + 1 < l.type.size() && l.type[i + 1] == 1;
    // The first read asks for the BOF header, its body and the next header.
    bool sound = n >= next + 4 || l.type[i] == 1 || (n >= next + 2 && nextIsEof);
    if (!sound) break;
    last = static_cast<int>(i);
  }
  return last;
}

Transcript cutExpect(int readable) {
  Transcript t;
  for (const Cell &c : CELLS) {
    int index = FIRST_CELL_RECORD + static_cast<int>(&c - CELLS);
    if (readable < 0) { // the BOF record cannot be read: no worksheet
      t.insert(t.end(), {BOX27, "report:10690", "open 0", "close 0"});
    } else if (readable < FIRST_CELL_RECORD) {
      // The range search breaks off with a read error: the count is taken from
      // the bounds as they stand, the primer's when the range record itself was
      // not read. Reading A1 rewinds and meets the same error.
      t.insert(t.end(), {BOX27, readable == 0 ? "open 5" : "open 2"});
      if (c.col == 0 && c.row == 0) t.insert(t.end(), {BOX27, "string 1 ***"});
      t.push_back("close 0");
    } else if (index <= readable) {
      t.insert(t.end(), {"open 2", str(c.text), "close 0"});
    } else {
      t.insert(t.end(), {"open 2", BOX27, "string 1 ***", "close 0"});
    }
  }
  return t;
}

// ---- the rows ------------------------------------------------------------------------------
enum class Session { Host, Cells, Typed };

struct Row {
  std::string name;
  Bytes file;
  Session session;
  Transcript expected;
};

Bytes withRecord(int index, const Bytes &replacement) {
  auto records = baseRecords();
  records[index].bytes = replacement;
  return join(records);
}

Bytes withInserted(int before, const Bytes &record) {
  auto records = baseRecords();
  records.insert(records.begin() + before, {record});
  return join(records);
}

// A3 as a label whose body is exactly bodyLength bytes: "'" and J's, a NUL.
Bytes longJones(size_t bodyLength) {
  std::string text = "'" + std::string(bodyLength - 5 - 1 - 1, 'J');
  return recordOf(Sheet().label(0, 2, text));
}

// B2 as a NUMBER cell in a date format.
Bytes datedB2(double value) { return recordOf(Sheet().number(1, 1, value, wkb::FMT_DMY)); }

// The reader's text for a number, as "%s" gives it.
std::string readerText(double value) {
  char text[WKS_REAL_TEXT];
  wksFormatReal(value, 16, text);
  return text;
}

std::vector<Row> rows() {
  std::vector<Row> t;
  const std::string j62(62, 'J'); // a long label fitted to the 64-byte buffer: 63 characters, prefix dropped

  t.push_back({"intact", join(baseRecords()), Session::Host, intact()});

  // Cut after every byte: the cells before the cut are read, the rest fail.
  auto records = baseRecords();
  Layout layout = layoutOf(records);
  Bytes whole = join(records);
  for (size_t n = 0; n <= whole.size(); ++n)
    t.push_back({"cut after " + std::to_string(n) + " bytes", Bytes(whole.begin(), whole.begin() + n),
                 Session::Cells, cutExpect(lastReadable(layout, n))});

  // B3's length says 200 bytes: the file ends inside that body.
  {
    Bytes b3 = recordOf(Sheet().integer(1, 2, 42));
    b3[2] = 200;
    Transcript e = intact();
    e[7] = BOX27;
    e.insert(e.begin() + 8, "string 1 ***");
    t.push_back({"record length overruns the file", withRecord(7, b3), Session::Host, e});
  }

  // Bodies of the largest size that fits the buffer, one byte more, the most.
  t.push_back({"2063-byte body", withRecord(6, longJones(2063)), Session::Host,
               hostExpect({"Name", "When"}, "Smith", "3.25", j62, "42.")});
  for (size_t length : {size_t{2064}, size_t{65535}}) {
    // A3 cannot be read whole: selecting record 2 fails, and what the
    // buffer holds of it is no cell: reading it again fails again, as does
    // the read after it.
    Transcript e = {"open 2",         "fields Name|When", "record 1 1", str("Smith"),
                    str("3.25"),      BOX27,              "record 2 0", BOX27,
                    "string 1 ***",   BOX27,              "string 1 ***", "close 0"};
    t.push_back({std::to_string(length) + "-byte body", withRecord(6, longJones(length)),
                 Session::Host, e});
  }

  // A2's text has no NUL: it ends with the body.
  {
    Bytes body = wkb::cellHeader(0, 1, wkb::FMT_GENERAL);
    for (char c : std::string("'Smith")) body.push_back(static_cast<uint8_t>(c));
    t.push_back({"label without its NUL", withRecord(4, recordOf(Sheet().record(15, body))),
                 Session::Host, intact()});
  }

  // A1 holds 300 characters: the name is cut to 19, then the apostrophe goes.
  t.push_back({"300-character label", withRecord(2, recordOf(Sheet().label(0, 0, "'" + std::string(299, 'N')))),
               Session::Host, hostExpect({std::string(18, 'N'), "When"}, "Smith", "3.25", "Jones", "42.")});

  // B2 as a formula whose code length field says 65535 but whose body holds 4
  // code bytes; its cached result is what "%s" reads.
  {
    Bytes body = wkb::cellHeader(1, 1, wkb::FMT_GENERAL);
    wkb::putReal(body, 3.25);
    wkb::putU16(body, 65535);
    body.insert(body.end(), {0x01, 0x00, 0x00, 0x03});
    t.push_back({"formula code length 65535", withRecord(5, recordOf(Sheet().record(16, body))),
                 Session::Host, intact()});
  }

  // A STRING record right after the label A2, at its position, with no formula:
  // the reader takes it in as the cell's text.
  t.push_back({"STRING with no formula before it", withInserted(5, recordOf(Sheet().string(0, 1, "orphan"))),
               Session::Host, hostExpect({"Name", "When"}, "orphan", "3.25", "Jones", "42.")});

  // The range-name record holds 20 bytes: name, start column and start row.
  // The end bounds lie outside it and count as 0: one column, no records.
  {
    Bytes body(16, 0);
    std::memcpy(body.data(), "Database", 8);
    wkb::putI16(body, 0);
    wkb::putI16(body, 0);
    t.push_back({"range-name record of 20 bytes", withRecord(1, recordOf(Sheet().record(11, body))),
                 Session::Host, hostExpect({"Name"}, "Smith", "3.25", "Jones", "42.", 0)});
  }

  // B2 stored before A2: A2 is never reached in order, the cursor reports it
  // unsorted once on the way to record 2, and the read goes on.
  {
    auto swapped = baseRecords();
    std::swap(swapped[4], swapped[5]);
    Transcript e = {"open 2",      "fields Name|When", "record 1 1",   str(""),
                    str("3.25"),   BOX36,              "record 2 1",   str("Jones"),
                    str("42."),    "close 0"};
    t.push_back({"cells out of order", join(swapped), Session::Host, e});
  }

  // Reals in a date format that are no serial day number keep the reader's
  // text; the largest exact date and a date with a time of day are rendered.
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 2147483648.0, -0.5})
    t.push_back({"date format holding " + readerText(v), withRecord(5, datedB2(v)), Session::Host,
                 hostExpect({"Name", "When"}, "Smith", readerText(v), "Jones", "42.")});
  t.push_back({"date format holding 11274306", withRecord(5, datedB2(11274306.0)), Session::Host,
               hostExpect({"Name", "When"}, "Smith", "12/31/32767", "Jones", "42.")});
  t.push_back({"date format holding 2958465.5", withRecord(5, datedB2(2958465.5)), Session::Host,
               hostExpect({"Name", "When"}, "Smith", "12/31/9999 12:00", "Jones", "42.")});

  // The typed readers on record 2 (A3 "Jones", B3 the integer 42): the
  // letter code of "Jones" is J; 42 is a numeric cell, whose value the
  // integer reader takes; neither is a date.
  const std::string noDate = "date 0 -7-7-7 -7";
  t.push_back({"intact, typed", join(baseRecords()), Session::Typed,
               {"open 2", "record 2 1", "int 1 9", noDate, str("Jones"), "int 1 42", noDate,
                str("42."), "close 0"}});
  // B3 as the integer 32000 in a date format (11 August 1987): a date; as a
  // letter code it is the number.
  Bytes datedB3 = recordOf(Sheet().integer(1, 2, 32000, wkb::FMT_DMY));
  t.push_back({"intact, typed, B3 a date", withRecord(7, datedB3), Session::Typed,
               {"open 2", "record 2 1", "int 1 9", noDate, str("Jones"), "int 1 32000",
                "date 1 1987-8-11 -7", str("08/11/1987"), "close 0"}});
  // B3's record cut two bytes before its end, where the file ends: it is no
  // cell, numeric or other. Each read of it shows 27 once and goes on as a
  // read that failed: the integer reader takes its placeholder "XXX" as a
  // letter code (X), the date reader finds no date, the text is "***".
  for (const Bytes &b3 : {recordOf(Sheet().integer(1, 2, 42)), datedB3}) {
    auto cut = baseRecords();
    cut[7].bytes = Bytes(b3.begin(), b3.end() - 2);
    cut.pop_back(); // the EOF record
    t.push_back({b3 == datedB3 ? "B3 a date, cut two bytes short, typed" : "B3 cut two bytes short, typed",
                 join(cut), Session::Typed,
                 {"open 2", "record 2 1", "int 1 9", noDate, str("Jones"), BOX27, "int 1 23",
                  BOX27, noDate, BOX27, str("***"), "close 0"}});
  }

  // Rows -32768 to 32767: the count is the 16-bit difference, -1; the field
  // names and records lie in rows that hold no cell.
  t.push_back({"range rows -32768 to 32767", withRecord(1, recordOf(Sheet().range("Database", 0, -32768, 1, 32767))),
               Session::Host, hostExpect({"", ""}, "", "", "", "", -1)});
  return t;
}

TEST(DamagedWorksheet, EachRowBreaksOneThing) {
  for (const Row &row : rows()) {
    SCOPED_TRACE(row.name);
    wkb::TempFile file(row.file);
    Transcript got = row.session == Session::Host    ? hostSession(file.path())
                     : row.session == Session::Cells ? cellSession(file.path())
                                                     : typedSession(file.path());
    EXPECT_EQ(got, row.expected);
    EXPECT_EQ(platformOpenFileCount(), 0);
  }
}

} // namespace

// ---- a record that the file did not deliver is no cell --------------------------------

namespace {

constexpr const char *BOX27_LINE = "\n*** WKS error 27 - WKSNEXTR: Read Error\n";

std::string readText(int16_t field) {
  char buf[64];
  std::memset(buf, 0x5A, sizeof buf);
  EXPECT_EQ(GETIMPORTSTRING(field, buf, sizeof buf), 1);
  return buf;
}

// Only the header of the label at A3 is in the file: once the read of A3
// has failed, a read of an earlier cell rewinds and succeeds.
TEST(BrokenRecord, AReadOfAnEarlierCellRewindsAndSucceeds) {
  Sheet s;
  s.bof().range("Database", 0, 0, 0, 3).label(0, 0, "'Name").label(0, 1, "'x");
  Bytes bytes = s.bytes;
  for (uint8_t b : {15, 0, 8, 0}) bytes.push_back(b); // a LABEL header, and the file ends
  wkb::TempFile file(bytes);
  Capture cap;
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 3);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  EXPECT_EQ(readText(0), "x");
  EXPECT_EQ(SETIMPORTRECORD(2), 0); // A3 cannot be read
  EXPECT_EQ(SETIMPORTRECORD(3), 0); // nor anything after it
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  EXPECT_EQ(readText(0), "x");
  EXPECT_EQ(SETIMPORTRECORD(2), 0); // and A3 fails again
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(cap.boxes, std::vector<std::string>(3, BOX27_LINE));
}

// The INTEGER at B2 is cut two bytes before its end: every read of it shows
// 27 once and none takes the zero fill for a value. The cut record is no
// numeric cell: the integer reader reads the placeholder "XXX" as a letter
// code (X) instead of reading the cell a second time.
TEST(BrokenRecord, EveryReadOfTheCellFailsAndGivesNoValue) {
  Sheet s;
  s.bof().range("Database", 0, 0, 1, 1).label(0, 0, "'a").label(1, 0, "'b");
  Bytes bytes = s.number(0, 1, 3.5).integer(1, 1, 7).bytes;
  bytes.resize(bytes.size() - 2);
  wkb::TempFile file(bytes);
  Capture cap;
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(1), 1);
  EXPECT_EQ(readText(1), "***");
  EXPECT_EQ(cap.boxes.size(), 1u);
  EXPECT_EQ(readText(1), "***");
  EXPECT_EQ(cap.boxes.size(), 2u);
  int16_t v = 0x5555;
  EXPECT_EQ(GETIMPORTINT(1, &v, FT_LETTER), 1);
  EXPECT_EQ(v, 23);
  EXPECT_EQ(cap.boxes.size(), 3u);
  HOSTDATE d{-7, 7, 7, -7};
  EXPECT_EQ(GETIMPORTDATE(1, &d, FT_DATE_MDY), 0);
  EXPECT_EQ(d.year, -7);
  EXPECT_EQ(cap.boxes.size(), 4u);
  for (const std::string &box : cap.boxes) EXPECT_EQ(box, BOX27_LINE);
  EXPECT_EQ(readText(0), "3.5"); // the cell before it rewinds and reads
  EXPECT_EQ(IMPORTCLOSE(), 0);
}

// A1..B2, labels in row 1, the INTEGER at A2 cut two bytes short where the
// file ends: selecting record 1 fails on it, and the integer reader's own
// read of it fails once more and gives the placeholder's letter code.
TEST(BrokenRecord, TheIntegerReaderTakesACutIntegerForItsPlaceholder) {
  Sheet s;
  s.bof().range("Database", 0, 0, 1, 1).label(0, 0, "'a").label(1, 0, "'b");
  Bytes bytes = s.integer(0, 1, 7).bytes;
  bytes.resize(bytes.size() - 2);
  wkb::TempFile file(bytes);
  Capture cap;
  importState.currentRow = -1; // as loaded: no record selected yet
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  EXPECT_EQ(SETIMPORTRECORD(1), 0);
  ASSERT_EQ(cap.boxes, std::vector<std::string>(1, BOX27_LINE));
  cap.clear();
  int16_t v = 0x5555;
  EXPECT_EQ(GETIMPORTINT(0, &v, FT_LETTER), 1);
  EXPECT_EQ(v, 23);
  EXPECT_EQ(cap.boxes, std::vector<std::string>(1, BOX27_LINE));
  EXPECT_EQ(IMPORTCLOSE(), 0);
}

} // namespace
