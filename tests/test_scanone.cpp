// test_scanone.cpp - the door by which the exports read a cell, against
// WSCANF: wksScanOne with a directive that it knows without the parse ("%s"
// of every field read, "%i" of GETIMPORTINT's second read, and the other
// letters). Handles on the same worksheet receive the same requests, one
// through each road; after every call the result, every byte of the
// destination, the current record, the look-ahead, the last cell passed,
// the error, the file position and the message boxes must agree
// (testkit/scanroads.h).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "testkit/builder.h"
#include "testkit/capture.h"
#include "testkit/scanroads.h"
#include "worksheet/wks.h"

namespace {

using wkb::Bytes;
using wkb::Sheet;

// One request: a position and a directive.
struct Request {
  int16_t col, row;
  const char *directive;
};

// The directives read: the exports' own, and other letters that the door
// knows at once.
constexpr const char *DIRECTIVES[] = {"%s", "%i", "%f", "%c", "%u"};

// The largest column and row of any cell record, read with the record reader.
void extent(const char *path, int16_t &maxCol, int16_t &maxRow) {
  maxCol = maxRow = 0;
  WKSFILE wks{};
  Capture quiet;
  if (!WKSOPEN(&wks, path)) return;
  for (int guard = 0; guard < 1000000 && WKSNEXTR(&wks) == 0; ++guard) {
    if (!wksIsCell(wks.recType)) continue;
    if (wksI16(&wks, 1) > maxCol) maxCol = wksI16(&wks, 1);
    if (wksI16(&wks, 3) > maxRow) maxRow = wksI16(&wks, 3);
  }
  (void)WKSCLOSE(&wks);
}

// Every position of the sheet and a margin around it in row order, once for
// each directive; then each cell as text and at once as an integer (the way
// the integer export reads a field); then positions in a
// scrambled order, which rewind often.
std::vector<Request> requests(int16_t maxCol, int16_t maxRow) {
  std::vector<Request> out;
  for (const char *d : DIRECTIVES)
    for (int r = -1; r <= maxRow + 2; ++r)
      for (int c = -1; c <= maxCol + 2; ++c)
        out.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r), d});
  for (int r = -1; r <= maxRow + 2; ++r)
    for (int c = -1; c <= maxCol + 2; ++c)
      for (const char *d : scanroads::EXPORT_DIRECTIVES)
        out.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r), d});
  uint32_t seed = 12345u;
  constexpr size_t KINDS = sizeof DIRECTIVES / sizeof DIRECTIVES[0];
  for (int k = 0; k < 300; ++k) {
    seed = seed * 1103515245u + 12345u;
    int c = static_cast<int>((seed >> 8) % static_cast<uint32_t>(maxCol + 4)) - 1;
    seed = seed * 1103515245u + 12345u;
    int r = static_cast<int>((seed >> 8) % static_cast<uint32_t>(maxRow + 4)) - 1;
    out.push_back({static_cast<int16_t>(c), static_cast<int16_t>(r), DIRECTIVES[(seed >> 20) % KINDS]});
  }
  // The far corners of the 16-bit positions.
  out.push_back({32767, 32767, "%s"});
  out.push_back({-32768, -32768, "%f"});
  out.push_back({0, 0, "%i"});
  return out;
}

void quietSink(const char *, const char *) {}

// Runs every request through wksScanOne and through WSCANF and compares
// what each left.
void compareRoads(const char *path) {
  int16_t maxCol, maxRow;
  extent(path, maxCol, maxRow);
  WKSFILE a{}, b{};
  Capture quiet;
  WKSFILE *pa = WKSOPEN(&a, path);
  WKSFILE *pb = WKSOPEN(&b, path);
  ASSERT_EQ(pa == nullptr, pb == nullptr);
  if (!pa) return;
  size_t mismatches = 0, reads = 0;
  for (const Request &q : requests(maxCol, maxRow)) {
    scanroads::Difference d;
    ++reads;
    if (!scanroads::agree(&a, &b, q.col, q.row, q.directive, quietSink, &d) && ++mismatches <= 5)
      ADD_FAILURE() << d.what;
  }
  EXPECT_EQ(mismatches, 0u) << "of " << reads << " reads";
  (void)WKSCLOSE(&a);
  (void)WKSCLOSE(&b);
}

Bytes sumCode() { return {1, 0, 0, 1, 0, 5, 2, 0, 9, 3}; } // a reference plus 2

