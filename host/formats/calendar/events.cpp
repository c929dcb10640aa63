// events.cpp - an event's first day and repeat rule from a record's date,
// keyword and ordinal.
#include "formats/calendar/events.h"

#include <cctype>

namespace wksimport {
namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes DAYS unchecked; callers test the range first.
int daysInMonth(int year, int month) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : DAYS[month - 1];
}

// Days since 1 March of year 0 in the proleptic Gregorian calendar.
long dayNumber(const Day &d) {
  long y = d.year - (d.month <= 2);
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // Counting the year from March puts the leap day last, so month lengths follow one formula: 1
  // April gives (153 * 1 + 2) / 5 = 31, 1 January gives 306.
  long doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

Day addDays(Day d, int n) {
  for (; n > 0; --n) d = nextDay(d);
  return d;
}

// The n-th (1 to 4) or, for n -1, the last such weekday of a month.
Day weekdayInMonth(int year, int month, Weekday w, int n) {
  if (n < 0) {
    Day last{year, month, daysInMonth(year, month)};
    // Steps back from the month's end, 0 to 6 days. For the last Friday of January 1994, the 31st
    // is a Monday: (1 - 5 + 7) % 7 = 3, so the 28th.
    int back = (weekdayOf(last) - w + 7) % 7;
    return Day{year, month, last.day - back};
  }
  Day first{year, month, 1};
  // The second Tuesday of January 1994: the 1st is a Saturday, (2 - 6 + 7) % 7 = 3 days ahead, so
  // 1 + 3 + 7 = 11. With n up to 4 the result is at most 28, which every month has.
  int ahead = (w - weekdayOf(first) + 7) % 7;
  return Day{year, month, 1 + ahead + 7 * (n - 1)};
}

// Only text is folded to lower case, so keyword must be given in lower case.
bool startsWithKeyword(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t k = 0; k < keyword.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[k])) != keyword[k]) return false;
  return true;
}

// The repeat that the date's wildcards make, from its first day on.
std::optional<Plan> wildcardPlan(bool yearGiven, int year, bool monthGiven, int month,
                                 bool dayGiven, int day) {
  Plan p;
  if (monthGiven && dayGiven) {
    if (yearGiven) {
      if (day > daysInMonth(year, month)) return std::nullopt;
      p.first = {year, month, day};
      return p;
    }
    // Every year; 29 February from the first leap year on.
    if (day > daysInMonth(2000, month)) return std::nullopt;
    while (day > daysInMonth(year, month)) ++year;
    // The search for a leap year can run past the end: 29 February from 2997 on reaches 3004 and
    // is refused.
    if (year > LAST_YEAR) return std::nullopt;
    p.first = {year, month, day};
    p.rule.freq = Rule::Yearly;
    return p;
  }
  if (dayGiven) {
    // Every month that has the day; January has them all.
    p.first = {year, 1, day};
    p.rule.freq = Rule::Monthly;
    p.rule.byMonthDay = day;
    // The count ends the repeat within the given year: day 31 gives 7, day 30 gives 11. Without a
    // year it stays 0, no end.
    if (yearGiven)
      for (int m = 1; m <= 12; ++m) p.rule.count += day <= daysInMonth(year, m);
    return p;
  }
  p.rule.freq = Rule::Daily;
  if (monthGiven) {
    p.first = {year, month, 1};
    // With a year, the count stops the daily repeat at the month's end; without one, byMonth keeps
    // it to that month in every year.
    if (yearGiven) p.rule.count = daysInMonth(year, month);
    else p.rule.byMonth = month;
    return p;
  }
  p.first = {year, 1, 1};
  if (yearGiven) p.rule.count = isLeap(year) ? 366 : 365;
  return p;
}

} // namespace

Keyword keywordOf(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (startsWithKeyword(text, "weekday")) return Keyword::Weekdays;
  if (startsWithKeyword(text, "weekend")) return Keyword::Weekend;
  if (startsWithKeyword(text, "all") || (!text.empty() && text.front() == '*'))
    return Keyword::Daily;
  return Keyword::None;
}

Weekday weekdayOf(const Day &d) {
  // Day 0 of dayNumber, 1 March of year 0, was a Wednesday.
  long w = (dayNumber(d) + WEDNESDAY) % 7;
  // The remainder is negative for days before day 0, so it is brought back to 0 to 6, the range of
  // the enum.
  return static_cast<Weekday>(w < 0 ? w + 7 : w);
}

