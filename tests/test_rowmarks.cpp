// test_rowmarks.cpp - row marks: a rewind resumes at the nearest marked row instead of at the
// file's start. The host must see exactly what it sees without them: the
// same session of record selections and field reads, in orders that step
// back often, runs once with marks and once without, and every result,
// text, host value and message box must agree. Sheets with cells out of
// order, a broken record and formulas with string results hold the rule
// that a stretch that raised a message is read again, not skipped.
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

// A small deterministic generator.
struct Lcg {
  uint32_t s;
  uint32_t next(uint32_t n) {
    s = s * 1103515245u + 12345u;
    return ((s >> 8) & 0xFFFFFFu) % n;
  }
};

// One session: every step's result and value, and the boxes in order.
std::vector<std::string> session(const char *path, bool marks, uint32_t seed) {
  importUseRowMarks(marks);
  std::vector<std::string> out;
  Capture cap;
  int16_t records = IMPORTOPEN(path, 0, 0);
  out.push_back("open " + std::to_string(records));
  if (!cap.reports.empty()) {
    importUseRowMarks(true);
    return out;
  }
  int32_t fields = int32_t{importState.rangeLastCol} - importState.rangeFirstCol + 1;
  if (fields < 1) fields = 1;
  if (fields > 40) fields = 40;
  int32_t last = records > 0 ? records : 1;
  if (last > 400) last = 400;
  Lcg g{seed};
  for (int step = 0; step < 1500; ++step) {
    auto record = static_cast<int16_t>(1 + g.next(static_cast<uint32_t>(last)));
    if (g.next(4) == 0) record = static_cast<int16_t>(last - step % last); // walking back
    out.push_back("select " + std::to_string(SETIMPORTRECORD(record)));
    for (int k = 0; k < 3; ++k) {
      auto field = static_cast<int16_t>(g.next(static_cast<uint32_t>(fields)));
      switch (g.next(3)) {
      case 0: {
        char text[64];
        std::memset(text, 0x5A, sizeof text);
        int16_t r = GETIMPORTSTRING(field, text, sizeof text);
        out.push_back("string " + std::to_string(r) + " " + text);
        break;
      }
      case 1: {
        HOSTDATE d{-7, 7, 7, -7};
        int16_t r = GETIMPORTDATE(field, &d, static_cast<int16_t>(1 + g.next(23)));
        out.push_back("date " + std::to_string(r) + " " + std::to_string(d.year) + "-" +
                      std::to_string(d.month) + "-" + std::to_string(d.day) + " " +
                      std::to_string(d.minutes));
        break;
      }
      default: {
        int16_t v = 0x5555;
        int16_t r = GETIMPORTINT(field, &v, static_cast<int16_t>(1 + g.next(23)));
        out.push_back("int " + std::to_string(r) + " " + std::to_string(v));
        break;
      }
      }
    }
  }
  out.push_back("close " + std::to_string(IMPORTCLOSE()));
  for (const std::string &box : cap.boxes) out.push_back("box " + box);
  importUseRowMarks(true);
  return out;
}

void expectSameSessions(const char *path) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::vector<std::string> with = session(path, true, seed);
    std::vector<std::string> without = session(path, false, seed);
    ASSERT_EQ(with.size(), without.size());
    for (size_t k = 0; k < with.size(); ++k) ASSERT_EQ(with[k], without[k]) << "step " << k;
  }
}

Bytes table(int rows, int cols) {
  Sheet s;
  s.bof().range("Database", 0, 0, static_cast<int16_t>(cols - 1), static_cast<int16_t>(rows - 1));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      auto col = static_cast<int16_t>(c), row = static_cast<int16_t>(r);
      switch ((r + c) % 5) {
      case 0: s.label(col, row, "'L" + std::to_string(r) + "." + std::to_string(c)); break;
      case 1: s.integer(col, row, static_cast<int16_t>(r * 7 + c)); break;
      case 2: s.number(col, row, 36526.25 + r, wkb::FMT_DMY); break;
      case 3: s.formula(col, row, 0.0, {3}); s.string(col, row, "text" + std::to_string(r)); break;
      default: if (r % 3) s.number(col, row, r / 8.0); break; // holes
      }
    }
  return s.eof().bytes;
}

TEST(RowMarks, ReadingInAnyOrderSeesWhatTheLongWaySees) {
  struct Case {
    const char *name;
    Bytes bytes;
  };
  Bytes sorted = table(60, 6);
  // A cell of row 30 stored after row 31: every pass that reaches it shows 36.
  Sheet unsorted;
  unsorted.bof().range("Database", 0, 0, 2, 49);
  for (int r = 0; r < 50; ++r) {
    if (r == 30) continue;
    for (int c = 0; c < 3; ++c) unsorted.label(static_cast<int16_t>(c), static_cast<int16_t>(r), "'u");
    if (r == 31) unsorted.label(1, 30, "'late");
  }
  Bytes cut = sorted;
  cut.resize(cut.size() * 3 / 4); // a read error three quarters in
  const Case cases[] = {{"a sorted table", sorted},
                        {"a cell out of order", unsorted.eof().bytes},
                        {"a file cut short", cut}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    wkb::TempFile file(c.bytes);
    expectSameSessions(file.path());
  }
}

TEST(RowMarks, TheRealDatabaseReadsTheSameInAnyOrder) {
  std::string path = std::string(QZNV_CORPUS_DIR) + "/database/ksbase-database.wk1";
  if (wkb::readFile(path).empty()) GTEST_SKIP() << "no corpus beside the project";
  expectSameSessions(path.c_str());
}

// The marks are one block per import, given back when it closes.
TEST(RowMarks, OneBlockPerImportFreedOnClose) {
  wkb::TempFile file(table(20, 3));
  Capture cap;
  int before = platformBlockCount();
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 19);
  EXPECT_EQ(platformBlockCount(), before + 1);
  for (int16_t n = 19; n >= 1; --n) EXPECT_EQ(SETIMPORTRECORD(n), 1);
  EXPECT_EQ(platformBlockCount(), before + 1);
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 19); // over an open import
  EXPECT_EQ(platformBlockCount(), before + 1);
  QZRANGE bounds;
  ASSERT_EQ(IMPORTOPENRANGE(file.path(), QZ_RANGE_BOUNDS, "A2..C20", &bounds), 18); // and on other bounds
  EXPECT_EQ(platformBlockCount(), before + 1);
  EXPECT_EQ(importState.rows.firstRow, 1);
  EXPECT_EQ(importState.rows.count, 19u);
  for (int16_t n = 18; n >= 1; --n) EXPECT_EQ(SETIMPORTRECORD(n), 1);
  EXPECT_NE(importState.rows.mark[18].at, 0u); // row 20 was reached
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformBlockCount(), before);
  EXPECT_TRUE(cap.events.empty());
}

} // namespace
