// test_errors.cpp - wkser and the toolkit's message table: every code shows its own text in
// the box, a code outside 1..40 shows entry 0 with its own number, and the
// code comes back unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "testkit/capture.h"
#include "worksheet/wks.h"

namespace {

struct Message {
  int16_t code;
  const char *text;
};

const char *const INVALID = "wkser: invalid error value";

const Message TABLE[] = {
    {0, INVALID},
    {1, "Duplicate range name"},
    {2, "No space for new symbol entry (malloc)"},
    {3, "No space for range name (malloc)"},
    {4, "Bad character in formula"},
    {5, "Bad column specified in formula"},
    {6, "Bad row specified in formula"},
    {7, "Invalid range name"},
    {8, "Internal error 1: range symbol table error"},
    {9, "Internal error 2: range symbol table error"},
    {10, "No room to malloc string"},
    {11, "String is too long"},
    {12, "Real is too long, or has invalid format"},
    {13, "Output buffer exhausted"},
    {14, "Syntax error"},
    {15, "Bad function name"},
    {16, "Out of space in output buffer"},
    {17, "Function has wrong number of arguments"},
    {18, "No room in decode output buffer"},
    {19, "Out of reconstruct string stack space"},
    {20, "Evaluation stack overflow"},
    {21, "Bad evaluation stack entry"},
    {22, "Unimplemented operator or function"},
    {23, "WKSACOL: Column out of range"},
    {24, "WKSAROW: Row out of range"},
    {25, "WKSCLOSE: Error closing file"},
    {26, "WKSFORM: Encoded formula too long"},
    {27, "WKSNEXTR: Read Error"},
    {28, "WKSRANG: lseek Error"},
    {29, "WKSSUMT: exceeded maximum formula size"},
    {30, "WKSSUMT: column out of range"},
    {31, "WKSSUMT: row out of range"},
    {32, "WKSWREC: Write Error"},
    {33, "WPARM11: column out of range"},
    {34, "WPARM11: width out of range"},
    {35, "WSCANF: lseek Error"},
    {36, "WKSNEXTC: Lotus Worksheet Unsorted"},
    {37, "WKSOPEN: Both worksheet names are empty"},
    {38, "WKSOPEN: Error opening file"},
    {39, "WKSOPEN: Not WKS or WK1 file"},
    {40, "WKSOPEN: Error closing file"},
    // Outside the table: entry 0, with the number as passed.
    {-1, INVALID},
    {41, INVALID},
    {32767, INVALID},
    {-32768, INVALID},
};

TEST(Wkser, EveryCodeShowsItsTextOnceAndComesBack) {
  for (const Message &m : TABLE) {
    SCOPED_TRACE(m.code);
    Capture cap;
    EXPECT_EQ(wkser(m.code), m.code);
    const std::string expected =
        "\n*** WKS error " + std::to_string(m.code) + " - " + m.text + "\n";
    EXPECT_EQ(cap.boxes, std::vector<std::string>{expected});
    EXPECT_EQ(cap.captions, std::vector<std::string>{"QZNV-WKS"});
    EXPECT_TRUE(cap.reports.empty());
  }
}

// The handle's error field already holds the code when the box appears.
const WKSFILE *watched = nullptr;
std::vector<int16_t> errorAtBox;
void watchError(const char *, const char *) { errorAtBox.push_back(watched->error); }

TEST(Wkser, RaisingStoresTheCodeBeforeShowingIt) {
  WKSFILE wks{};
  watched = &wks;
  errorAtBox.clear();
  platformSetMessageSink(watchError);
  int16_t r = wksRaise(&wks, 36);
  platformSetMessageSink(nullptr);
  EXPECT_EQ(r, 36);
  EXPECT_EQ(wks.error, 36);
  EXPECT_EQ(errorAtBox, std::vector<int16_t>{36});
}

} // namespace
