// test_readonly.cpp - the worksheet is only ever read: an import opens it read-only, leaves its
// bytes and times as they were, and closes every file it opened, also when
// IMPORTOPEN fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "import/import.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"

namespace {

using wkb::Bytes;
using wkb::Sheet;

// Descriptors of this process, as /proc/self/fd lists them.
std::vector<int> openDescriptors() {
  std::vector<int> fds;
  DIR *dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  int own = dirfd(dir);
  while (dirent *e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

// The open flags of the descriptors that lead to path; empty when none does.
std::vector<int> flagsOfDescriptorsTo(const std::string &path) {
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return {};
  std::vector<int> flags;
  for (int fd : openDescriptors()) {
    char link[PATH_MAX];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    if (std::strcmp(link, real) != 0) continue;
    Bytes raw = wkb::readFile("/proc/self/fdinfo/" + std::to_string(fd));
    std::string info(raw.begin(), raw.end());
    size_t at = info.find("flags:");
    if (at != std::string::npos) flags.push_back(static_cast<int>(std::strtol(info.c_str() + at + 6, nullptr, 8)));
  }
  return flags;
}

Sheet calendar() {
  Sheet s;
  s.bof().range("Database", 0, 0, 2, 2);
  s.label(0, 0, "'Name").label(1, 0, "'Date").label(2, 0, "'Time");
  s.label(0, 1, "'Smith").number(1, 1, 36526.75, wkb::FMT_DMY).label(2, 1, "'9:30 PM");
  s.label(0, 2, "'Jones").label(1, 2, "'12/25/93").number(2, 2, 0.5, wkb::FMT_TIME);
  return s.eof();
}

TEST(ReadOnly, ImportLeavesTheFileAsItWas) {
  Bytes content = calendar().bytes;
  wkb::TempFile file(content);
  // A modification time in the past, so that any write would show.
  timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.path(), times, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(file.path(), &before), 0);

  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, file.path(), IN_ALL_EVENTS), 0);

  Capture cap;
  ASSERT_EQ(IMPORTOPEN(file.path(), 0, 0), 2);
  std::vector<int> flags = flagsOfDescriptorsTo(file.path());
  ASSERT_EQ(flags.size(), 1u) << "one descriptor on the worksheet while the import is open";
  EXPECT_EQ(flags[0] & O_ACCMODE, O_RDONLY);
  uint16_t block = GETIMPORTFIELDS();
  ASSERT_NE(block, 0);
  EXPECT_EQ(GlobalFree(block), 0);
  for (int16_t n = 1; n <= 2; ++n) {
    SETIMPORTRECORD(n);
    for (int16_t f = 2; f >= 0; --f) { // right to left: every read rescans the file
      char text[32];
      HOSTDATE date{};
      int16_t value = 0;
      EXPECT_EQ(GETIMPORTSTRING(f, text, sizeof text), 1);
      GETIMPORTDATE(f, &date, FT_DATETIME);
      GETIMPORTINT(f, &value, FT_TIME);
    }
  }
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_TRUE(cap.events.empty());
  EXPECT_TRUE(flagsOfDescriptorsTo(file.path()).empty());

