// tempfile.h - temporary files that no ending of the run leaves behind:
// where the system can, they have no name until they take their place (so
// that not even SIGKILL leaves one); otherwise a failed run removes them
// through the destructor, and SIGINT, SIGTERM and SIGHUP through a handler
// that removes them and then ends the process by the same signal, so that
// its exit status is the signal's usual one.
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

  // Creates a new private file in dir ("" is the current folder), open for
  // reading and writing: without a name where the system has such files,
  // else as dir/prefixXXXXXX. False with errno set when it cannot.
  bool create(const std::string &dir, const std::string &prefix);
  // The same for a file that is read back by a path while it is open
  // (openPath): it is made with a name, which is removed at once where the
  // system can open an open file again by a path of its own.
  bool createForReading(const std::string &dir, const std::string &prefix);
  int fd() const { return fd_; }
  // The path by which the open file can be opened again.
  const std::string &openPath() const { return path_; }
  // The folder and the name it was made with, for messages.
  const std::string &shownPath() const { return shown_; }
  // Whether the file has a name, which close() keeps.
  bool named() const { return slot_ >= 0; }
  // Closes a named file (it stays until the destructor or a rename); false
  // with errno set when the close reported an error. A file without a name
  // stays open: closing would end it.
  bool close();
  // Makes the file target's content: it takes target's name, replacing
  // what was there, and from then on nothing removes it. False with errno
  // set. Interrupts that come during it wait and are then ignored: the run
  // goes on to its end, its output in place.
  bool renameTo(const std::string &target);

private:
  bool publish(const std::string &name);
  bool createNamed();
  bool setStem(const std::string &dir, const std::string &prefix);
  int fd_ = -1;
  int slot_ = -1;      // where the interrupt's cleanup finds the name
  std::string path_;   // the name, or the path of the open file
  std::string stem_;   // dir/prefix, for the name that a nameless file takes
  std::string shown_;
};

// Removes every temporary file that still exists, for an ending that runs
// no destructors. Allocates nothing; safe in a signal handler.
void removeTempFilesNow();

} // namespace wksimport

#endif
