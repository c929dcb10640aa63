#include "options.h"

#include <charconv>
#include <string_view>

#include "field_types.h"

namespace wksimport {
namespace {

std::optional<Format> parseFormat(std::string_view s) {
  if (s == "csv") return Format::Csv;
  if (s == "tsv") return Format::Tsv;
  if (s == "json") return Format::Json;
  if (s == "jsonl") return Format::Jsonl;
  if (s == "ics") return Format::Ics;
  return std::nullopt;
}

std::optional<int32_t> parseCount(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v < 1)
    return std::nullopt;
  return v;
}

// FROM or FROM- (from FROM to the last record), or FROM-TO.
bool parseRecords(std::string_view s, Options &o) {
  size_t dash = s.find('-');
  auto first = parseCount(s.substr(0, dash));
  if (!first) return false;
  o.firstRecord = *first;
  o.lastRecord.reset();
  if (dash == std::string_view::npos) return true;
  std::string_view rest = s.substr(dash + 1);
  if (rest.empty()) return true;
  auto last = parseCount(rest);
  if (!last || *last < *first) return false;
  o.lastRecord = *last;
  return true;
}

bool parseType(std::string_view s, Options &o) {
  size_t eq = s.rfind('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  auto code = parseFieldType(s.substr(eq + 1));
  if (!code) return false;
  o.types.push_back({std::string(s.substr(0, eq)), *code});
  return true;
}

// Applies an option's value; empty on success, else the usage message.
using Apply = std::string (*)(std::string_view value, Options &o);

// One command-line option: its names, whether it takes a value, what it does.
// Help and version end the parse with their action instead.
struct KnownOption {
  char shortName;  // 0: none
  std::string_view longName;
  bool takesValue;
  Action action;  // Action::Run for the options that configure a run
  Apply apply;    // null for the options that only set an action, and the calendar's
  bool calendar = false;  // an option of --format ics, taken by parseCalendarOption
};

constexpr KnownOption OPTIONS[] = {
    {'f', "format", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       auto f = parseFormat(v);
       if (!f)
         return "unknown format '" + std::string(v) + "' (use csv, tsv, json, jsonl or ics)";
       o.format = *f;
       return {};
     }},
    {0, "fields", false, Action::Run,
     [](std::string_view, Options &o) -> std::string {
       o.listFields = true;
       return {};
     }},
    {'t', "type", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (parseType(v, o)) return {};
       return "bad field type '" + std::string(v) +
              "' (use FIELD=TYPE, TYPE a name or a code 1 to 23; see --help)";
     }},
    {'r', "records", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (parseRecords(v, o)) return {};
       return "bad record range '" + std::string(v) + "' (use FROM or FROM-TO, counting from 1)";
     }},
    {'o', "output", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (v.empty()) return "option '--output' needs a file";
       if (v == "-") o.output.reset();
       else o.output = std::string(v);
       return {};
     }},
    {'q', "quiet", false, Action::Run,
     [](std::string_view, Options &o) -> std::string {
       o.quiet = true;
       return {};
     }},
    {0, "raw", false, Action::Run,
     [](std::string_view, Options &o) -> std::string {
       o.raw = true;
       return {};
     }},
    {0, "info", false, Action::Run,
     [](std::string_view, Options &o) -> std::string {
       o.info = true;
       return {};
     }},
    {0, "range", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (v.empty()) return "the range is empty (use a name, A1..H20 or all)";
       o.range = std::string(v);
       return {};
     }},
    {0, "header", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (v == "first") o.header = Header::FirstRow;
       else if (v == "none") o.header = Header::None;
       else return "unknown header '" + std::string(v) + "' (use first or none)";
       return {};
     }},
    {0, "numbers", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (v == "library") o.numbers = Numbers::Library;
       else if (v == "exact") o.numbers = Numbers::Exact;
       else return "unknown number style '" + std::string(v) + "' (use library or exact)";
       return {};
     }},
    {0, "dates", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       if (v == "library") o.dates = Dates::Library;
       else if (v == "iso") o.dates = Dates::Iso;
       else return "unknown date style '" + std::string(v) + "' (use library or iso)";
       return {};
     }},
    {0, "codepage", true, Action::Run,
     [](std::string_view v, Options &o) -> std::string {
       auto page = parseCodePage(v);
       if (!page) return "unknown code page '" + std::string(v) + "' (use 437 or 850)";
       o.codePage = *page;
       return {};
     }},
    {0, "start", true, Action::Run, nullptr, true},
    {0, "date-order", true, Action::Run, nullptr, true},
    {0, "summary", true, Action::Run, nullptr, true},
    {0, "description", true, Action::Run, nullptr, true},
    {0, "location", true, Action::Run, nullptr, true},
    {0, "categories", true, Action::Run, nullptr, true},
    {0, "end-time", true, Action::Run, nullptr, true},
    {0, "duration", true, Action::Run, nullptr, true},
    {0, "alarm", true, Action::Run, nullptr, true},
    {0, "repeat", true, Action::Run, nullptr, true},
    {0, "repeat-week", true, Action::Run, nullptr, true},
    {0, "tz", true, Action::Run, nullptr, true},
    {'h', "help", false, Action::Help, nullptr},
    {0, "version", false, Action::Version, nullptr},
};

