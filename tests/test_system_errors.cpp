// test_system_errors.cpp - what the system refuses: a read or seek that
// fails for a reason of the system reads, for the nine exports, exactly as a
// file cut short there, while GETIMPORTREADERROR names the system's error
// and the offset (a file that only ends early names none); and a close that
// the system refuses leaks no handle where no caller could ask again (an
// import replaced by the next, a listed file, an open that failed).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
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

constexpr int64_t BLOCK = 64 * 1024; // the platform's block: one system read

// "Database" over A1..B200, each record a long label and a number: about
// 96 KiB, so that the records after the first 64 KiB come with the second
// system read.
Sheet longSheet() {
  Sheet s;
  s.bof().range("Database", 0, 0, 1, 200).label(0, 0, "'Text").label(1, 0, "'Value");
  for (int16_t row = 1; row <= 200; ++row)
    s.label(0, row, "'" + std::string(470, static_cast<char>('a' + row % 26))).integer(1, row, row);
  s.eof();
  return s;
}

// Every field of every record as text, and the boxes shown.
struct Seen {
  int16_t count = 0;
  std::vector<std::string> texts;
  std::vector<std::string> boxes;
  std::vector<int16_t> reports; // the host reports' message numbers
  bool operator==(const Seen &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Seen &s) {
  o << "count " << s.count << ", " << s.texts.size() << " texts:";
  for (const std::string &t : s.texts) o << " [" << t.substr(0, 8) << "]";
  for (const std::string &b : s.boxes) o << " box " << b;
  for (int16_t r : s.reports) o << " report " << r;
  return o;
}

Seen readAll(const char *path) {
  Capture cap;
  Seen seen;
  seen.count = IMPORTOPEN(path, 0, 0);
  for (int16_t n = 1; n <= seen.count; ++n) {
    (void)SETIMPORTRECORD(n);
    for (int16_t f = 0; f < 2; ++f) {
      char text[600];
      (void)GETIMPORTSTRING(f, text, sizeof text);
      seen.texts.push_back(text);
    }
  }
  seen.boxes = cap.boxes;
  for (const Report &r : cap.reports) seen.reports.push_back(r.message);
  return seen;
}

struct ReadError {
  int16_t result;
  int32_t osError;
  int64_t offset;
  bool operator==(const ReadError &) const = default;
};
std::ostream &operator<<(std::ostream &o, const ReadError &e) {
  return o << e.result << " errno " << e.osError << " at " << e.offset;
}

ReadError readError() {
  ReadError e{0, -7, -7}; // what nothing writes
  e.result = GETIMPORTREADERROR(&e.osError, &e.offset);
  return e;
}

TEST(ReadError, TheSystemsErrorIsNamedWhereAFileCutShortShowsTheSame) {
  const Bytes whole = longSheet().bytes;
  ASSERT_GT(whole.size(), static_cast<size_t>(BLOCK + 1000));
  const Bytes cut(whole.begin(), whole.begin() + BLOCK);
  TempFile good(whole), shortened(cut);
  const Seen expected = readAll(shortened.path());
  ASSERT_FALSE(expected.boxes.empty()); // the cut is shown (27) and read as "***"
  EXPECT_EQ(readError(), (ReadError{0, -7, -7}));
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(readError(), (ReadError{0, -7, -7}));

  struct Case {
    const char *name;
    int countdown;   // which system read fails
    int32_t osError;
    const Seen *asIf; // what the nine exports give
  };
  const Seen emptyFile = [] {
    TempFile empty(Bytes{});
    return readAll(empty.path());
  }();
  const Case cases[] = {
      {"EIO in the second block", 2, EIO, &expected},
      {"EACCES in the second block", 2, EACCES, &expected},
      {"EIO at the first read", 1, EIO, &emptyFile},
  };
  for (const Case &c : cases) {
    platformInjectFault(FAULT_READ, c.countdown, c.osError);
    EXPECT_EQ(readAll(good.path()), *c.asIf) << c.name;
    platformInjectFault(FAULT_READ, 0);
    const int64_t offset = c.countdown == 1 ? 0 : BLOCK;
    EXPECT_EQ(readError(), (ReadError{1, c.osError, offset})) << c.name;
    (void)IMPORTCLOSE(); // kept once the file is closed
    EXPECT_EQ(readError(), (ReadError{1, c.osError, offset})) << c.name;
    // The next open forgets it: the same file read without a fault names none.
    const Seen clean = readAll(good.path());
    EXPECT_TRUE(clean.boxes.empty()) << c.name;
    EXPECT_EQ(readError(), (ReadError{0, -7, -7})) << c.name;
    EXPECT_EQ(IMPORTCLOSE(), 0);
  }
}

TEST(ReadError, ASeekThatTheSystemRefusedIsNamedWithItsOffset) {
  TempFile file(Sheet::table({{"A", "B"}, {"x", "y"}}).bytes);
  Capture cap;
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 1);
  ASSERT_EQ(SETIMPORTRECORD(1), 1);
  char text[16];
  ASSERT_EQ(GETIMPORTSTRING(1, text, sizeof text), 1);
  // Where the file stands: past the current record and the header behind it.
  const WKSFILE &w = importState.wks;
  const int64_t at = static_cast<int64_t>(w.recAt) + 4 + w.recLen + 4;
  platformInjectFault(FAULT_SEEK, 1, ENXIO);
  EXPECT_EQ(GETIMPORTSTRING(0, text, sizeof text), 1); // the rewind fails: "***"
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_STREQ(text, "***");
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
  EXPECT_EQ(readError(), (ReadError{1, ENXIO, at}));
  EXPECT_EQ(IMPORTCLOSE(), 0);
}

