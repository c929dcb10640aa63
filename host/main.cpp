// main.cpp - wksimport: writes the records of a WKS or WK1 worksheet's
// "Database" range as CSV, TSV, JSON or JSON Lines.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>

#include "messages.h"
#include "options.h"
#include "session.h"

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

} // namespace

int main(int argc, char **argv) {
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
