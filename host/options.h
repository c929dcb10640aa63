// options.h - the command line of wksimport.
#ifndef WKSIMPORT_OPTIONS_H
#define WKSIMPORT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace wksimport {

enum class Format { Csv, Tsv, Json, Jsonl };

// --type FIELD=TYPE: FIELD is a field name or index, resolved once the
// field list is known.
struct TypeRequest {
  std::string field;
  int16_t code;
};

struct Options {
  std::string file;  // "-": standard input
  Format format = Format::Csv;
  bool listFields = false;
  std::vector<TypeRequest> types;
  int32_t firstRecord = 1;
  std::optional<int32_t> lastRecord;  // none: up to the last record
  std::optional<std::string> output;  // none (or "-" given): standard output
  bool quiet = false;                 // no library messages, no warnings
  bool raw = false;                   // typed values as received, not checked
};

enum class Action { Run, Help, Version, UsageError };

struct ParseResult {
  Action action = Action::Run;
  Options options;
  std::string error;  // one line, for Action::UsageError
};

ParseResult parseOptions(std::span<const char *const> args);

std::string usageText();  // the synopsis lines
// The line after a usage error's message.
constexpr const char *TRY_HELP = "Try 'wksimport --help'.";
std::string helpText();   // the synopsis, every option and the type names

} // namespace wksimport

#endif
