// run.h - one run of wksimport: open the worksheet through the library,
// take the field list, and have the chosen writer write the records.
#ifndef WKSIMPORT_RUN_RUN_H
#define WKSIMPORT_RUN_RUN_H

#include "cli/messages.h"
#include "cli/options.h"

namespace wksimport {

// Runs the import that the options describe; messages go to standard error.
ExitStatus runImport(const Options &options);

} // namespace wksimport

#endif
