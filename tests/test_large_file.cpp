// test_large_file.cpp - worksheets whose records reach past 2 GiB and 4 GiB:
// every file position the reader keeps (the current record's offset, the
// row marks it resumes at, the platform's seeks) is 64-bit, so that a cell
// past 2^31 reads as itself rather than "***", and one past 2^32 never as
// bytes that a 32-bit position would find inside another record's body.
// The worksheet is a virtual file of the test build's platform, made up as
// it is read: 4.3 GB without disk or system calls.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr int64_t GIB2 = int64_t{1} << 31;
constexpr int64_t GIB4 = int64_t{1} << 32;
constexpr uint16_t FILLER_TYPE = 100;  // a record type the reader passes over
constexpr int64_t FILLER_BODY = 2063;  // the longest body the reader holds whole
constexpr int64_t FILLER = 4 + FILLER_BODY;
constexpr const char *NAME = "virtual:large.wk1";

// A worksheet as stretches of literal records and runs of filler records
// (their bodies zero), with bytes laid over the fillers' bodies.
struct Stretch {
  int64_t at;
  Bytes bytes;       // literal records; empty for a run of fillers
  int64_t fillers;   // the run's count
  int64_t end() const { return at + (bytes.empty() ? fillers * FILLER : static_cast<int64_t>(bytes.size())); }
};
struct VirtualSheet {
  std::vector<Stretch> stretches;
  std::vector<std::pair<int64_t, Bytes>> overlays;
  int64_t size() const { return stretches.empty() ? 0 : stretches.back().end(); }
  int64_t append(const Bytes &b) {
    int64_t at = size();
    stretches.push_back({at, b, 0});
    return at;
  }
  int64_t appendFillers(int64_t count) {
    int64_t at = size();
    stretches.push_back({at, {}, count});
    return at;
  }
};

void fillSheet(void *context, uint8_t *out, size_t count, int64_t offset) {
  const auto *v = static_cast<const VirtualSheet *>(context);
  const int64_t end = offset + static_cast<int64_t>(count);
  std::memset(out, 0, count);
  for (const Stretch &s : v->stretches) {
    if (s.end() <= offset || s.at >= end) continue;
    if (!s.bytes.empty()) {
      int64_t from = std::max(offset, s.at), to = std::min(end, s.end());
      std::memcpy(out + (from - offset), s.bytes.data() + (from - s.at), static_cast<size_t>(to - from));
      continue;
    }
    // The headers of the fillers that the range holds, whole or in part.
    int64_t first = std::max<int64_t>(0, (offset - s.at) / FILLER);
    for (int64_t k = first; k < s.fillers; ++k) {
      int64_t h = s.at + k * FILLER;
      if (h >= end) break;
      const uint8_t header[4] = {FILLER_TYPE, 0, FILLER_BODY & 0xFF, FILLER_BODY >> 8};
      for (int i = 0; i < 4; ++i)
        if (h + i >= offset && h + i < end) out[h + i - offset] = header[i];
    }
  }
  for (const auto &[at, bytes] : v->overlays)
    for (size_t i = 0; i < bytes.size(); ++i)
      if (at + static_cast<int64_t>(i) >= offset && at + static_cast<int64_t>(i) < end)
        out[at + static_cast<int64_t>(i) - offset] = bytes[i];
}

Bytes cells(const std::string &label, int16_t row, int16_t value) {
  Sheet s;
  s.label(0, row, label).integer(1, row, value);
  return s.bytes;
}

// "Database" A1..B4: the names in row 1 near the start; record 1 just past
// 2 GiB; records 2 and 3 past 4 GiB. Where a 32-bit offset of record 2 or 3
// would land (the offset less 2^32, inside a filler's body of the first
// run), decoy cells of the same rows and length stand.
struct LargeSheet {
  VirtualSheet v;
  int64_t record1 = 0, record2 = 0;
  LargeSheet() {
    Sheet head;
    head.bof().range("Database", 0, 0, 1, 3).label(0, 0, "'Name").label(1, 0, "'Value");
    v.append(head.bytes);
    int64_t runA = v.appendFillers((GIB2 - v.size()) / FILLER + 1);
    record1 = v.append(cells("'low", 1, 1));
    Bytes far = cells("'high", 2, 2), last = cells("'last", 3, 3);
    Bytes decoy = cells("'fake", 2, -2), decoyLast = cells("'fib!", 3, -3);
    decoy.insert(decoy.end(), decoyLast.begin(), decoyLast.end());
    EXPECT_EQ(decoy.size(), far.size() + last.size()); // the same records, other values
    // A pad record shifts records 2 and 3 until their 32-bit decoy lies
    // wholly inside one filler body.
    for (uint16_t pad = 0;; ++pad) {
      VirtualSheet trial = v;
      Sheet p;
      p.record(FILLER_TYPE, Bytes(pad, 0));
      trial.append(p.bytes);
      trial.appendFillers((GIB4 - trial.size()) / FILLER + 1);
      int64_t at = trial.size(), in = (at - GIB4 - runA) % FILLER;
      if (in >= 4 && in + static_cast<int64_t>(decoy.size()) <= FILLER) {
        v = trial;
        record2 = v.append(far);
        v.append(last);
        Sheet tail;
        v.append(tail.eof().bytes);
        v.overlays.push_back({record2 - GIB4, decoy});
        return;
      }
    }
  }
};

