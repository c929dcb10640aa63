// Replays the inputs that the fuzz targets once broke, and the seed corpus,
// through the same drivers as the fuzz targets: every input must keep every
// promise that the drivers check, and run clean under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/driver.cpp" // the drivers themselves, not a copy
#include "tests/builder.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const std::string &dir) {
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string drive(const char *(*driver)(const uint8_t *, size_t), const fs::path &file) {
  wkb::Bytes input = wkb::readFile(file.string());
  const char *broken = driver(input.data(), input.size());
  return broken ? broken : "";
}

// Each kept input names its target: import-* for the import driver,
// wscanf-* for the formatted cell reader.
TEST(FuzzRegressions, EveryKeptInputKeepsEveryPromise) {
  auto files = filesIn(QZNV_SOURCE_DIR "/fuzz/regressions");
  ASSERT_FALSE(files.empty());
  for (const fs::path &file : files) {
    std::string name = file.filename().string();
    SCOPED_TRACE(name);
    if (name.rfind("import-", 0) == 0) EXPECT_EQ(drive(qzfuzz::driveImport, file), "");
    else if (name.rfind("wscanf-", 0) == 0) EXPECT_EQ(drive(qzfuzz::driveScan, file), "");
    else ADD_FAILURE() << "a kept input must be named import-* or wscanf-*";
  }
}

TEST(FuzzRegressions, EverySeedKeepsEveryPromise) {
  auto files = filesIn(QZNV_SOURCE_DIR "/fuzz/seeds");
  ASSERT_GT(files.size(), 20u);
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_EQ(drive(qzfuzz::driveImport, file), "");
    EXPECT_EQ(drive(qzfuzz::driveScan, file), "");
  }
}

} // namespace
