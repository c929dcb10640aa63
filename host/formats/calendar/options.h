// options.h - the settings of the calendar output (--format ics): which
// fields give an event's start, summary, end, alarm and repeats.
#ifndef WKSIMPORT_FORMATS_CALENDAR_OPTIONS_H
#define WKSIMPORT_FORMATS_CALENDAR_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wksimport {

// Fields are names or indexes, as --type takes them, resolved once the
// field list is known.
struct CalendarOptions {
  std::string start;             // DATEFIELD[,TIMEFIELD], split when resolved
  int16_t dateType = 1;          // FT_DATE_MDY, FT_DATE_DMY or FT_DATE_YMD
  std::string summary;
  std::optional<std::string> description;
  std::optional<std::string> location;
  std::optional<std::string> categories;
  std::optional<std::string> endTime;
  std::optional<std::string> endDate;  // the field of a multi-day event's last day
  int32_t duration = 60;         // minutes, when there is no end time
  std::optional<std::string> durationField;  // the field that gives them, minutes or h:mm
  std::optional<std::string> alarm;
  int32_t alarmMinutes = 15;     // before the start
  std::optional<std::string> repeat;
  std::optional<std::string> repeatWeek;
  std::optional<std::string> zone;  // none: floating local times
  std::optional<std::string> uid;   // the field that gives the UID; none: the record's contents
  std::vector<std::string> category;         // categories of every event (--category)
  std::optional<std::string> calendarName;   // the calendar's name
  int32_t repeatCount = 0;                   // a repeat's occurrences; 0: as the record says
  std::optional<int32_t> repeatUntil[3];     // --repeat-until: year, month, day
  std::optional<int32_t> alarmTime;          // an all-day event's alarm, minutes after 0:00
  std::string uidPrefix = "wksimport-";
};

// True when this wksimport was built with the calendar output.
bool calendarAvailable();

} // namespace wksimport

#endif
