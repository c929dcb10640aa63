// options.h - the command line of wksimport.
#ifndef WKSIMPORT_OPTIONS_H
#define WKSIMPORT_OPTIONS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calendar_options.h"
#include "codepage.h"

namespace wksimport {

enum class Format { Csv, Tsv, Json, Jsonl, Ics };
// Where the field names come from: the range's first row, or the column letters.
enum class Header { FirstRow, None };
// How numbers and date numbers are written: the library's text, or exactly.
enum class Numbers { Library, Exact };
enum class Dates { Library, Iso };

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
  bool info = false;                  // --info: what the worksheet holds
  std::string range = "Database";     // --range: a name, bounds text or "all"
  Header header = Header::FirstRow;
  Numbers numbers = Numbers::Library;
  Dates dates = Dates::Library;
  CodePage codePage = CodePage::Cp437;
  CalendarOptions calendar;           // for Format::Ics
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
