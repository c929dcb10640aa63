// events.h - what a record's date, time and repeat fields make of
// an event: its first day, its time of day and its repeat rule. The
// worksheet's wildcard dates (*/15/1994) and keywords ("weekday", "last")
// become repeats here; calendar.cpp writes the result with libical.
#ifndef WKSIMPORT_CALENDAR_EVENTS_H
#define WKSIMPORT_CALENDAR_EVENTS_H

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/field_types.h"

namespace wksimport {

// The date as GETIMPORTDATE gave it: the year as the cell gives it (93 for
// 12/25/93), UNSPECIFIED for a part not given (QZ_UNSPECIFIED_BYTE in month and day).
struct RecordDate {
  int16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

// A "--repeat" keyword.
enum class Keyword { None, Weekdays, Weekend, Daily };

// Reads a keyword the way the library reads a weekday field: a right-aligned
// label's " passed over, the first letters compared without regard to case
// ("weekdays" matches "weekday"), "all" or a leading * for every day.
Keyword keywordOf(std::string_view text);

struct Day {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  bool operator==(const Day &) const = default;
};

enum Weekday { SUNDAY, MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY };
Weekday weekdayOf(const Day &d);

// A weekday in a repeat rule; position 0 is every such day, 1 to 4 the
// first to the fourth in the month, -1 the last.
struct RuleDay {
  int position = 0;
  Weekday weekday = SUNDAY;
  bool operator==(const RuleDay &) const = default;
};

// A repeat rule, as RRULE states it; freq None is a single event.
struct Rule {
  enum Freq { None, Daily, Weekly, Monthly, Yearly } freq = None;
  int count = 0;         // occurrences, the first included; 0: no end
  std::vector<RuleDay> byDay;
  int byMonthDay = 0;    // 0: none
  int byMonth = 0;       // 0: none
  bool operator==(const Rule &) const = default;
};

// An event's first occurrence and its repeats.
struct Plan {
  Day first;
  Rule rule;
};

// The last year that the calendar holds: libical writes a later date as
// 00000000, which clients refuse with the whole calendar.
constexpr int LAST_YEAR = 3000;

// The year that a two-digit year stands for: 69 to 99 are 1969 to 1999,
// 0 to 68 are 2000 to 2068 (as POSIX reads %y); other years stay.
int windowedYear(int year);

// The event that a record's date makes, with its repeat: a wildcard in the
// date repeats (month: monthly, within the year when the year is given;
// year: yearly; day: daily, within the month); otherwise the ordinal of
// --repeat-week (the library's code: 5 is "last", 0 "all") and then the
// keyword. An unspecified year is the year of the time stamp. None when the
// date is no date: a part out of range, a day that its month does not have.
std::optional<Plan> planEvent(const RecordDate &date, int stampYear, Keyword keyword,
                              std::optional<int16_t> ordinal);

// The day after d.
Day nextDay(const Day &d);
// Whether d is a day of the calendar, 1 January 1 to 31 December LAST_YEAR.
bool isCalendarDay(const Day &d);
// Whether a comes before b.
bool before(const Day &a, const Day &b);

} // namespace wksimport

#endif
