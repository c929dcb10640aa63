#include "session.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding.h"
#include "field_types.h"
#include "input.h"
#include "messages.h"
#include "output.h"
#include "qznv-wks.h"
#include "writers.h"

namespace wksimport {
namespace {

// The host report that IMPORTOPEN makes when it fails: the message number.
int16_t openReport = 0;
extern "C" void takeHostReport(int16_t message, const char *) { openReport = message; }

// The open import of the library, closed when it goes out of scope (also
// when the run ends early or runs out of memory).
class OpenImport {
public:
  OpenImport() = default;
  ~OpenImport() {
    if (open_) IMPORTCLOSE();
  }
  OpenImport(const OpenImport &) = delete;
  OpenImport &operator=(const OpenImport &) = delete;
  // The record count; false when the library refused the file, with its
  // host report in report.
  bool open(const std::string &path, int16_t &count, int16_t &report) {
    openReport = 0;
    platformSetHostReport(takeHostReport);
    count = IMPORTOPEN(path.c_str(), 0, 0);
    report = openReport;
    open_ = report == 0;
    return open_;
  }

private:
  bool open_ = false;
};

// The field names from the block that GETIMPORTFIELDS returns, which the
// host owns: read through GlobalLock, then released.
bool readFieldNames(Utf8Converter &cp437, std::vector<std::string> &names) {
  uint16_t block = GETIMPORTFIELDS();
  if (block == 0) return false;
  const auto *bytes = static_cast<const unsigned char *>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return false;
  }
  const size_t size = GlobalSize(block);
  constexpr size_t HEADER = offsetof(FIELDLIST, entry);
  int16_t count = 0;
  if (size >= sizeof count) std::memcpy(&count, bytes, sizeof count);
  size_t entries = count > 0 ? static_cast<size_t>(count) : 0;
  if (size < HEADER) entries = 0;
  else if (entries > (size - HEADER) / sizeof(FIELDENTRY))
    entries = (size - HEADER) / sizeof(FIELDENTRY);
  for (size_t k = 0; k < entries; ++k) {
    FIELDENTRY e;
    std::memcpy(&e, bytes + HEADER + k * sizeof(FIELDENTRY), sizeof e);
    names.emplace_back(cp437.toUtf8({e.name, strnlen(e.name, sizeof e.name)}));
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

bool isIndex(std::string_view s) {
  return !s.empty() && s.size() < 6 &&
         s.find_first_not_of("0123456789") == std::string_view::npos;
}

// A field by its name (also without a " or ^ alignment prefix), or by its index.
std::optional<size_t> findField(const std::vector<std::string> &names, std::string_view field) {
  for (size_t k = 0; k < names.size(); ++k)
    if (names[k] == field) return k;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string_view n = names[k];
    if (!n.empty() && (n[0] == '"' || n[0] == '^') && n.substr(1) == field) return k;
  }
  if (isIndex(field)) {
    size_t k = std::stoul(std::string(field));
    if (k < names.size()) return k;
  }
  return std::nullopt;
}

// A typed field as the host received it.
struct TypedValue {
  bool read = false;     // the export returned 1
  unsigned written = 0;  // DatePart bits for dates; 1 for a written integer
  HOSTDATE date{};
  int16_t integer = 0;
};

// The export writes only some parts, so each part is first given a value
// that the library is unlikely to write; a part that still holds it after
// the call is read once more with a second such value to tell "not written"
// from "written with that value".
TypedValue readDate(int16_t field, const FieldType &type) {
  TypedValue v;
  const HOSTDATE first{INT16_MIN, 0, 0, INT16_MIN};
  HOSTDATE d = first;
  if (GETIMPORTDATE(field, &d, type.code) == 0) return v;
  v.read = true;
  auto differs = [](unsigned part, const HOSTDATE &a, const HOSTDATE &b) {
    switch (part) {
    case PART_YEAR: return a.year != b.year;
    case PART_MONTH: return a.month != b.month;
    case PART_DAY: return a.day != b.day;
    default: return a.minutes != b.minutes;
    }
  };
  constexpr unsigned PARTS[] = {PART_YEAR, PART_MONTH, PART_DAY, PART_MINUTES};
  unsigned unsure = 0;
  for (unsigned part : PARTS)
    if (type.parts & part) (differs(part, d, first) ? v.written : unsure) |= part;
  if (unsure != 0) {
    const HOSTDATE second{INT16_MAX, 0xFF, 0xFF, INT16_MAX};
    HOSTDATE again = second;
    GETIMPORTDATE(field, &again, type.code);
    for (unsigned part : PARTS)
      if ((unsure & part) && differs(part, again, second)) v.written |= part;
  }
  v.date = d;
  return v;
}

TypedValue readInteger(int16_t field, const FieldType &type) {
  TypedValue v;
  int16_t value = INT16_MIN;
  if (GETIMPORTINT(field, &value, type.code) == 0) return v;
  v.read = true;
  if (value == INT16_MIN) {
    int16_t again = INT16_MAX;
    GETIMPORTINT(field, &again, type.code);
    if (again == INT16_MAX) return v;
  }
  v.written = 1;
  v.integer = value;
  return v;
}

void appendTwoDigits(std::string &out, unsigned v) {
  if (v < 10) out += '0';
  out += std::to_string(v);
}

void appendTime(std::string &out, int16_t minutes) {
  if (minutes == UNSPECIFIED) {
    out += '*';
    return;
  }
  int m = minutes;
  if (m < 0) {
    out += '-';
    m = -m;
  }
  appendTwoDigits(out, static_cast<unsigned>(m / 60));
  out += ':';
  appendTwoDigits(out, static_cast<unsigned>(m % 60));
}

// Text: 2000-01-01, 2000-01-01 18:00, --07-04, 2000-01, with * for UNSPECIFIED.
void renderText(const FieldType &type, const TypedValue &v, std::string &out) {
  if (!v.read || v.written == 0) return;
  if (type.reader == Reader::Integer) {
    if (type.mayBeUnspecified && v.integer == UNSPECIFIED) out += '*';
    else out += std::to_string(v.integer);
    return;
  }
  constexpr uint8_t UNSPECIFIED_BYTE = 0xFE;
  const HOSTDATE &d = v.date;
  if (v.written & PART_YEAR) out += d.year == UNSPECIFIED ? "*" : std::to_string(d.year);
  if (v.written & PART_MONTH) {
    out += (v.written & PART_YEAR) ? "-" : "--";
    if (d.month == UNSPECIFIED_BYTE) out += '*';
    else appendTwoDigits(out, d.month);
  }
  if (v.written & PART_DAY) {
    out += '-';
    if (d.day == UNSPECIFIED_BYTE) out += '*';
    else appendTwoDigits(out, d.day);
  }
  if (v.written & PART_MINUTES) {
    if (!out.empty()) out += ' ';
    appendTime(out, d.minutes);
  }
}

// JSON: the exact values received, only the parts written; null when nothing was read.
void renderJson(const FieldType &type, const TypedValue &v, std::string &out) {
  if (!v.read || (type.reader == Reader::Integer && v.written == 0)) {
    out += "null";
    return;
  }
  if (type.reader == Reader::Integer) {
    out += std::to_string(v.integer);
    return;
  }
  out += '{';
  auto member = [&](const char *key, int value) {
    if (out.size() > 1) out += ',';
    out += key;
    out += std::to_string(value);
  };
  if (v.written & PART_YEAR) member("\"year\":", v.date.year);
  if (v.written & PART_MONTH) member("\"month\":", v.date.month);
  if (v.written & PART_DAY) member("\"day\":", v.date.day);
  if (v.written & PART_MINUTES) member("\"minutes\":", v.date.minutes);
  out += '}';
}

// Whether a date that the host received can be a date: a month 1 to 12 and
// a day 1 to 31, a time of day 0:00 to 23:59, each also unspecified. The
// library checks no value against the calendar; text such as 1/44/1994
// gives day 44.
bool inCalendar(const TypedValue &v) {
  constexpr uint8_t UNSPECIFIED_BYTE = 0xFE;
  const HOSTDATE &d = v.date;
  if ((v.written & PART_MONTH) && d.month != UNSPECIFIED_BYTE && (d.month < 1 || d.month > 12))
    return false;
  if ((v.written & PART_DAY) && d.day != UNSPECIFIED_BYTE && (d.day < 1 || d.day > 31))
    return false;
  if ((v.written & PART_MINUTES) && d.minutes != UNSPECIFIED && (d.minutes < 0 || d.minutes >= 1440))
    return false;
  return true;
}

// Whether a text is a time of day, its first number followed by a colon:
// as a date and time, 8:15 would give month 8 and day 15.
bool isTimeOfDay(std::string_view text) {
  size_t k = text.find_first_of("0123456789");
  if (k == std::string_view::npos) return false;
  k = text.find_first_not_of("0123456789", k);
  return k != std::string_view::npos && text[k] == ':';
}

// Reads the selected records and hands them to the writer.
class RecordReader {
public:
  // raw: typed values as received, none checked.
  RecordReader(const std::vector<const FieldType *> &types, RecordWriter &writer,
               Utf8Converter &ansi, bool raw)
      : types_(types), writer_(writer), ansi_(ansi), raw_(raw) {
    // A byte is marked when the text cannot go out as it stands: it is not
    // ASCII (it needs converting to UTF-8) or the format escapes it.
    // The NUL is marked as well: it ends the text (see plainValue).
    marked_[0] = true;
    for (unsigned c = 1; c < 256; ++c)
      marked_[c] = c >= 0x80 || writer_.escapes(static_cast<unsigned char>(c));
  }

