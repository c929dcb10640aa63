// test_platform.cpp - the platform layer: memory blocks, read-only files with exact positions
// across the block buffer, the message box and host report sinks, LocalInit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"

namespace {

using wkb::Bytes;

// ---- memory blocks -------------------------------------------------------------------------

bool allBytes(const uint8_t *p, size_t from, size_t to, uint8_t v) {
  // The range is half open, from inclusive and to exclusive, so an empty range counts as a match.
  for (size_t i = from; i < to; ++i)
    if (p[i] != v) return false;
  return true;
}

TEST(GlobalMemory, ZeroInitOnAllocationWithExactSize) {
  // The sizes run from a single byte to beyond 16 bits. A size cut to 16 bits would show at line's
  // end value: 70000 would come back from GlobalSize as 4464.
  for (uint32_t size : {1u, 24u, 1000u, 70000u}) {
    SCOPED_TRACE(size);
    // Dirty the heap first, so that fresh memory is unlikely to be zero by luck.
    uint16_t dirty = GlobalAlloc(GMEM_MOVEABLE, size);
    ASSERT_NE(dirty, 0);
    std::memset(GlobalLock(dirty), 0xCD, size);
    GlobalUnlock(dirty);
    // The dirty block goes back before the zeroed one is requested, so that the heap can hand out
    // the same bytes again. GlobalFree answers 0 for success, the reverse of GlobalAlloc, where 0
    // means failure.
    ASSERT_EQ(GlobalFree(dirty), 0);

    uint16_t h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), size);
    auto *p = static_cast<uint8_t *>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allBytes(p, 0, size, 0));
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
  }
}

// The 40 blocks stay allocated together, because a freed handle may be given out again and
// distinctness matters just among live blocks. A repeated handle would enter the set once but the
// vector twice, and the two sizes would differ.
TEST(GlobalMemory, HandlesAreSixteenBitNonZeroAndDistinct) {
  // The counts here are compared with a starting value and not with zero, so blocks that are alive
  // before the test do not disturb it.
  int before = platformBlockCount();
  std::vector<uint16_t> handles;
  std::set<uint16_t> distinct;
  for (int i = 0; i < 40; ++i) {
    uint16_t h = GlobalAlloc(GHND, static_cast<uint32_t>(i + 1));
    ASSERT_NE(h, 0);
    handles.push_back(h);
    distinct.insert(h);
    EXPECT_EQ(GlobalSize(h), static_cast<uint32_t>(i + 1));
  }
  EXPECT_EQ(distinct.size(), handles.size());
  EXPECT_EQ(platformBlockCount(), before + 40);
  for (uint16_t h : handles) EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(platformBlockCount(), before);
}

// Locks are counted. Two locks need two unlocks: the first unlock returns nonzero because one lock
// remains, the second returns 0.
TEST(GlobalMemory, LockUnlockFree) {
  uint16_t h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, 0);
  auto *p = static_cast<char *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  std::strcpy(p, "kept across unlock");
  EXPECT_EQ(GlobalLock(h), p); // a second lock, same address
  EXPECT_NE(GlobalUnlock(h), 0); // still locked once
  EXPECT_EQ(GlobalUnlock(h), 0);
  // Once the lock count is back at 0, the old address p is no longer relied on. The test asks for
  // a new one and compares the contents, not the addresses.
  auto *q = static_cast<char *>(GlobalLock(h));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "kept across unlock");
  GlobalUnlock(h);

  // Taken while h is still allocated, so the free must bring the count to before - 1. The refused
  // second free must not lower it again.
  int before = platformBlockCount();
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(platformBlockCount(), before - 1);
  EXPECT_NE(GlobalFree(h), 0); // freeing twice fails
  EXPECT_EQ(platformBlockCount(), before - 1);
  // A freed handle gives a null address and size 0, so callers can detect it without a crash.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(GlobalMemory, InjectedFailures) {
  // The count of 1 makes one allocation fail. The call right after it fails with handle 0, and the
  // next one, with the same arguments, succeeds.
  platformInjectFault(FAULT_ALLOC, 1);
  EXPECT_EQ(GlobalAlloc(GHND, 16), 0);

  uint16_t h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, 0);
  std::memset(GlobalLock(h), 0x11, 16);
  GlobalUnlock(h);
  auto *p = static_cast<uint8_t *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(allBytes(p, 0, 16, 0x11));
  GlobalUnlock(h);

  // The failed lock leaves the block intact: the next lock succeeds, and after its unlock the
  // block can be freed as usual.
  platformInjectFault(FAULT_LOCK, 1);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_NE(GlobalLock(h), nullptr);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0);
}