struct Field {
  int16_t record;
  int16_t field;
  const char *text;
};

std::string fieldText(int16_t record, int16_t field) {
  char text[64];
  std::memset(text, 0x55, sizeof text);
  if (SETIMPORTRECORD(record) < 0) return "<no record>";
  if (GETIMPORTSTRING(field, text, sizeof text) != 1) return "<not read>";
  return text;
}

TEST(LargeWorksheet, CellsPastTwoAndFourGibReadAsThemselvesInAnyOrder) {
  LargeSheet sheet;
  ASSERT_GT(sheet.record1, GIB2);
  ASSERT_GT(sheet.record2, GIB4);
  platformSetVirtualFile(NAME, sheet.v.size(), fillSheet, &sheet.v);
  for (bool marks : {true, false}) {
    importUseRowMarks(marks);
    Capture cap;
    ASSERT_EQ(IMPORTOPEN(NAME, 0, 0), 3);
    // Forward, then back record by record (each step back resumes at a
    // row's mark, or reads again from the start), then right to left.
    const Field reads[] = {
        {1, 0, "low"}, {1, 1, "1."}, {2, 0, "high"}, {2, 1, "2."}, {3, 0, "last"}, {3, 1, "3."},
        {3, 0, "last"}, {2, 1, "2."}, {2, 0, "high"}, {1, 0, "low"}, {3, 1, "3."}, {3, 0, "last"},
        {2, 1, "2."},   {2, 0, "high"}, {1, 1, "1."}, {1, 0, "low"},
    };
    for (const Field &r : reads)
      EXPECT_EQ(fieldText(r.record, r.field), r.text)
          << "record " << r.record << " field " << r.field << (marks ? " with" : " without") << " marks";
    EXPECT_TRUE(cap.boxes.empty()) << cap.boxes.front();
    int32_t osError = 0;
    int64_t offset = 0;
    EXPECT_EQ(GETIMPORTREADERROR(&osError, &offset), 0);
    EXPECT_EQ(IMPORTCLOSE(), 0);
  }
  importUseRowMarks(true);
  platformSetVirtualFile(nullptr, 0, nullptr, nullptr);
}

// The platform's seeks reach every offset of the file, absolute and
// relative, and the reads there give its bytes.
TEST(LargeWorksheet, SeeksAndReadsPastTwoAndFourGib) {
  LargeSheet sheet;
  platformSetVirtualFile(NAME, sheet.v.size(), fillSheet, &sheet.v);
  int16_t h = win::_lopen(NAME, 0);
  ASSERT_NE(h, win::HFILE_ERROR);
  const int64_t places[] = {sheet.record1, sheet.record2, sheet.record1 + 4, sheet.record2 - GIB4};
  for (int64_t at : places) {
    EXPECT_EQ(win::_llseek(h, at, win::SEEK_FROM_START), at);
    uint8_t got[16], want[16];
    ASSERT_EQ(win::_lread(h, got, sizeof got), sizeof got);
    fillSheet(&sheet.v, want, sizeof want, at);
    EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << at;
    EXPECT_EQ(win::_llseek(h, 0, win::SEEK_FROM_CURRENT), at + 16);
  }
  EXPECT_EQ(win::_llseek(h, 0, win::SEEK_FROM_START), 0);
  EXPECT_EQ(win::_llseek(h, GIB4 + 3, win::SEEK_FROM_CURRENT), GIB4 + 3);
  EXPECT_EQ(win::_llseek(h, -GIB4, win::SEEK_FROM_CURRENT), 3);
  EXPECT_LT(win::_llseek(h, -4, win::SEEK_FROM_CURRENT), 0); // before the start
  EXPECT_EQ(win::_lclose(h), 0);
  platformSetVirtualFile(nullptr, 0, nullptr, nullptr);
}

} // namespace
