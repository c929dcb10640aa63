#include "session.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef WKSIMPORT_CALENDAR
#include "calendar.h"
#endif
#include "codepage.h"
#include "field_types.h"
#include "input.h"
#include "messages.h"
#include "names.h"
#include "output.h"
#include "qznv-wks.h"
#include "sheetinfo.h"
#include "values.h"
#include "writers.h"

#ifdef _WIN32
// On Windows the library's block functions carry the prefix Qz, so that
// kernel32's keep their names (qznv-wks.h).
#define GlobalLock QzGlobalLock
#define GlobalUnlock QzGlobalUnlock
#define GlobalFree QzGlobalFree
#define GlobalSize QzGlobalSize
#endif

namespace wksimport {
namespace {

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
  // Opens the range that choice names (IMPORTOPENRANGE): the record count,
  // or the library's error below zero; bounds as IMPORTOPENRANGE gives them.
  int16_t open(const std::string &path, const RangeChoice &choice, QZRANGE &bounds) {
    int16_t r = IMPORTOPENRANGE(path.c_str(), choice.how, choice.text.c_str(), &bounds);
    open_ = r >= 0;
    return r;
  }

private:
  bool open_ = false;
};

// The field names from the block that GETIMPORTFIELDS returns, which the
// host owns: read through GlobalLock, then released.
bool readFieldNames(OemText &oem, std::vector<std::string> &names) {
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
    names.emplace_back(oem.toUtf8({e.name, strnlen(e.name, sizeof e.name)}));
  }
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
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
// With fourDigits a full year has four digits (see fullYear).
void renderText(const FieldType &type, const TypedValue &v, std::string &out, bool fourDigits) {
  if (!v.read || v.written == 0) return;
  if (type.reader == Reader::Integer) {
    if (type.mayBeUnspecified && v.integer == UNSPECIFIED) out += '*';
    else out += std::to_string(v.integer);
    return;
  }
  constexpr uint8_t UNSPECIFIED_BYTE = 0xFE;
  const HOSTDATE &d = v.date;
  if (v.written & PART_YEAR)
    out += d.year == UNSPECIFIED ? "*" : fourDigits ? fullYear(d.year) : std::to_string(d.year);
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

// How the text fields of the records are written.
struct TextStyle {
  bool exactNumbers = false; // --numbers exact
  bool isoDates = false;     // --dates iso
  bool fourDigitYears = false;
};

// Reads the selected records and hands them to the writer.
class RecordReader {
public:
  // raw: typed values as received, none checked.
  RecordReader(const std::vector<const FieldType *> &types, RecordWriter &writer, OemText &oem,
               bool raw, TextStyle style)
      : types_(types), writer_(writer), oem_(oem), raw_(raw), style_(style) {
    // A byte is marked when the text cannot go out as it stands: it is not
    // ASCII (it needs converting to UTF-8) or the format escapes it.
    // The NUL is marked as well: it ends the text (see plainValue).
    marked_[0] = true;
    for (unsigned c = 1; c < 256; ++c)
      marked_[c] = c >= 0x80 || writer_.escapes(static_cast<unsigned char>(c));
  }

  // Typed values that were no date and were written as absent.
  long notDates() const { return notDates_; }

  // Records first to last as the library numbers them (0 is the range's
  // first row).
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
    // The worksheet's own bytes, converted straight from its code page.
    GETIMPORTRAWSTRING(field, text_.data(), static_cast<uint16_t>(text_.size()));
    text_.back() = '\0';
    if ((style_.exactNumbers || style_.isoDates) && writeNumber(field)) return;
    // Most texts have no marked byte and are copied once, straight into the
    // output; the others are converted and escaped.
    static_assert(sizeof text_ <= RecordWriter::MAX_PLAIN);
    if (writer_.plainValue(text_.data(), marked_)) return;
    writer_.value(oem_.toUtf8(text_.data()));
  }

  // A number cell written exactly, or a date or time number in ISO 8601;
  // false for every other cell (and for a number the style leaves alone).
  bool writeNumber(int16_t field) {
    // The library's text of a number or date starts with a digit or a minus
    // sign; any other text needs no second look at its cell (which, after a
    // formula's string result, would read the file again from its start).
    const char first = text_[0];
    if (!((first >= '0' && first <= '9') || first == '-')) return false;
    double v;
    if (GETIMPORTREAL(field, &v) != 1) return false;
    if (isDateRendering(text_.data())) {
      if (!style_.isoDates) return false;
      writer_.value(isoDateTime(v));
      return true;
    }
    // NaN and the infinities have no number text: the library's stays.
    if (!style_.exactNumbers || !std::isfinite(v)) return false;
    writer_.value(exactNumber(v), writer_.takesJson());
    return true;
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
    else renderText(type, v, scratch_, style_.fourDigitYears);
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
  OemText &oem_;
  bool raw_;
  TextStyle style_;
  long notDates_ = 0;
  // The longest text the library builds is 499 bytes and its NUL.
  std::array<char, 512> text_{};
  std::array<bool, 256> marked_{};
  std::string scratch_;
};

// The worksheet could not be opened on the range asked for: one sentence,
// and what to do instead where the range is missing.
ExitStatus refuseOpen(int16_t status, const Options &options, const Input &input,
                      const RangeChoice &choice, const QZRANGE &bounds, OemText &oem) {
  const std::string &file = input.shownName();
  switch (status) {
  case QZ_ERR_CANNOT_OPEN:
    complain("cannot import " + file + ": " + input.whyNotOpened());
    return STATUS_NOT_IMPORTED;
  case QZ_ERR_NO_RANGE: {
    if (choice.how == QZ_RANGE_ACTIVE) {
      complain("cannot import " + file + ": it holds no cells");
      return STATUS_NOT_IMPORTED;
    }
    complain("cannot import " + file + ": it has no range named \"" + choice.text + "\"");
    // Then the ranges that the file does have.
    SheetInfo sheet = readSheetInfo(input.path());
    endRepeatedMessages();
    if (sheet.status == 0 || sheet.status == QZ_ERR_READ) complain(rangeHint(sheet, oem));
    return STATUS_NOT_IMPORTED;
  }
  case QZ_ERR_BAD_BOUNDS:
    complainUsage("bad range '" + options.range +
                  "' (use a name, bounds A1..H20 with columns A to IV and rows 1 to 8192, or all)");
    return STATUS_USAGE;
  case QZ_ERR_RANGE_SIZE: {
    int32_t records, fields;
    (void)rangeCounts(bounds, &records, &fields);
    std::string why = bounds.lastCol < bounds.firstCol   ? "its last column is before its first"
                      : bounds.lastRow < bounds.firstRow ? "its last row is before its first"
                      : fields > 32767 ? std::to_string(fields) + " columns, more than 32767"
                                       : std::to_string(records + 1) + " rows, more than 32767";
    complain("cannot import " + file + ": the range " + boundsText(bounds) + " (columns " +
             std::to_string(bounds.firstCol) + " to " + std::to_string(bounds.lastCol) +
             ", rows " + std::to_string(bounds.firstRow) + " to " +
             std::to_string(bounds.lastRow) + ") cannot be imported: " + why);
    return STATUS_NOT_IMPORTED;
  }
  default:
    complain("cannot import " + file + ": it cannot be read");
    return STATUS_NOT_IMPORTED;
  }
}

// --info: what the worksheet holds.
ExitStatus showInfo(const Options &options, const Input &input, OutputTarget &target,
                    OemText &oem) {
  SheetInfo sheet = readSheetInfo(input.path());
  if (sheet.status == QZ_ERR_CANNOT_OPEN) {
    complain("cannot import " + input.shownName() + ": " + input.whyNotOpened());
    return STATUS_NOT_IMPORTED;
  }
  Output out(target.fd());
  bool json = options.format == Format::Json || options.format == Format::Jsonl;
  writeSheetInfo(out, input.shownName(), sheet, json, oem);
  endRepeatedMessages();
  if (!out.flush()) {
    complain("cannot write " + target.shownName() + ": " + std::strerror(out.error()));
    return STATUS_NOT_IMPORTED;
  }
  if (!target.commit()) {
    complain("cannot write " + target.shownName() + ": " + std::strerror(errno));
    return STATUS_NOT_IMPORTED;
  }
  return sheet.status != 0 || libraryMessageCount() > 0 ? STATUS_READ_ERRORS : STATUS_OK;
}

} // namespace

ExitStatus runImport(const Options &options) {
  receiveLibraryMessages(options.quiet);

  OemText oem(options.codePage);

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

  if (options.info) return showInfo(options, input, target, oem);

  const std::string &file = input.shownName();
  OpenImport import;
  const RangeChoice choice = rangeChoice(options.range);
  QZRANGE bounds{};
  int16_t count = import.open(input.path(), choice, bounds);
  if (count < 0) return refuseOpen(count, options, input, choice, bounds, oem);

  // The field list block is the one allocation of the library: without it
  // the run has no memory to go on. With --header none the fields are named
  // by their columns and the range's first row, the library's record 0, is
  // a record too.
  const bool header = options.header == Header::FirstRow;
  std::vector<std::string> library;
  if (!readFieldNames(oem, library)) throw std::bad_alloc();
  std::vector<std::string> names;
  if (header) {
    names = usableNames(library, bounds.firstCol);
  } else {
    for (size_t k = 0; k < library.size(); ++k)
      names.push_back(columnLetters(bounds.firstCol + static_cast<int32_t>(k)));
    library = names;
  }
  std::vector<const FieldType *> types(names.size(), nullptr);
  for (const TypeRequest &request : options.types) {
    auto k = findField(names, library, request.field);
    if (!k) {
      complainUsage(file + " has no field '" + request.field + "' (see --fields)");
      return STATUS_USAGE;
    }
    types[*k] = &fieldType(request.code);
  }

  Output out(target.fd());
  // The user counts records from 1; without a header row the library's
  // record 0 is the first.
  const int32_t shift = header ? 0 : 1;
  int32_t last = count + shift;
  if (options.lastRecord && *options.lastRecord < last) last = *options.lastRecord;

  std::string skippedRecords;  // the calendar's line about the records it skipped
#ifdef WKSIMPORT_CALENDAR
  if (options.format == Format::Ics) {
    CalendarSource source{
        file, options.file == "-" ? std::string() : options.file, bounds.firstCol, bounds.firstRow,
        shift,
        [&names, &library](std::string_view field) { return findField(names, library, field); },
        oem};
    CalendarResult calendar = writeCalendar(options.calendar, source, options.firstRecord, last, out);
    if (calendar.status == STATUS_USAGE) complainUsage(calendar.error);
    else if (calendar.status != STATUS_OK) complain(calendar.error);
    if (calendar.status != STATUS_OK) return calendar.status;
    skippedRecords = calendar.warning;
  }
#endif
  // Null for the calendar, which is written above.
  auto writer = makeWriter(options.format, out);
  long notDates = 0;
  if (!writer) {
  } else if (options.listFields) {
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
    TextStyle style;
    style.exactNumbers = options.numbers == Numbers::Exact;
    style.isoDates = options.dates == Dates::Iso;
    style.fourDigitYears = style.isoDates;
    RecordReader records(types, *writer, oem, options.raw, style);
    records.read(options.firstRecord - shift, last - shift);
    notDates = records.notDates();
  }
  if (writer) writer->end();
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
  if (!skippedRecords.empty()) warn(skippedRecords);
  return libraryMessageCount() > 0 || !skippedRecords.empty() ? STATUS_READ_ERRORS : STATUS_OK;
}

} // namespace wksimport
