// session.h - one run of wksimport: open the worksheet through the library,
// take the field list, read the records and write them.
#ifndef WKSIMPORT_SESSION_H
#define WKSIMPORT_SESSION_H

#include "options.h"

namespace wksimport {

enum ExitStatus : int {
  STATUS_OK = 0,
  STATUS_NOT_IMPORTED = 1,  // the worksheet could not be imported
  STATUS_USAGE = 2,         // bad arguments
  STATUS_READ_ERRORS = 3,   // imported, but the library reported reading errors
};

// Runs the import that the options describe; messages go to standard error.
ExitStatus runImport(const Options &options);

} // namespace wksimport

#endif