// The option that arg names, and the value written into it (--name=VALUE,
// -xVALUE), if any.
struct Named {
  const KnownOption *option = nullptr;
  std::optional<std::string_view> value;
};

Named findOption(std::string_view arg) {
  Named n;
  if (arg.starts_with("--")) {
    std::string_view name = arg.substr(2);
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      n.value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    for (const KnownOption &o : OPTIONS)
      if (o.longName == name) n.option = &o;
  } else {
    for (const KnownOption &o : OPTIONS)
      if (o.shortName != 0 && o.shortName == arg[1]) n.option = &o;
    if (n.option && arg.size() > 2) {
      if (!n.option->takesValue) n.option = nullptr;  // -hx is no option
      else n.value = arg.substr(2);
    }
  }
  return n;
}

ParseResult usageError(std::string message) {
  ParseResult r;
  r.action = Action::UsageError;
  r.error = std::move(message);
  return r;
}

} // namespace

ParseResult parseOptions(std::span<const char *const> args) {
  ParseResult result;
  std::vector<std::string_view> files;
  bool optionsEnd = false;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (optionsEnd || arg == "-" || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    Named named = findOption(arg);
    const KnownOption *option = named.option;
    if (!option) return usageError("unknown option '" + std::string(arg) + "'");
    const std::string shownName = arg.starts_with("--") ? "--" + std::string(option->longName)
                                                        : std::string(arg.substr(0, 2));
    if (!option->takesValue && named.value)
      return usageError("option '" + shownName + "' takes no value");
    if (option->takesValue && !named.value) {
      if (i + 1 == args.size()) return usageError("option '" + shownName + "' needs a value");
      named.value = args[++i];
    }
    if (option->action != Action::Run) {
      result.action = option->action;
      return result;
    }
    if (option->calendar) {
      if (auto bad = parseCalendarOption(shownName, *named.value, result.options.calendar))
        return usageError(*bad);
      continue;
    }
    if (std::string error = option->apply(named.value.value_or(""), result.options); !error.empty())
      return usageError(error);
  }

  if (files.empty()) return usageError("no worksheet file given");
  if (files.size() > 1) return usageError("unexpected argument '" + std::string(files[1]) + "'");
  if (files[0].empty()) return usageError("the worksheet file name is empty");
  result.options.file = files[0];
  const Options &o = result.options;
  if (auto bad = checkCalendarOptions(o.format == Format::Ics, o.listFields, o.info,
                                      !o.types.empty(), o.calendar))
    return usageError(*bad);
  return result;
}

