// output.h - buffered output, and the target it goes to: standard output or
// a file that is replaced only when the run finished.
#ifndef WKSIMPORT_OUTPUT_H
#define WKSIMPORT_OUTPUT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/system.h"
#include "files/tempfile.h"

namespace wksimport {

// Writes through a buffer of its own to a file descriptor. A failed write is
// remembered; later writes are dropped and flush() reports it.
class Output {
public:
  explicit Output(int fd);
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  void write(std::string_view s) {
    if (s.size() > buffer_.size() - used_) {
      drain();
      if (s.size() > buffer_.size()) {
        writeAll(s);
        return;
      }
    }
    s.copy(buffer_.data() + used_, s.size());
    used_ += s.size();
  }
  void put(char c) {
    if (used_ == buffer_.size()) drain();
    buffer_[used_++] = c;
  }
  // Free room for n bytes at the end of the buffer (written out first when
  // it has less); null when the buffer is smaller than n. What the caller
  // writes there counts once it calls advance().
  char *room(size_t n) {
    if (n > buffer_.size()) return nullptr;
    if (n > buffer_.size() - used_) drain();
    return buffer_.data() + used_;
  }
  void advance(size_t n) { used_ += n; }
  // Writes what is buffered; false when any write failed (errno is kept).
  bool flush();
  int error() const { return error_; }

private:
  void drain();
  void writeAll(std::string_view s);

  int fd_;
  std::vector<char> buffer_;
  size_t used_ = 0;
  int error_ = 0;
};

// Where the records go: standard output, a device or pipe written in place,
// or a regular file that a temporary file beside it replaces only when the
// run finished. A file that is replaced keeps its permission bits (and, for
// root, its owner and group); a symbolic link is followed and stays; a file
// that the user may not write is refused, as a plain write would be.
class OutputTarget {
public:
  enum class Opened { Ok, IsTheInput, Failed };

  OutputTarget() = default;
  ~OutputTarget();  // an uncommitted temporary file is removed
  OutputTarget(const OutputTarget &) = delete;
  OutputTarget &operator=(const OutputTarget &) = delete;

  // name: none for standard output. input: the worksheet's file, when it is
  // a regular one; the output may not be that file under any of its names.
  // Failed leaves a sentence in error.
  Opened open(const std::optional<std::string> &name, std::optional<FileId> input,
              std::string &error);
  int fd() const { return fd_; }
  // For messages: the name given, or "standard output".
  const std::string &shownName() const { return shown_; }
  // Makes what was written the target's content (for a file: synced, then
  // renamed onto it). False with errno set.
  bool commit();

private:
  std::string shown_;
  std::string target_;  // the file that is replaced, links followed
  int fd_ = -1;
  bool inPlace_ = false;
  TempFile temp_;
};

} // namespace wksimport

#endif