bool isCalendarDay(const Day &d) {
  // The month test must come before daysInMonth, which would otherwise index outside its table.
  return d.year >= 1 && d.year <= LAST_YEAR && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

bool before(const Day &a, const Day &b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// Does not stop at LAST_YEAR: 31 December 3000 gives a day that isCalendarDay refuses.
Day nextDay(const Day &d) {
  if (d.day < daysInMonth(d.year, d.month)) return {d.year, d.month, d.day + 1};
  if (d.month < 12) return {d.year, d.month + 1, 1};
  return {d.year + 1, 1, 1};
}

int windowedYear(int year) {
  if (year >= 69 && year <= 99) return 1900 + year;
  if (year >= 0 && year <= 68) return 2000 + year;
  return year;
}

std::optional<Plan> planEvent(const RecordDate &date, int stampYear, Keyword keyword,
                              std::optional<int16_t> ordinal) {
  const bool yearGiven = date.year != UNSPECIFIED;
  const bool monthGiven = date.month != QZ_UNSPECIFIED_BYTE;
  const bool dayGiven = date.day != QZ_UNSPECIFIED_BYTE;
  const int year = yearGiven ? windowedYear(date.year) : stampYear;
  if (year < 1 || year > LAST_YEAR) return std::nullopt;
  if (monthGiven && (date.month < 1 || date.month > 12)) return std::nullopt;
  if (dayGiven && (date.day < 1 || date.day > 31)) return std::nullopt;

  auto plan = wildcardPlan(yearGiven, year, monthGiven, date.month, dayGiven, date.day);
  // A date with a wildcard already has its repeat, so ordinal and keyword are ignored for it.
  if (!plan || plan->rule.freq != Rule::None) return plan;

  // A whole date: the ordinal, then the keyword; the first day moves on to
  // the first day that the rule gives. Not past the last year.
  Plan &p = *plan;
  const Day start = p.first;
  // Moving the first day on could lead into January of the year after LAST_YEAR, so such a date
  // stays a single event.
  if (start.year == LAST_YEAR && start.month == 12) return p;
  const Weekday w = weekdayOf(start);
  // An ordinal in this range wins over the keyword; any other value falls through to the keyword.
  if (ordinal && *ordinal >= 0 && *ordinal <= 5) {
    if (*ordinal == 0) {
      p.rule.freq = Rule::Weekly;
      p.rule.byDay = {{0, w}};
      return p;
    }
    const int n = *ordinal == 5 ? -1 : *ordinal;
    p.rule.freq = Rule::Monthly;
    p.rule.byDay = {{n, w}};
    p.first = weekdayInMonth(start.year, start.month, w, n);
    // The day found may lie before the start: for Thursday 20 January 1994 and ordinal 1 it is the
    // 6th, so the first Thursday of February, the 3rd, is taken. One month on is always enough.
    if (dayNumber(p.first) < dayNumber(start)) {
      const Day next = start.month == 12 ? Day{start.year + 1, 1, 1}
                                         : Day{start.year, start.month + 1, 1};
      p.first = weekdayInMonth(next.year, next.month, w, n);
    }
    return p;
  }
  switch (keyword) {
  case Keyword::None: break;
  case Keyword::Daily: p.rule.freq = Rule::Daily; break;
  case Keyword::Weekdays:
    p.rule.freq = Rule::Weekly;
    p.rule.byDay = {{0, MONDAY}, {0, TUESDAY}, {0, WEDNESDAY}, {0, THURSDAY}, {0, FRIDAY}};
    if (w == SATURDAY) p.first = addDays(start, 2);
    else if (w == SUNDAY) p.first = addDays(start, 1);
    break;
  case Keyword::Weekend:
    p.rule.freq = Rule::Weekly;
    p.rule.byDay = {{0, SATURDAY}, {0, SUNDAY}};
    // Monday moves on 5 days, Friday 1. Sunday is left out because SATURDAY - w would be 6 and
    // skip a day that already fits the rule.
    if (w != SATURDAY && w != SUNDAY) p.first = addDays(start, SATURDAY - w);
    break;
  }
  return p;
}

} // namespace wksimport
