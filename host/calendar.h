// calendar.h - the calendar output of wksimport (--format ics): the records
// of the open import as the events of an iCalendar file, written with
// libical. Built only when libical is there (WKSIMPORT_CALENDAR).
#ifndef WKSIMPORT_CALENDAR_H
#define WKSIMPORT_CALENDAR_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calendar_options.h"
#include "codepage.h"
#include "output.h"
#include "session.h"

namespace wksimport {

// A field by its name or index, as --type finds it.
using FieldLookup = std::function<std::optional<size_t>(std::string_view)>;

struct CalendarResult {
  ExitStatus status = STATUS_OK;  // STATUS_USAGE: a mapping names no field, or a bad setting
  std::string error;              // the complaint, when status is not STATUS_OK
  int32_t skipped = 0;            // records without a usable start date or summary
  std::string warning;            // the one line about them, when some were skipped
};

// The open import's worksheet and what reads its fields.
struct CalendarSource {
  std::string shownName;  // for messages
  std::string path;       // the worksheet's file, which the UIDs name; empty for standard input
  int32_t firstCol;       // the range's first column and row, zero-based: the UIDs
  int32_t firstRow;       //   name the cell where a record starts
  int32_t recordShift;    // the user's record n is the library's n - recordShift
  FieldLookup findField;
  OemText &oem;           // the worksheet's code page to UTF-8
};

// Reads records first to last (counting as the user does) of the open
// import (SETIMPORTRECORD and the field readers) and writes them to out as
// one VCALENDAR. Nothing is written when the result's status is not
// STATUS_OK.
CalendarResult writeCalendar(const CalendarOptions &options, const CalendarSource &source,
                             int32_t first, int32_t last, Output &out);

// True when libical knows the time zone (a name such as Europe/Berlin);
// also true when libical cannot be loaded (calendarReady says why).
bool calendarZoneKnown(const std::string &zone);

// Loads libical, which wksimport opens only for --format ics. False, with
// the reason in error, when it is not installed.
bool calendarReady(std::string &error);

} // namespace wksimport

#endif
