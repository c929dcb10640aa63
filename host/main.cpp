// main.cpp - wksimport: writes the records of a WKS or WK1 worksheet's
// "Database" range as CSV, TSV, JSON or JSON Lines.
#include <cstdio>
#include <span>
#include <string>

#include "options.h"
#include "session.h"

int main(int argc, char **argv) {
  using namespace wksimport;
  std::span<const char *const> args(argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0));
  ParseResult parsed = parseOptions(args);
  switch (parsed.action) {
  case Action::Help:
    std::fputs(helpText().c_str(), stdout);
    return STATUS_OK;
  case Action::Version:
    std::fputs("wksimport " WKSIMPORT_VERSION "\n", stdout);
    return STATUS_OK;
  case Action::UsageError: {
    std::string text = "wksimport: " + parsed.error + "\n" + usageText() +
                       "Try 'wksimport --help' for more information.\n";
    std::fputs(text.c_str(), stderr);
    return STATUS_USAGE;
  }
  case Action::Run: break;
  }
  return runImport(parsed.options);
}
