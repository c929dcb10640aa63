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

ParseResult usageError(std::string message) {
  ParseResult r;
  r.action = Action::UsageError;
  r.error = std::move(message);
  return r;
}

} // namespace

ParseResult parseOptions(std::span<const char *const> args) {
  ParseResult result;
  Options &o = result.options;
  std::vector<std::string_view> files;
  bool optionsEnd = false;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      result.action = Action::Help;
      return result;
    }
    if (arg == "--version") {
      result.action = Action::Version;
      return result;
    }
    if (arg == "--fields") {
      o.listFields = true;
      continue;
    }

    // The options that take a value: --name VALUE, --name=VALUE, -x VALUE, -xVALUE.
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (arg.starts_with("--")) {
      if (size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const bool known = name == "--format" || name == "-f" || name == "--type" || name == "-t" ||
                       name == "--records" || name == "-r" || name == "--output" || name == "-o";
    if (!known) return usageError("unknown option '" + std::string(arg) + "'");
    if (!value) {
      if (i + 1 == args.size())
        return usageError("option '" + std::string(name) + "' needs a value");
      value = args[++i];
    }

    if (name == "--format" || name == "-f") {
      auto f = parseFormat(*value);
      if (!f)
        return usageError("unknown format '" + std::string(*value) +
                          "' (use csv, tsv, json or jsonl)");
      o.format = *f;
    } else if (name == "--type" || name == "-t") {
      if (!parseType(*value, o))
        return usageError("bad field type '" + std::string(*value) +
                          "' (use FIELD=TYPE, TYPE a name or a code 1 to 23; see --help)");
    } else if (name == "--records" || name == "-r") {
      if (!parseRecords(*value, o))
        return usageError("bad record range '" + std::string(*value) +
                          "' (use FROM or FROM-TO, counting from 1)");
    } else {
      if (value->empty()) return usageError("option '" + std::string(name) + "' needs a file");
      o.output = std::string(*value);
    }
  }

  if (files.empty()) return usageError("no worksheet file given");
  if (files.size() > 1) return usageError("unexpected argument '" + std::string(files[1]) + "'");
  if (files[0].empty()) return usageError("the worksheet file name is empty");
  o.file = files[0];
  return result;
}

std::string usageText() {
  return "usage: wksimport [--format csv|tsv|json|jsonl] [--type FIELD=TYPE]...\n"
         "                 [--records FROM[-TO]] [-o FILE] WORKSHEET\n"
         "       wksimport --fields [--format ...] WORKSHEET\n"
         "       wksimport --help | --version\n";
}

std::string helpText() {
  std::string s = "wksimport - take the records out of a Lotus 1-2-3 WKS or WK1 worksheet\n\n";
  s += usageText();
  s += "\n"
       "The worksheet must hold a range named \"Database\": its first row gives the\n"
       "field names, every later row is one record.\n"
       "\n"
       "options:\n"
       "  -f, --format FMT       csv (the default, RFC 4180), tsv, json or jsonl\n"
       "      --fields           list the fields (index and name) and nothing else\n"
       "  -t, --type FIELD=TYPE  read FIELD (a name or an index from 0) as TYPE\n"
       "                         instead of as text; may be repeated\n"
       "  -r, --records FROM[-TO]  records FROM to TO, counting from 1; without TO,\n"
       "                         up to the last record\n"
       "  -o, --output FILE      write to FILE, replaced only when the import finished\n"
       "  -h, --help             show this help\n"
       "      --version          show the version\n"
       "\n"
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
       "\n"
       "exit status: 0 success, 1 the worksheet could not be imported, 2 usage error,\n"
       "3 imported, but the worksheet had reading errors.\n";
  return s;
}

} // namespace wksimport
