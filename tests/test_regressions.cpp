// test_regressions.cpp - replays the inputs that the fuzz targets once broke, and the seed corpus,
// through the same drivers as the fuzz targets: every input must keep every
// promise that the drivers check, and run clean under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/driver.cpp" // the drivers themselves, not a copy
#include "testkit/builder.h"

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

void driveBoth(const std::vector<fs::path> &files) {
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(drive(qzfuzz::driveImport, file), "");
    EXPECT_EQ(drive(qzfuzz::driveScan, file), "");
  }
}

TEST(FuzzRegressions, EverySeedKeepsEveryPromise) {
  auto files = filesIn(QZNV_SOURCE_DIR "/fuzz/seeds");
  ASSERT_GT(files.size(), 20u);
  driveBoth(files);
}

// The real worksheets of the shared corpus, which the fuzz run also starts
// from; they are not copied into the tree.
TEST(FuzzRegressions, EveryCorpusWorksheetKeepsEveryPromise) {
  if (!fs::is_directory(QZNV_CORPUS_DIR)) GTEST_SKIP() << "no corpus at " QZNV_CORPUS_DIR;
  std::vector<fs::path> files;
  for (const char *dir : {"/public", "/sheetjs", "/database"})
    for (const fs::path &f : filesIn(QZNV_CORPUS_DIR + std::string(dir))) {
      std::string ext = f.extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext.size() == 4 && ext.rfind(".w", 0) == 0) files.push_back(f); // .wk1 .wks .wq1 .wk3
    }
  ASSERT_GT(files.size(), 10u);
  driveBoth(files);
}

} // namespace