  struct stat after {};
  ASSERT_EQ(stat(file.path(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(wkb::readFile(file.path()), content);

  // What the system saw: opened, read, closed without writing; never modified.
  uint32_t seen = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
    for (char *p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event *>(p)->len)
      seen |= reinterpret_cast<inotify_event *>(p)->mask;
  close(watch);
  EXPECT_TRUE(seen & IN_OPEN);
  EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
  EXPECT_FALSE(seen & IN_MODIFY);
  EXPECT_FALSE(seen & IN_CLOSE_WRITE);
  EXPECT_FALSE(seen & IN_ATTRIB);
}

struct FailedOpen {
  const char *name;
  Bytes content;       // written to a file when not empty or when makeFile
  bool makeFile;
  int16_t message;     // host report
  std::string box;     // toolkit box, or empty
};

TEST(ReadOnly, EveryFileIsClosedAfterAFailedOpen) {
  const std::string read27 = wksBox(27, "WKSNEXTR: Read Error");
  Bytes badVersion = Sheet().bof(0x0405).eof().bytes;
  Bytes eofFirst = Sheet().eof().bof().bytes;
  Bytes sixBytes = Sheet().bof().bytes;
  Bytes noRange = Sheet().bof().range("Data", 0, 0, 1, 1).label(0, 0, "'A").eof().bytes;
  Bytes rangeAfterCell = Sheet().bof().label(0, 0, "'A").range("Database", 0, 0, 1, 1).eof().bytes;
  const std::vector<FailedOpen> table = {
      {"empty name", {}, false, 10690, wksBox(37, "WKSOPEN: Both worksheet names are empty")},
      {"missing file", {}, false, 10690, wksBox(38, "WKSOPEN: Error opening file")},
      {"empty file", {}, true, 10690, read27},
      {"BOF record only, 6 bytes", sixBytes, true, 10690, read27},
      {"EOF record first", eofFirst, true, 10690, ""},
      {"unknown version", badVersion, true, 10690, wksBox(39, "WKSOPEN: Not WKS or WK1 file")},
      {"no Database range", noRange, true, 11060, ""},
      {"Database range after the first cell", rangeAfterCell, true, 11060, ""},
  };
  std::vector<int> fdsBefore = openDescriptors();
  for (const FailedOpen &row : table) {
    SCOPED_TRACE(row.name);
    std::string path;
    std::unique_ptr<wkb::TempFile> file;
    if (row.makeFile) {
      file = std::make_unique<wkb::TempFile>(row.content);
      path = file->path();
    } else if (std::string(row.name) == "missing file") {
      path = std::string(QZNV_BINARY_DIR) + "/no-such-folder/missing.wk1";
    }
    size_t fdsWithFile = openDescriptors().size();
    Capture cap;
    EXPECT_EQ(IMPORTOPEN(path.c_str(), 0, 0), 0);
    ASSERT_EQ(cap.reports.size(), 1u);
    EXPECT_EQ(cap.reports[0].message, row.message);
    EXPECT_EQ(cap.reports[0].fileName, path);
    EXPECT_EQ(cap.boxes, row.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.box});
    EXPECT_EQ(platformOpenFileCount(), 0);
    EXPECT_EQ(openDescriptors().size(), fdsWithFile);
    EXPECT_EQ(IMPORTCLOSE(), 0); // nothing is open: nothing to close
    EXPECT_EQ(platformOpenFileCount(), 0);
  }
  EXPECT_EQ(openDescriptors().size(), fdsBefore.size());
}

TEST(ReadOnly, EveryFileIsClosedAfterImportClose) {
  wkb::TempFile good(calendar().bytes);
  // A range search that breaks off with a read error leaves the import open.
  Bytes broken = Sheet().bof().range("Database", 0, 0, 1, 1).bytes;
  broken.resize(broken.size() - 2);
  wkb::TempFile cut(broken);
  size_t fdsBefore = openDescriptors().size();

  Capture cap;
  ASSERT_EQ(IMPORTOPEN(good.path(), 0, 0), 2);
  EXPECT_EQ(platformOpenFileCount(), 1);
  EXPECT_EQ(openDescriptors().size(), fdsBefore + 1);
  // Opening over an open import closes the earlier file first.
  ASSERT_EQ(IMPORTOPEN(good.path(), 0, 0), 2);
  EXPECT_EQ(platformOpenFileCount(), 1);
  EXPECT_EQ(openDescriptors().size(), fdsBefore + 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), 0);
  EXPECT_EQ(openDescriptors().size(), fdsBefore);
  EXPECT_EQ(IMPORTCLOSE(), 0); // a second close closes nothing
  EXPECT_TRUE(cap.events.empty());

  // The bounds stand at A1:C3 from the import above: the count is 2.
  EXPECT_EQ(IMPORTOPEN(cut.path(), 0, 0), 2);
  EXPECT_EQ(cap.events, std::vector<std::string>{"box:" + wksBox(27, "WKSNEXTR: Read Error")});
  EXPECT_EQ(platformOpenFileCount(), 1);
  EXPECT_EQ(IMPORTCLOSE(), 0);
  EXPECT_EQ(platformOpenFileCount(), 0);
  EXPECT_EQ(openDescriptors().size(), fdsBefore);
}

} // namespace
