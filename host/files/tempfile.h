// tempfile.h - temporary files that no ending of the run leaves behind: a
// failed run removes them through the destructor, SIGINT, SIGTERM and SIGHUP
// through a handler that removes them and then ends the process by the same
// signal, so that its exit status is the signal's usual one.
#ifndef WKSIMPORT_TEMPFILE_H
#define WKSIMPORT_TEMPFILE_H

#include <string>

namespace wksimport {

class TempFile {
public:
  TempFile() = default;
  ~TempFile();
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;

  // Creates a new private file dir/prefixXXXXXX (dir "" is the current
  // folder), open for reading and writing; false with errno set when it
  // cannot.
  bool create(const std::string &dir, const std::string &prefix);
  int fd() const { return fd_; }
  const std::string &path() const { return path_; }
  // Closes the file (it stays until the destructor or a rename);
  // false with errno set when the close reported an error.
  bool close();
  // Closes the file and renames it onto target; from then on it is
  // target's content and nothing removes it. False with errno set.
  bool renameTo(const std::string &target);

private:
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds the path
  std::string path_;
};

// Removes every temporary file that still exists, for an ending that runs
// no destructors. Allocates nothing; safe in a signal handler.
void removeTempFilesNow();

} // namespace wksimport

#endif