TEST(ReadError, ListingAFileNamesItsErrorWhenTheImportHasNone) {
  const Bytes whole = longSheet().bytes;
  TempFile listed(whole), imported(Sheet::table({{"A"}, {"x"}}).bytes);
  Capture cap;
  ASSERT_EQ(IMPORTOPEN(imported.path(), 0, 0), 1);
  QZSHEETINFO info;
  platformInjectFault(FAULT_READ, 2, EIO);
  EXPECT_EQ(GETIMPORTINFO(listed.path(), &info, nullptr, 0), QZ_ERR_READ);
  platformInjectFault(FAULT_READ, 0);
  EXPECT_EQ(readError(), (ReadError{1, EIO, BLOCK}));
  // A listing without a failure forgets it.
  EXPECT_EQ(GETIMPORTINFO(imported.path(), &info, nullptr, 0), 0);
  EXPECT_EQ(readError(), (ReadError{0, -7, -7}));
  EXPECT_EQ(IMPORTCLOSE(), 0);
}

TEST(ReadError, NullPointersAreRefused) {
  int32_t osError = -7;
  int64_t offset = -7;
  EXPECT_EQ(GETIMPORTREADERROR(nullptr, &offset), QZ_ERR_ARGUMENT);
  EXPECT_EQ(GETIMPORTREADERROR(&osError, nullptr), QZ_ERR_ARGUMENT);
  EXPECT_EQ(osError, -7);
  EXPECT_EQ(offset, -7);
}

// ---- a refused close -------------------------------------------------------------------------

TEST(RefusedClose, NoHandleLeaksWhereNoCallerCanAskAgain) {
  TempFile a(Sheet::table({{"A"}, {"x"}}).bytes);
  TempFile b(Sheet::table({{"B"}, {"y"}, {"z"}}).bytes);
  TempFile notSheet(Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'h', 'e', 'e', 't'});
  QZSHEETINFO info;
  struct Case {
    const char *name;
    std::function<void()> setUp;   // what is open before the refused close
    std::function<int16_t()> call; // the call whose close is refused
    int16_t result;
    std::vector<std::string> boxes;
  };
  const std::string box25 = wksBox(25, "WKSCLOSE: Error closing file");
  const Case cases[] = {
      {"IMPORTOPEN over an open import", [&] { ASSERT_EQ(IMPORTOPEN(a.path(), 0, 0), 1); },
       [&] { return IMPORTOPEN(b.path(), 0, 0); }, 2, {box25}},
      {"IMPORTOPENRANGE over an open import", [&] { ASSERT_EQ(IMPORTOPEN(a.path(), 0, 0), 1); },
       [&] { return IMPORTOPENRANGE(b.path(), QZ_RANGE_NAME, "database", nullptr); }, 2, {box25}},
      {"GETIMPORTINFO of its own file", [] {},
       [&] { return GETIMPORTINFO(b.path(), &info, nullptr, 0); }, 0, {box25}},
      {"IMPORTOPEN of a file that is no worksheet", [] {},
       [&] { return IMPORTOPEN(notSheet.path(), 0, 0); }, 0,
       {wksBox(39, "WKSOPEN: Not WKS or WK1 file")}},
  };
  for (const Case &c : cases) {
    const int before = platformOpenFileCount();
    c.setUp();
    Capture cap;
    platformInjectFault(FAULT_CLOSE, 1);
    EXPECT_EQ(c.call(), c.result) << c.name;
    platformInjectFault(FAULT_CLOSE, 0);
    EXPECT_EQ(cap.boxes, c.boxes) << c.name;
    // The refused handle is kept and asked again at the next open (an open
    // after an import's refused close asks at once): one file open, the
    // new import's or the kept one.
    EXPECT_EQ(platformOpenFileCount(), before + 1) << c.name;
    (void)IMPORTCLOSE();
    ASSERT_EQ(IMPORTOPEN(a.path(), 0, 0), 1) << c.name;
    EXPECT_EQ(platformOpenFileCount(), before + 1) << c.name;
    EXPECT_EQ(IMPORTCLOSE(), 0);
  }
}

} // namespace
