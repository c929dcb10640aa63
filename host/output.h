// output.h - buffered output to standard output or to a file that replaces
// its target only when the run finished.
#ifndef WKSIMPORT_OUTPUT_H
#define WKSIMPORT_OUTPUT_H

#include <string>
#include <string_view>
#include <vector>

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

// A temporary file beside the target, renamed onto it by commit(); removed
// when it is destroyed uncommitted.
class ReplacingFile {
public:
  ReplacingFile() = default;
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // Creates the temporary file; false with errno set when it cannot.
  bool create(const std::string &target);
  int fd() const { return fd_; }
  // Closes the temporary file and renames it onto the target.
  bool commit();

private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

} // namespace wksimport

#endif