std::string usageText() {
  return "usage: wksimport [--format csv|tsv|json|jsonl] [--type FIELD=TYPE]...\n"
         "                 [--records FROM[-TO]] [--range NAME|A1..H20|all]\n"
         "                 [--header none] [--numbers exact] [--dates iso]\n"
         "                 [--codepage 437|850] [-o FILE] [--quiet] [--raw] WORKSHEET\n"
         "       wksimport --format ics --start DATE[,TIME] --summary FIELD\n"
         "                 [calendar options] [--records ...] [--range ...] [-o FILE] WORKSHEET\n"
         "       wksimport --fields [--format ...] [--range ...] WORKSHEET\n"
         "       wksimport --info [--format json] WORKSHEET\n"
         "       wksimport --help | --version\n";
}

std::string helpText() {
  std::string s = "wksimport - take the records out of a Lotus 1-2-3 WKS or WK1 worksheet\n\n";
  s += usageText();
  s += "\n"
       "The records come from a range of the worksheet, by default the one named\n"
       "\"Database\": its first row gives the field names, every later row is one\n"
       "record. --info shows the ranges a worksheet has; --range all takes its\n"
       "active area. WORKSHEET - reads it from standard input; a pipe or a device\n"
       "is read whole before the import.\n"
       "\n"
       "options:\n"
       "  -f, --format FMT       csv (the default, RFC 4180), tsv, json, jsonl, or ics\n"
       "                         (an iCalendar file of events; see calendar below)\n"
       "      --fields           list the fields (index and name as printed) and\n"
       "                         nothing else\n"
       "  -t, --type FIELD=TYPE  read FIELD (a name or an index from 0) as TYPE\n"
       "                         instead of as text; may be repeated\n"
       "  -r, --records FROM[-TO]  records FROM to TO, counting from 1; without TO,\n"
       "                         up to the last record\n"
       "      --range RANGE      the range to import: a range name (any case), bounds\n"
       "                         such as A1..H20 or A1:H20, or all (the active area);\n"
       "                         the default is Database\n"
       "      --header none      name the fields A, B, ... by their columns, and make\n"
       "                         the range's first row a record (the default: first)\n"
       "      --numbers exact    numbers as the shortest text that reads back as the\n"
       "                         same value, JSON numbers in JSON (default: library)\n"
       "      --dates iso        date and time numbers as 1994-01-03, 1994-01-03T09:00,\n"
       "                         09:00 (default: library, 01/03/1994 9:00)\n"
       "      --codepage CP      the worksheet's code page, 437 (the default) or 850\n"
       "      --info             what the worksheet holds: its kind, its active area,\n"
       "                         its named ranges with their bounds (text, or json)\n"
       "  -o, --output FILE      write to FILE, replaced only when the import finished\n"
       "                         (its permissions kept); - is standard output\n"
       "  -q, --quiet            no reading errors or warnings on standard error\n"
       "      --raw              typed values exactly as received, also those that\n"
       "                         are no date\n"
       "  -h, --help             show this help\n"
       "      --version          show the version\n"
       "\n";
  s += calendarHelp();
  s += "\n"
       "types (a name or the code):\n";
  for (const FieldType &t : fieldTypes()) {
    std::string line = "  " + std::to_string(t.code);
    line.resize(6, ' ');
    line += t.name.empty() ? std::string_view("-") : t.name;
    line.resize(20, ' ');
    line += t.help;
    s += line + "\n";
  }
  s += "\n"
       "Typed dates print as 2000-01-01, 2000-01-01 18:00, --07-04 (month and day)\n"
       "or 2000-01 (month and year), with * for a part the cell leaves unspecified;\n"
       "an empty value when nothing was read. JSON gives the exact parts as numbers.\n"
       "A month outside 1-12 or a day outside 1-31, or a time of day read as a date,\n"
       "is no date: it is written empty (JSON null) and counted in a warning.\n"
       "\n"
       "exit status: 0 success, 1 the worksheet could not be imported or the output\n"
       "not written, 2 usage error, 3 imported, but the worksheet had reading errors\n"
       "or, for ics, records were skipped.\n";
  return s;
}

} // namespace wksimport