  // Typed values that were no date and were written as absent.
  long notDates() const { return notDates_; }

  void read(int32_t first, int32_t last) {
    bool pastEnd = false;
    for (int32_t n = first; n <= last; ++n) {
      // -1: the record lies after the worksheet's last cell, and so do
      // all that follow: their cells are absent.
      if (!pastEnd && SETIMPORTRECORD(static_cast<int16_t>(n)) == -1) pastEnd = true;
      writer_.beginRecord();
      for (size_t k = 0; k < types_.size(); ++k) {
        if (pastEnd) writeAbsent(types_[k]);
        else if (types_[k]) writeTyped(static_cast<int16_t>(k), *types_[k]);
        else writeText(static_cast<int16_t>(k));
      }
      writer_.endRecord();
    }
  }

private:
  void writeText(int16_t field) {
    GETIMPORTSTRING(field, text_.data(), static_cast<uint16_t>(text_.size()));
    text_.back() = '\0';
    // Most texts have no marked byte and are copied once, straight into the
    // output; the others are converted and escaped.
    static_assert(sizeof text_ <= RecordWriter::MAX_PLAIN);
    if (writer_.plainValue(text_.data(), marked_)) return;
    writer_.value(ansi_.toUtf8(text_.data()));
  }

  void writeTyped(int16_t field, const FieldType &type) {
    TypedValue v = type.reader == Reader::Date ? readDate(field, type) : readInteger(field, type);
    if (!raw_ && type.reader == Reader::Date && v.read && !isDate(field, type, v)) {
      ++notDates_;
      writeAbsent(&type);
      return;
    }
    scratch_.clear();
    if (writer_.takesJson()) renderJson(type, v, scratch_);
    else renderText(type, v, scratch_);
    writer_.value(scratch_, writer_.takesJson());
  }

