// calendar_options.h - the options of the calendar output (--format ics):
// which fields give an event's start, summary, end, alarm and repeats.
#ifndef WKSIMPORT_CALENDAR_OPTIONS_H
#define WKSIMPORT_CALENDAR_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  int32_t duration = 60;         // minutes, when there is no end time
  std::optional<std::string> alarm;
  int32_t alarmMinutes = 15;     // before the start
  std::optional<std::string> repeat;
  std::optional<std::string> repeatWeek;
  std::optional<std::string> zone;  // none: floating local times
  std::string firstGiven;        // the first calendar option given, for messages
};

// Takes one calendar option's value; a one-line message when it is bad.
std::optional<std::string> parseCalendarOption(std::string_view name, std::string_view value,
                                               CalendarOptions &options);

// The checks once the whole command line is read: the calendar options only
// with --format ics, and --start and --summary with it.
std::optional<std::string> checkCalendarOptions(bool ics, bool listFields, bool info, bool types,
                                                const CalendarOptions &options);

// True when this wksimport was built with the calendar output.
bool calendarAvailable();

// The help lines of the calendar options.
std::string calendarHelp();

} // namespace wksimport

#endif