// ---- files -----------------------------------------------------------------------------------

constexpr int16_t WKSOPEN_MODE = static_cast<int16_t>(0x8000); // read, compatibility sharing

TEST(Files, OpenRefusesWhatIsNoReadableFile) {
  int before = platformOpenFileCount();
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-file.wk1";
  EXPECT_EQ(win::_lopen(missing.c_str(), WKSOPEN_MODE), win::HFILE_ERROR);
  EXPECT_EQ(win::_lopen(QZNV_SOURCE_DIR, WKSOPEN_MODE), win::HFILE_ERROR);
  EXPECT_EQ(win::_lopen("", WKSOPEN_MODE), win::HFILE_ERROR);
  // An unchanged count shows that a refused open leaves no file behind.
  EXPECT_EQ(platformOpenFileCount(), before);
}

TEST(Files, ReadComesShortAtTheEnd) {
  wkb::TempFile file(Bytes{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  int before = platformOpenFileCount();
  int16_t h = win::_lopen(file.path(), WKSOPEN_MODE);
  ASSERT_NE(h, win::HFILE_ERROR);
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  char buf[100] = {};
  EXPECT_EQ(win::_lread(h, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Four of the ten bytes are gone, so a request for 100 yields the remaining 6. A further read
  // returns 0, which means end of file and is not an error.
  EXPECT_EQ(win::_lread(h, buf, 100), 6);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(win::_lread(h, buf, 100), 0);
  EXPECT_EQ(win::_llseek(h, 0, win::SEEK_FROM_START), 0);
  EXPECT_EQ(win::_lread(h, buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(win::_lclose(h), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
  // The handle is dead after the close. Each further call reports its own error value, and the
  // failed second close must not lower the open count again.
  EXPECT_EQ(win::_lclose(h), win::HFILE_ERROR);
  EXPECT_EQ(win::_lread(h, buf, 1), win::READ_ERROR);
  EXPECT_LT(win::_llseek(h, 0, win::SEEK_FROM_START), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
}

// Pieces of odd sizes and forward seeks, some within the block buffer and
// some far past it, compared with the file's real bytes.
TEST(Files, PositionsStayExactAcrossTheBlockBuffer) {
  // That is 409603 bytes, more than six times what a 16-bit count can express, and not a multiple
  // of 1024, so the file ends in a partial block.
  Bytes content(400 * 1024 + 3);
  uint32_t x = 12345;
  // The fixed seed gives the same bytes on each run. Bits 16 to 23 are used because the lowest
  // bits of such a generator repeat after a few steps, and in a repeating pattern a read from a
  // wrong position could still compare equal.
  for (uint8_t &b : content) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  wkb::TempFile file(content);
  int16_t h = win::_lopen(file.path(), WKSOPEN_MODE);
  ASSERT_NE(h, win::HFILE_ERROR);

  // 65535 is the largest count that fits the 16-bit type. The skips of 65541 and 70001 go beyond
  // it, so an offset cut to 16 bits would land in the wrong place.
  const uint16_t reads[] = {1, 7, 4093, 2067, 65535, 10, 3, 2067, 65535, 500};
  const int32_t skips[] = {0, 3, 65541, 1, 0, 70001, 2, 65535, 0, 9};
  size_t pos = 0;
  std::vector<uint8_t> buf(65535);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < std::size(reads); ++i) {
      SCOPED_TRACE(std::to_string(round) + ":" + std::to_string(i));
      // One round reads 139818 bytes and skips 201092, 340910 together, so it stays inside the
      // file and the reads come back full. The bound matters if the tables are changed to run past
      // the end.
      size_t expected = pos < content.size() ? std::min<size_t>(reads[i], content.size() - pos) : 0;
      ASSERT_EQ(win::_lread(h, buf.data(), reads[i]), expected);
      EXPECT_EQ(std::memcmp(buf.data(), content.data() + pos, expected), 0);
      pos += expected;
      // The seek returns the absolute position, not the distance moved. The first three rounds of
      // the loop end at 1, 11 and 69645, the last from 11 + 4093 + 65541.
      EXPECT_EQ(win::_llseek(h, skips[i], win::SEEK_FROM_CURRENT), static_cast<int32_t>(pos + skips[i]));
      pos += static_cast<size_t>(skips[i]);
    }
    // Back to the start, as a rewind does, and the same again.
    EXPECT_EQ(win::_llseek(h, 0, win::SEEK_FROM_START), 0);
    // The second round starts with whatever the first left in the buffer, so stale data served
    // after the rewind would show up in the comparison.
    pos = 0;
  }
  // The last bytes, read across the end of the file.
  EXPECT_EQ(win::_llseek(h, static_cast<int32_t>(content.size() - 5), win::SEEK_FROM_CURRENT),
            static_cast<int32_t>(content.size() - 5));
  // The position is 409598, five bytes before the end, so a request for 4096 gives 5 and the next
  // one 0.
  ASSERT_EQ(win::_lread(h, buf.data(), 4096), 5);
  EXPECT_EQ(std::memcmp(buf.data(), content.data() + content.size() - 5, 5), 0);
  EXPECT_EQ(win::_lread(h, buf.data(), 4096), 0);
  EXPECT_EQ(win::_lclose(h), 0);
}

TEST(Files, FailedSeekIsNegativeAndKeepsThePosition) {
  wkb::TempFile file(Bytes{'a', 'b', 'c', 'd', 'e', 'f'});
  int16_t h = win::_lopen(file.path(), WKSOPEN_MODE);
  ASSERT_NE(h, win::HFILE_ERROR);
  char c = 0;
  ASSERT_EQ(win::_lread(h, &c, 1), 1);
  EXPECT_LT(win::_llseek(h, -2, win::SEEK_FROM_CURRENT), 0); // before the start
  platformInjectFault(FAULT_SEEK, 1);
  EXPECT_LT(win::_llseek(h, 0, win::SEEK_FROM_START), 0);
  // One byte was read before the failed seeks, so the position is still 1. Reading 'b' proves that
  // neither the seek to before the start nor the injected failure moved it.
  EXPECT_EQ(win::_lread(h, &c, 1), 1);
  EXPECT_EQ(c, 'b');
  EXPECT_LT(win::_llseek(static_cast<int16_t>(h + 100), 0, win::SEEK_FROM_START), 0);
  EXPECT_EQ(win::_lclose(h), 0);
}

TEST(Files, InjectedCloseFailureKeepsTheFileOpen) {
  wkb::TempFile file(Bytes{'a'});
  int before = platformOpenFileCount();
  int16_t h = win::_lopen(file.path(), WKSOPEN_MODE);
  ASSERT_NE(h, win::HFILE_ERROR);
  platformInjectFault(FAULT_CLOSE, 1);
  EXPECT_EQ(win::_lclose(h), win::HFILE_ERROR);
  // A refused close leaves the file counted as open and still readable. The fault covers one call,
  // so the later close succeeds and the count falls back.
  EXPECT_EQ(platformOpenFileCount(), before + 1);
  char c = 0;
  EXPECT_EQ(win::_lread(h, &c, 1), 1);
  EXPECT_EQ(win::_lclose(h), 0);
  EXPECT_EQ(platformOpenFileCount(), before);
}

// ---- message box and host report ---------------------------------------------------------------

std::vector<std::string> seen;
// Both callbacks write to the shared vector seen and join their arguments with a bar, so one
// comparison checks values, number and order of calls. A test must clear seen before it installs
// one of them.
void sink(const char *caption, const char *text) { seen.push_back(std::string(caption) + "|" + text); }
void report(int16_t message, const char *fileName) {
  seen.push_back(std::to_string(message) + "|" + fileName);
}

int lines(const std::string &s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

TEST(MessageBox, GoesToTheSinkAndNullRestoresTheDefault) {
  const char *text = "\n*** WKS error 27 - WKSNEXTR: Read Error\n";
  seen.clear();
  platformSetMessageSink(sink);
  MessageBox(GetActiveWindow(), text, "QZNV-WKS", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(seen, std::vector<std::string>{std::string("QZNV-WKS|") + text});

  platformSetMessageSink(nullptr);
#ifdef _WIN32
  // The skip returns from the test here, after the sink part has already been checked.
  GTEST_SKIP() << "without a sink Windows shows the system's box: win32/test_message_box.cpp";
#endif
  testing::internal::CaptureStderr();
  MessageBox(GetActiveWindow(), text, "QZNV-WKS", MB_OK | MB_ICONINFORMATION);
  std::string err = testing::internal::GetCapturedStderr();
  // Still one entry, so the removed sink was not called again.
  EXPECT_EQ(seen.size(), 1u);
  // The text itself has a newline at both ends, yet the default output must be a single line with
  // its newline last.
  EXPECT_EQ(lines(err), 1);
  EXPECT_EQ(err.back(), '\n');
  EXPECT_NE(err.find("QZNV-WKS"), std::string::npos);
  EXPECT_NE(err.find("*** WKS error 27 - WKSNEXTR: Read Error"), std::string::npos);
}

TEST(HostReport, GoesToTheSinkAndNullRestoresTheDefault) {
  seen.clear();
  platformSetHostReport(report);
  QzReportError(10690, "budget.wk1");
  QzReportError(11060, "plan.wks");
  EXPECT_EQ(seen, (std::vector<std::string>{"10690|budget.wk1", "11060|plan.wks"}));

  platformSetHostReport(nullptr);
  testing::internal::CaptureStderr();
  QzReportError(11060, "plan.wks");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(err.empty());
  EXPECT_NE(err.find("plan.wks"), std::string::npos);
}

TEST(LocalInit, Succeeds) { EXPECT_NE(LocalInit(0, 0, 2048), 0); }

} // namespace

// ---- decimal text ----------------------------------------------------------------------------

namespace {

// Against snprintf's "%.*llu" and "%.*d", which these stand in for.
TEST(DecimalText, DigitsOfEveryWidthAndPaddingAsPrintfWritesThem) {
  // The values sit on both sides of points where the digit count changes or 32 bits run out.
  // UINT64_MAX has 20 digits, so with the terminator 21 of the 32 characters are used.
  const uint64_t values[] = {0u, 1u, 9u, 10u, 99u, 100u, 4294967295u, 4294967296u,
                             9999999999u, 10000000000u, 9007199254740992u,
                             999999999999999999u, 1000000000000000000u, UINT64_MAX};
  for (uint64_t v : values)
    for (int minDigits : {1, 2, 4, 12, 20}) {
      char want[32], got[32];
      std::snprintf(want, sizeof want, "%.*llu", minDigits, static_cast<unsigned long long>(v));
      // The filler makes a missing terminator visible, since the string would then run on into
      // 0x5A bytes.
      std::memset(got, 0x5A, sizeof got);
      int n = decimalDigits(got, v, minDigits);
      EXPECT_STREQ(got, want) << v << " with " << minDigits;
      EXPECT_EQ(n, static_cast<int>(std::strlen(want)));
    }
  // The smallest value is written as a subtraction because 2147483648 does not fit an int. It has
  // no positive counterpart in 32 bits, so a plain negation inside the conversion would overflow.
  const int32_t signedValues[] = {0, 7, -7, 42, -42, 2147483647, -2147483647 - 1};
  for (int32_t v : signedValues)
    for (int minDigits : {1, 2, 4}) {
      char want[32], got[32];
      // The precision counts digits and leaves out the sign: -7 with 4 gives "-0007", and the
      // returned length is 5.
      std::snprintf(want, sizeof want, "%.*d", minDigits, v);
      int n = decimalText(got, v, minDigits);
      EXPECT_STREQ(got, want) << v << " with " << minDigits;
      EXPECT_EQ(n, static_cast<int>(std::strlen(want)));
    }
}

} // namespace