  // A date and time whose minutes were not written came from a text of two
  // or three numbers; the text tells whether they were a time of day.
  bool isDate(int16_t field, const FieldType &type, const TypedValue &v) {
    if (!inCalendar(v)) return false;
    if (type.code != FT_DATETIME || (v.written & PART_MINUTES)) return true;
    GETIMPORTSTRING(field, text_.data(), static_cast<uint16_t>(text_.size()));
    text_.back() = '\0';
    return !isTimeOfDay(text_.data());
  }

  void writeAbsent(const FieldType *type) {
    if (type && writer_.takesJson()) writer_.value("null", true);
    else writer_.value("");
  }

  const std::vector<const FieldType *> &types_;
  RecordWriter &writer_;
  Utf8Converter &ansi_;
  bool raw_;
  long notDates_ = 0;
  // The longest text the library builds is 499 bytes and its NUL.
  std::array<char, 512> text_{};
  std::array<bool, 256> marked_{};
  std::string scratch_;
};

} // namespace

ExitStatus runImport(const Options &options) {
  receiveLibraryMessages(options.quiet);

  Utf8Converter cp437("CP437");
  Utf8Converter ansi("WINDOWS-1252");
  if (!cp437.ok() || !ansi.ok()) {
    if (cp437.outOfMemory() || ansi.outOfMemory()) throw std::bad_alloc();
    complain("cannot convert text to UTF-8: iconv knows no CP437 or WINDOWS-1252");
    return STATUS_NOT_IMPORTED;
  }

  // The output is made ready before the worksheet is read, so that a run
  // that cannot write reads nothing.
  Input input(options.file);
  OutputTarget target;
  std::string error;
  switch (target.open(options.output, input.id(), error)) {
  case OutputTarget::Opened::Ok: break;
  case OutputTarget::Opened::IsTheInput: complain(error); return STATUS_USAGE;
  case OutputTarget::Opened::Failed: complain(error); return STATUS_NOT_IMPORTED;
  }
  if (!input.load(error)) {
    complain(error);
    return STATUS_NOT_IMPORTED;
  }

  const std::string &file = input.shownName();
  OpenImport import;
  int16_t count = 0, report = 0;
  if (!import.open(input.path(), count, report)) {
    complain(report == QZ_MSG_NO_DATABASE
                 ? "cannot import " + file + ": it has no range named \"Database\""
                 : "cannot import " + file + ": " + input.whyNotOpened());
    return STATUS_NOT_IMPORTED;
  }

  // The field list block is the one allocation of the library: without it
  // the run has no memory to go on.
  std::vector<std::string> names;
  if (!readFieldNames(cp437, names)) throw std::bad_alloc();
  std::vector<const FieldType *> types(names.size(), nullptr);
  for (const TypeRequest &request : options.types) {
    auto k = findField(names, request.field);
    if (!k) {
      complainUsage(file + " has no field '" + request.field + "' (see --fields)");
      return STATUS_USAGE;
    }
    types[*k] = &fieldType(request.code);
  }

  Output out(target.fd());
  auto writer = makeWriter(options.format, out);
  long notDates = 0;
  if (options.listFields) {
    static const std::vector<std::string> COLUMNS{"index", "name"};
    writer->begin(COLUMNS);
    for (size_t k = 0; k < names.size(); ++k) {
      writer->beginRecord();
      writer->value(std::to_string(k), true);
      writer->value(names[k]);
      writer->endRecord();
    }
  } else {
    writer->begin(names);
    int32_t last = count;
    if (options.lastRecord && *options.lastRecord < last) last = *options.lastRecord;
    RecordReader records(types, *writer, ansi, options.raw);
    records.read(options.firstRecord, last);
    notDates = records.notDates();
  }
  writer->end();
  endRepeatedMessages();

  if (!out.flush()) {
    complain("cannot write " + target.shownName() + ": " + std::strerror(out.error()));
    return STATUS_NOT_IMPORTED;
  }
  if (!target.commit()) {
    complain("cannot write " + target.shownName() + ": " + std::strerror(errno));
    return STATUS_NOT_IMPORTED;
  }
  if (notDates > 0)
    warn(std::to_string(notDates) +
         (notDates == 1 ? " typed value was no date and is written empty"
                        : " typed values were no dates and are written empty") +
         " (--raw writes them as read)");
  return libraryMessageCount() > 0 ? STATUS_READ_ERRORS : STATUS_OK;
}

} // namespace wksimport
