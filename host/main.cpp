// main.cpp - wksimport: writes the records of a WKS or WK1 worksheet's
// "Database" range as CSV, TSV, JSON, JSON Lines or an iCalendar file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>

#include "cli/messages.h"
#include "cli/options.h"
#include "files/tempfile.h"
#include "run/run.h"

namespace {

// Help and version text; a run whose text cannot be written fails.
int print(const std::string &text) {
  using namespace wksimport;
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    complain(std::string("cannot write standard output: ") + std::strerror(errno));
    return STATUS_NOT_IMPORTED;
  }
  return STATUS_OK;
}

int run(std::span<const char *const> args) {
  using namespace wksimport;
  ParseResult parsed = parseOptions(args);
  switch (parsed.action) {
  case Action::Help: return print(helpText());
  case Action::Version: return print("wksimport " WKSIMPORT_VERSION "\n");
  case Action::UsageError: complainUsage(parsed.error); return STATUS_USAGE;
  case Action::Run: break;
  }
  return runImport(parsed.options);
}

// The end when an exception cannot even be thrown: with no memory left,
// throwing std::bad_alloc itself fails and the runtime calls terminate. No
// destructor runs then, so the temporary files are removed here.
[[noreturn]] void terminated() {
  bool outOfMemory = true;
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
    } catch (...) {
      outOfMemory = false;
    }
  }
  wksimport::removeTempFilesNow();
  if (!outOfMemory) std::abort();
  wksimport::complainOutOfMemory();
  std::_Exit(wksimport::STATUS_NOT_IMPORTED);
}

} // namespace

int main(int argc, char **argv) {
  std::set_terminate(terminated);
  std::span<const char *const> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  // Running out of memory ends the run here, once every temporary file was
  // removed and the import closed on the way out.
  try {
    return run(args);
  } catch (const std::bad_alloc &) {
    wksimport::complainOutOfMemory();
    return wksimport::STATUS_NOT_IMPORTED;
  }
}
