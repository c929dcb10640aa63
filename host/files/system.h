// system.h - the system calls that the files of wksimport stand on: one
// implementation per system (files/posix/, files/win32/), nothing but the
// calls themselves. Errors are errno values on both systems, so that the
// messages read the same ("No such file or directory").
#ifndef WKSIMPORT_FILES_SYSTEM_H
#define WKSIMPORT_FILES_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace wksimport {

// A file as the system knows it: two names of one file have the same id
// (device and inode; on Windows, volume serial number and file index).
struct FileId {
  uint64_t device;
  uint64_t inode;
  bool operator==(const FileId &) const = default;
};

namespace sys {

// What a name or an open file leads to.
struct FileFacts {
  bool exists = false;
  int error = 0;           // errno when it does not exist or cannot be asked
  bool directory = false;
  bool regular = false;    // a file on a disk (not a folder, a device or a pipe)
  bool readOnly = false;   // Windows' read-only attribute (POSIX asks by opening)
  FileId id{};
};
// Symbolic links followed.
FileFacts factsOf(const std::string &name);
FileFacts factsOfOpen(int fd);

int standardInput();
int standardOutput();
int standardError();
bool isTerminal(int fd);
// Whether the system's text files end their lines CR LF (Windows), not LF.
extern const bool CRLF_LINES;

// Open files, as descriptors; -1 with errno set when they cannot be opened.
int openForReading(const std::string &name);
// An existing file, device or pipe, written in place.
int openForWriting(const std::string &name);
// Whether a plain write to the existing file name would be let through:
// it is opened for writing and closed, neither truncated nor changed.
// False with errno set.
bool mayWrite(const std::string &name);

// Bytes read (0 at the end) or written, or -1 with errno set; an
// interrupted call is made again.
long readSome(int fd, void *buffer, size_t size);
long writeSome(int fd, const void *data, size_t size);
// False with errno set.
bool closeFile(int fd);
bool syncFile(int fd);

// The folder for temporary files (TMPDIR, /tmp; Windows' temporary path).
std::string temporaryFolder();
// name inside folder dir ("" is the current folder).
std::string joinPath(const std::string &dir, const std::string &name);
// The folder part of a path with its separator ("" for none), and the rest.
std::string folderOf(const std::string &path);
std::string baseOf(const std::string &path);
// Symbolic links in the last part of path followed to what they name, which
// need not exist yet. False with errno set for a loop of links.
bool followLinks(std::string &path);

// The longest path a temporary file may have, its terminating NUL included.
extern const size_t PATH_ROOM;
// A new private file stem + six letters or digits, open for reading and
// writing (never an existing file); stem becomes its name. -1 with errno set.
int createUnique(std::string &stem);
// A new file without a name in folder dir, open for reading and writing;
// -1 with errno set where the system or the file system has none.
int createNameless(const std::string &dir);
// Gives the nameless file open as fd the name stem + six letters or digits
// (a name not yet taken), which stem becomes (in room it already has, when
// it has room for the six). False with errno set, and no name made.
bool nameNameless(int fd, std::string &stem);
// A path that opens the file open as fd again, for as long as it is open
// (the file need have no name); empty where the system has none.
std::string reopenPath(int fd);

// The file open as fd replaces replaced: it takes the permissions (and, where
// the user may set them, owner and group) that replaced has.
void takeAttributes(int fd, const std::string &replaced);
// The file open as fd is new: it takes the permissions a new file gets.
void takeNewFileMode(int fd);
// Renames from onto to, replacing it. False with errno set.
bool replaceFile(const std::string &from, const std::string &to);
// Removes a file; allocates nothing, safe in an interrupt handler.
void removeFileNow(const char *path);

// cleanup runs when the user interrupts the run (SIGINT, SIGTERM, SIGHUP;
// a console event), and the run then ends as the interrupt ends it. A signal
// that was ignored when the program started (nohup) stays ignored.
void onInterrupt(void (*cleanup)());
// From now on interrupts are ignored; one that waits is dropped.
void ignoreInterrupts();

// While one lives, interrupts wait: what the cleanup reads is never seen
// half changed.
class InterruptsHeld {
public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld &) = delete;
  InterruptsHeld &operator=(const InterruptsHeld &) = delete;

private:
  alignas(8) unsigned char saved_[128];  // the signal mask before (POSIX's sigset_t)
};

} // namespace sys
} // namespace wksimport

#endif
