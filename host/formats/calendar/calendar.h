// calendar.h - the calendar output of wksimport (--format ics): the records
// of the open import as the events of an iCalendar file, written with
// libical. Built only when libical is there (WKSIMPORT_CALENDAR).
#ifndef WKSIMPORT_FORMATS_CALENDAR_H
#define WKSIMPORT_FORMATS_CALENDAR_H

#include <memory>
#include <string>

#include "formats/calendar/options.h"
#include "formats/writer.h"

namespace wksimport {

// Reads the records of the open import (SETIMPORTRECORD and the field
// readers) and writes them as one VCALENDAR; records without a usable start
// date or summary are skipped, and the result's warning names them. Nothing
// is written when the result's status is not Ok (a mapping names no field,
// a bad setting: Usage).
std::unique_ptr<Writer> makeCalendarWriter(const CalendarOptions &options);

// True when libical knows the time zone (a name such as Europe/Berlin);
// also true when libical cannot be loaded (calendarReady says why).
bool calendarZoneKnown(const std::string &zone);

// Loads libical, which wksimport opens only for --format ics. False, with
// the reason in error, when it is not installed.
bool calendarReady(std::string &error);

} // namespace wksimport

#endif
