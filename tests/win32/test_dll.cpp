// test_dll.cpp - QZNV-WKS.DLL as a Windows host loads it: by file name or by module name,
// each export of QZNV-WKS.def reached by its ordinal and by its name (the
// same function), the host-side functions by name, and the DLL's own state,
// apart from the copy of the library that this test links.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "qznv-wks.h"
#include "testkit/builder.h"

namespace {

// NAME @ORDINAL of the EXPORTS section of the module definition.
std::vector<std::pair<std::string, int>> definitionExports() {
  std::vector<std::pair<std::string, int>> exports;
  std::ifstream in(QZNV_SOURCE_DIR "/QZNV-WKS.def");
  std::string line;
  bool inExports = false;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::string name, ordinal;
    if (!(words >> name)) continue;
    if (name == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (name == "IMPORTS" || name == "LIBRARY" || name == "DESCRIPTION") inExports = false;
    if (inExports && words >> ordinal && ordinal.size() > 1 && ordinal[0] == '@')
      exports.emplace_back(name, std::stoi(ordinal.substr(1)));
  }
  return exports;
}

class Dll : public testing::Test {
protected:
  void SetUp() override {
    dll = LoadLibraryA(QZNV_LIBRARY);
    ASSERT_NE(dll, nullptr) << "LoadLibraryA(" << QZNV_LIBRARY << "): " << GetLastError();
  }
  void TearDown() override {
    if (dll) {
      EXPECT_TRUE(FreeLibrary(dll));
    }
  }
  template <typename F> F byName(const char *name) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
  }
  template <typename F> F byOrdinal(int ordinal) {
    return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal))));
  }
  HMODULE dll = nullptr;
};

TEST_F(Dll, EveryExportIsReachedByOrdinalAndByName) {
  auto exports = definitionExports();
  ASSERT_GE(exports.size(), 9u);
  for (const auto &[name, ordinal] : exports) {
    SCOPED_TRACE(name);
    void *named = byName<void *>(name.c_str());
    EXPECT_NE(named, nullptr);
    EXPECT_EQ(byOrdinal<void *>(ordinal), named);
  }
  for (const char *name : {"QzGlobalLock", "QzGlobalUnlock", "QzGlobalFree", "QzGlobalSize",
                           "platformSetMessageSink", "platformSetHostReport"})
    EXPECT_NE(byName<void *>(name), nullptr) << name;
  // kernel32's names stay kernel32's: the DLL does not export them.
  for (const char *name : {"GlobalLock", "GlobalUnlock", "GlobalFree", "GlobalSize"})
    EXPECT_EQ(byName<void *>(name), nullptr) << name;
}

TEST_F(Dll, IsFoundByItsModuleName) {
  EXPECT_EQ(GetModuleHandleA("QZNV-WKS.DLL"), dll);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(dll, path, sizeof path), 0u);
  std::string file(path);
  EXPECT_EQ(file.substr(file.find_last_of("\\/") + 1), "QZNV-WKS.DLL");
}

std::vector<std::string> boxes;
std::vector<std::pair<int16_t, std::string>> reports;
void onBox(const char *, const char *text) { boxes.emplace_back(text); }
void onReport(int16_t message, const char *fileName) { reports.emplace_back(message, fileName); }

TEST_F(Dll, AnImportThroughTheOrdinals) {
  using Open = int16_t(QZ_API *)(const char *, int16_t, int32_t);
  using Close = int16_t(QZ_API *)();
  using Fields = uint16_t(QZ_API *)();
  using Record = int16_t(QZ_API *)(int16_t);
  using String = int16_t(QZ_API *)(int16_t, char *, uint16_t);
  using Int = int16_t(QZ_API *)(int16_t, int16_t *, int16_t);
  using Lock = void *(QZ_API *)(uint16_t);
  using Free = uint16_t(QZ_API *)(uint16_t);
  using Size = uint32_t(QZ_API *)(uint16_t);
  using SetSink = void(QZ_API *)(void (*)(const char *, const char *));
  using SetReport = void(QZ_API *)(void (*)(int16_t, const char *));
  auto open = byOrdinal<Open>(8);
  auto close = byOrdinal<Close>(9);
  auto fields = byOrdinal<Fields>(6);
  auto record = byOrdinal<Record>(7);
  auto string = byOrdinal<String>(4);
  auto integer = byOrdinal<Int>(3);
  auto lock = byName<Lock>("QzGlobalLock");
  auto unlock = byName<int(QZ_API *)(uint16_t)>("QzGlobalUnlock");
  auto release = byName<Free>("QzGlobalFree");
  auto size = byName<Size>("QzGlobalSize");
  auto setSink = byName<SetSink>("platformSetMessageSink");
  auto setReport = byName<SetReport>("platformSetHostReport");
  ASSERT_TRUE(open && close && fields && record && string && integer && lock && unlock &&
              release && size && setSink && setReport);
  // The DLL's copy, not the one linked into this test.
  EXPECT_NE(reinterpret_cast<void *>(open), reinterpret_cast<void *>(&IMPORTOPEN));

  boxes.clear();
  reports.clear();
  setSink(onBox);
  setReport(onReport);
  const std::string missing = std::string(QZNV_BINARY_DIR) + "/no-such-worksheet.wk1";
  EXPECT_EQ(open(missing.c_str(), 0, 0), 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"\n*** WKS error 38 - WKSOPEN: Error opening file\n"});
  EXPECT_EQ(reports, (std::vector<std::pair<int16_t, std::string>>{{10690, missing}}));

  wkb::Sheet sheet = wkb::Sheet::table({{"'Name", "'Count"}, {"'a"}, {"'b"}});
  sheet.bytes.resize(sheet.bytes.size() - 4); // EOF record off
  sheet.integer(1, 2, 42).eof();
  wkb::TempFile file(sheet.bytes);
  ASSERT_EQ(open(file.path(), 0, 0), 2);
  uint16_t block = fields();
  ASSERT_NE(block, 0);
  EXPECT_EQ(size(block), 2u + 24u * 2u);
  auto *list = static_cast<const FIELDLIST *>(lock(block));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 2);
  EXPECT_STREQ(list->entry[1].name, "Count");
  EXPECT_EQ(unlock(block), 0);
  EXPECT_EQ(release(block), 0);
  EXPECT_EQ(record(2), 1);
  char text[32];
  EXPECT_EQ(string(0, text, sizeof text), 1);
  EXPECT_STREQ(text, "b");
  int16_t value = 0;
  EXPECT_EQ(integer(1, &value, 20), 1);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(close(), 0);
  EXPECT_EQ(boxes.size(), 1u);
  setSink(nullptr);
  setReport(nullptr);
}

} // namespace
