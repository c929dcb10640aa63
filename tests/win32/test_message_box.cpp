// test_message_box.cpp - Without a sink of the host's, a toolkit error is a real message box of
// the system's: USER's MessageBoxA, owned by the active window, with the
// caption QZNV-WKS, the framed toolkit line and the information icon.
// A CBT hook on this thread reads each box as it is activated and presses
// OK, so that no test waits for a user.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qznv-wks.h"
#include "testkit/builder.h"
#include "worksheet/wks.h"

namespace {

struct Box {
  std::string caption;
  std::string text;
  bool informationIcon;
};

std::vector<Box> shown;

std::string describe(const std::vector<Box> &boxes) {
  std::string d;
  for (const Box &b : boxes) d += "[" + b.caption + "|" + b.text + "] ";
  return d;
}
std::vector<HWND> boxWindows;
HHOOK hook;

std::vector<HWND> created;

bool isDialog(HWND w) {
  char cls[16] = {};
  return GetClassNameA(w, cls, sizeof cls) && std::string(cls) == "#32770";
}

// A box is a dialog (class #32770) with its text in the static control
// 0xFFFF. Each box is counted when it is created, and read and answered
// with OK when it is first activated; later activations of the same box,
// and windows that were not created as a box, are not counted.
LRESULT CALLBACK onCbt(int code, WPARAM w, LPARAM l) {
  HWND box = reinterpret_cast<HWND>(w);
  if (code == HCBT_CREATEWND && isDialog(box)) created.push_back(box);
  if (code == HCBT_ACTIVATE && std::find(created.begin(), created.end(), box) != created.end() &&
      std::find(boxWindows.begin(), boxWindows.end(), box) == boxWindows.end()) {
    boxWindows.push_back(box);
    char caption[128] = {}, text[256] = {};
    GetWindowTextA(box, caption, sizeof caption);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    // The icon's static control: 0x0014 in Windows' template, stc1 in wine's.
    HWND icon = GetDlgItem(box, 0x0014);
    if (!icon) icon = GetDlgItem(box, 0x0440);
    bool hasIcon = icon && SendMessageA(icon, STM_GETICON, 0, 0) != 0;
    shown.push_back({caption, text, hasIcon});
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(hook, code, w, l);
}

class SystemMessageBox : public testing::Test {
protected:
  void SetUp() override {
    shown.clear();
    boxWindows.clear();
    created.clear();
    platformSetMessageSink(nullptr);
    platformSetHostReport(nullptr);
    hook = SetWindowsHookExA(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
  }
  void TearDown() override { UnhookWindowsHookEx(hook); }
};

TEST_F(SystemMessageBox, ShowsTheToolkitLineUnderTheModuleName) {
  EXPECT_EQ(wkser(27), 27);
  ASSERT_EQ(shown.size(), 1u) << describe(shown);
  EXPECT_EQ(shown[0].caption, "QZNV-WKS");
  // USER keeps the text as given; the edit control's line ends are CR LF
  // at most, so compare without them.
  std::string text;
  for (char c : shown[0].text)
    if (c != '\r') text += c;
  EXPECT_EQ(text, "\n*** WKS error 27 - WKSNEXTR: Read Error\n");
  EXPECT_TRUE(shown[0].informationIcon);
}

TEST_F(SystemMessageBox, AFailedOpenShowsOneBoxAndReportsToTheHost) {
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-worksheet.wk1";
  testing::internal::CaptureStderr();
  EXPECT_EQ(IMPORTOPEN(missing.c_str(), 0, 0), 0);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown.size(), 1u) << describe(shown);
  EXPECT_NE(shown[0].text.find("WKS error 38 - WKSOPEN: Error opening file"), std::string::npos);
  // The host report's default is still a line on standard error.
  EXPECT_NE(err.find("10690"), std::string::npos) << err;
}

TEST_F(SystemMessageBox, AHostSinkTakesThePlaceOfTheBox) {
  static std::vector<std::string> sunk;
  sunk.clear();
  platformSetMessageSink([](const char *, const char *text) { sunk.emplace_back(text); });
  EXPECT_EQ(wkser(36), 36);
  platformSetMessageSink(nullptr);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(sunk, std::vector<std::string>{"\n*** WKS error 36 - WKSNEXTC: Lotus Worksheet Unsorted\n"});
}

} // namespace