// Every kind of cell, gaps, texts at and over the limit, dates and times.
Sheet mixedCells() {
  Sheet s;
  s.bof().range("Database", 0, 0, 5, 6);
  s.label(0, 0, "'Name").label(1, 0, "\"Right").label(2, 0, "^Centre").label(4, 0, "'");
  s.integer(0, 1, 42).integer(1, 1, -5, 0x72).number(2, 1, 3.99).number(3, 1, -3.99);
  s.number(4, 1, 70000.0).number(5, 1, 36526.75, 0x72);
  s.dateFormula(0, 2, 94, 12, 25).dateFormula(1, 2, 100, 1, 1, 36526.0, 0x72);
  s.formula(2, 2, 7.5, sumCode()).formula(3, 2, 1.0, sumCode()).string(3, 2, "result");
  s.formula(4, 2, 0.75, sumCode(), 0x78);
  s.label(0, 3, "'" + std::string(239, 'x')).label(1, 3, "'" + std::string(240, 'y'));
  s.label(2, 3, "'" + std::string(300, 'z')).label(3, 3, "' 42abc").label(5, 3, "'\x81\x82");
  s.label(0, 4, "'label").string(0, 4, "a string after a label");
  s.range("Other", 0, 0, 0, 0); // a non-cell record between cells
  s.number(1, 4, std::numeric_limits<double>::quiet_NaN()).number(2, 4, 1e300);
  s.number(3, 4, -0.5).number(4, 4, 2.9999999999);
  s.string(5, 4, ""); // a STRING record on its own, empty
  s.integer(1, 6, 7).number(3, 6, 0.35, 0x78);
  return s;
}

// Cells out of row-major order: every pass reaches them and raises 36.
Sheet unsortedCells() {
  Sheet s;
  s.bof().range("Database", 0, 0, 3, 3);
  s.label(0, 0, "'a").label(2, 1, "'c").label(1, 1, "'b").integer(3, 0, 9).label(0, 3, "'d");
  return s;
}

// A record too long for the buffer between cells: the reader skips it and
// then holds no header, so the next read fails until a rewind.
Sheet overlongRecord() {
  Sheet s;
  s.bof().range("Database", 0, 0, 1, 2);
  s.label(0, 0, "'before").label(1, 0, "'x");
  s.record(0x99, Bytes(3000, 'B'));
  s.label(0, 1, "'after").integer(1, 2, 3);
  return s;
}

Bytes withEof(Sheet s) {
  s.eof();
  return s.bytes;
}

TEST(ScanRoads, AgreeWithWscanfOnBuiltSheets) {
  struct Case {
    const char *name;
    Bytes bytes;
  };
  Bytes mixed = withEof(mixedCells());
  Bytes cut(mixed.begin(), mixed.begin() + static_cast<long>(mixed.size() * 2 / 3));
  const Case cases[] = {
      {"every kind of cell", mixed},
      {"cut two thirds in (read errors)", cut},
      {"cut inside the first cell", Bytes(mixed.begin(), mixed.begin() + 40)},
      {"cells out of order", withEof(unsortedCells())},
      {"a record too long for the buffer", withEof(overlongRecord())},
      {"no cells at all", withEof(Sheet().bof().range("Database", 0, 0, 1, 1))},
      {"a table with gaps", withEof(Sheet::table({{"'A", "", "'C"}, {"", "'e", ""}, {"'g", "'h", "'i"}}))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wkb::TempFile file(c.bytes);
    compareRoads(file.path());
  }
}

TEST(ScanRoads, AgreeWithWscanfOnTheCorpus) {
  const std::string dir = QZNV_CORPUS_DIR;
  const char *files[] = {
      "database/ksbase-database.wk1", "public/opf-KSBASE.WK1",      "public/opf-testLotus123.wks",
      "public/sjstf-crlfw4_3.wks",    "public/opf-PEYNEVAL.WK1",    "public/sjstf-write_L1.wks",
      "public/sjstf-crlfq9.wk1",      "public/sjstf-write_L2.wk1",  "public/sjstf-crlfw4_2.wks",
      "public/sjstf-CRLFR9.WK1",      "public/sjstf-crlfq9.wks",    "public/opf-PF.WK1",
      "sheetjs/sjs-offset.wk1",       "sheetjs/sjs-edge.wk1",       "sheetjs/sjs-types.wk1",
  };
  int found = 0;
  for (const char *f : files) {
    std::string path = dir + "/" + f;
    if (wkb::readFile(path).empty()) continue;
    ++found;
    SCOPED_TRACE(f);
    compareRoads(path.c_str());
  }
  if (found == 0) GTEST_SKIP() << "no corpus beside the project";
}

// A directive is known at once only in the exact form "%" and a letter;
// anything longer goes through WSCANF.
TEST(ScanRoads, OtherDirectiveStringsStillReadAsWscanfReadsThem) {
  wkb::TempFile file(withEof(Sheet().bof().label(0, 0, "'one").label(1, 0, "'two")));
  WKSFILE wks{};
  ASSERT_NE(WKSOPEN(&wks, file.path()), nullptr);
  char text[WKS_TEXT];
  EXPECT_EQ(wksScanOne(&wks, 0, 0, "%s ", text), 1); // a blank after the letter
  EXPECT_STREQ(text, "'one");
  EXPECT_EQ(wksScanOne(&wks, 1, 0, "%5s", text), 1);
  EXPECT_STREQ(text, "'two");
  EXPECT_EQ(wksScanOne(&wks, 0, 0, "%c", text), 1);
  EXPECT_EQ(text[0], 'o');
  (void)WKSCLOSE(&wks);
}

} // namespace
