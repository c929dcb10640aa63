// test_host_layers.cpp - the shape of wksimport's sources: its folders are layers whose includes
// point down only, the system calls stand in the system's own folder, and
// every source file opens with a line that says what it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path HOST = QZNV_SOURCE_DIR "/host";

// The layers from the top: a file may include its own layer's headers and
// those of the layers below it. text/ and files/ stand side by side at the
// bottom and know nothing of each other.
int layerOf(const std::string &folder) {
  static const std::map<std::string, int> LAYERS{
      {"", 4}, {"run", 3}, {"cli", 2}, {"formats", 1}, {"text", 0}, {"files", 0}};
  auto at = LAYERS.find(folder);
  return at == LAYERS.end() ? -1 : at->second;
}

std::string topFolder(const fs::path &relative) {
  auto it = relative.begin();
  return std::next(it) == relative.end() ? std::string() : it->string();
}

struct Source {
  fs::path relative;
  std::vector<std::string> lines;
};

std::vector<Source> hostSources() {
  std::vector<Source> sources;
  for (const auto &entry : fs::recursive_directory_iterator(HOST)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    Source s{fs::relative(entry.path(), HOST), {}};
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) s.lines.push_back(line);
    sources.push_back(std::move(s));
  }
  return sources;
}

} // namespace

TEST(HostLayers, IncludesPointDownOnly) {
  const std::vector<Source> sources = hostSources();
  ASSERT_GT(sources.size(), 20u);
  const std::regex include(R"(^#include "([a-z0-9_]+)/[^"]+")");
  for (const Source &s : sources) {
    const std::string from = topFolder(s.relative);
    ASSERT_GE(layerOf(from), 0) << s.relative << " is in no layer";
    for (const std::string &line : s.lines) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string to = m[1];
      if (to == "testkit") ADD_FAILURE() << s.relative << ": " << line;
      if (to == from) continue;
      EXPECT_GE(layerOf(to), 0) << s.relative << ": " << line;
      EXPECT_LT(layerOf(to), layerOf(from)) << s.relative << " points up or aside: " << line;
    }
  }
}

TEST(HostLayers, OnlyTheSystemFoldersCallTheSystem) {
  // dlfcn.h is the calendar's, which is built on POSIX alone.
  const std::regex systemHeader(R"(^#include <(unistd|windows|io|fcntl|signal|sys/[a-z]+)\.h>)");
  for (const Source &s : hostSources()) {
    const std::string path = s.relative.generic_string();
    const bool system = path.starts_with("files/posix/") || path.starts_with("files/win32/");
    for (const std::string &line : s.lines)
      EXPECT_FALSE(!system && std::regex_search(line, systemHeader)) << path << ": " << line;
  }
}

TEST(HostLayers, EverySourceSaysWhatItHolds) {
  for (const Source &s : hostSources()) {
    if (s.relative.extension() != ".cpp") continue;
    const std::string name = s.relative.filename().string();
    ASSERT_FALSE(s.lines.empty()) << s.relative;
    EXPECT_TRUE(s.lines[0].starts_with("// " + name + " - ")) << s.relative << ": " << s.lines[0];
  }
}
