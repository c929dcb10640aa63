// messages.h - what wksimport says on standard error: the library's message
// boxes, each shown once with a count for the same box repeated, and its own
// one-line sentences.
#ifndef WKSIMPORT_MESSAGES_H
#define WKSIMPORT_MESSAGES_H

#include <string_view>

namespace wksimport {

// Makes this module the library's message sink. With quiet, boxes are
// counted but not shown.
void receiveLibraryMessages(bool quiet);
// The message boxes that the library raised since receiveLibraryMessages.
int libraryMessageCount();
// Ends a run of repeated boxes with its count line; call before anything
// else goes to standard error and at the end of a run.
void endRepeatedMessages();

// "wksimport: SENTENCE" as one line, after any pending count line.
void complain(std::string_view sentence);
// The same for a usage error, then the line that points to --help.
void complainUsage(std::string_view sentence);
// The same as complain, unless quiet.
void warn(std::string_view sentence);

// The one line for a run that ran out of memory; allocates nothing.
void complainOutOfMemory();

} // namespace wksimport

#endif
