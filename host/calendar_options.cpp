#include "calendar_options.h"

#include <charconv>

#include "qznv-wks.h"

#ifdef WKSIMPORT_CALENDAR
#include "calendar.h"
#endif

namespace wksimport {
namespace {

// The longest duration or alarm lead: a leap year of minutes.
constexpr int32_t MAX_MINUTES = 366 * 24 * 60;

std::optional<int32_t> parseMinutes(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v < 0 || v > MAX_MINUTES)
    return std::nullopt;
  return v;
}

std::string badMinutes(std::string_view name, std::string_view value) {
  return "bad minutes '" + std::string(value) + "' for '" + std::string(name) + "' (use 0 to " +
         std::to_string(MAX_MINUTES) + ")";
}

} // namespace

std::optional<std::string> parseCalendarOption(std::string_view name, std::string_view value,
                                               CalendarOptions &o) {
  if (o.firstGiven.empty()) o.firstGiven = name;
  if (value.empty()) return "option '" + std::string(name) + "' needs a value";
  const std::string v(value);
  if (name == "--start") o.start = v;
  else if (name == "--date-order") {
    if (value == "mdy") o.dateType = FT_DATE_MDY;
    else if (value == "dmy") o.dateType = FT_DATE_DMY;
    else if (value == "ymd") o.dateType = FT_DATE_YMD;
    else return "unknown date order '" + v + "' (use mdy, dmy or ymd)";
  } else if (name == "--summary") o.summary = v;
  else if (name == "--description") o.description = v;
  else if (name == "--location") o.location = v;
  else if (name == "--categories") o.categories = v;
  else if (name == "--end-time") o.endTime = v;
  else if (name == "--duration") {
    auto m = parseMinutes(value);
    if (!m) return badMinutes(name, value);
    o.duration = *m;
  } else if (name == "--alarm") {
    // FIELD or FIELD,MINUTES: the minutes after the last comma.
    o.alarm = v;
    if (size_t comma = value.rfind(','); comma != std::string_view::npos) {
      auto m = parseMinutes(value.substr(comma + 1));
      if (!m || comma == 0) return badMinutes(name, value);
      o.alarm = v.substr(0, comma);
      o.alarmMinutes = *m;
    }
  } else if (name == "--repeat") o.repeat = v;
  else if (name == "--repeat-week") o.repeatWeek = v;
  else if (name == "--tz") {
#ifdef WKSIMPORT_CALENDAR
    if (!calendarZoneKnown(v))
      return "unknown time zone '" + v + "' (use a name such as Europe/Berlin)";
#endif
    o.zone = v;
  }
  return std::nullopt;
}

std::optional<std::string> checkCalendarOptions(bool ics, bool listFields, bool info, bool types,
                                                const CalendarOptions &o) {
  if (!ics) {
    if (!o.firstGiven.empty()) return "option '" + o.firstGiven + "' needs --format ics";
    return std::nullopt;
  }
  if (!calendarAvailable())
    return "--format ics is not available: wksimport was built without libical "
           "(libical-dev)";
#ifdef WKSIMPORT_CALENDAR
  if (std::string error; !calendarReady(error)) return error;
#endif
  if (listFields) return "--fields lists the fields as csv, tsv, json or jsonl, not as ics";
  if (info) return "--info shows the worksheet as text or json, not as ics";
  if (types) return "--type does not apply to --format ics (the calendar options read the fields)";
  if (o.start.empty()) return "--format ics needs --start DATEFIELD[,TIMEFIELD]";
  if (o.summary.empty()) return "--format ics needs --summary FIELD";
  return std::nullopt;
}

bool calendarAvailable() {
#ifdef WKSIMPORT_CALENDAR
  return true;
#else
  return false;
#endif
}

std::string calendarHelp() {
  std::string s =
      "calendar (--format ics; FIELD a name or an index, as for --type):\n"
      "      --start DATE[,TIME]  the start: DATE read as a date (with its time of day\n"
      "                         when there is no TIME field), TIME as a time of day;\n"
      "                         required. A date with * repeats (see the README)\n"
      "      --date-order ORDER mdy (the default), dmy or ymd: how a text date reads\n"
      "      --summary FIELD    the event's title; required\n"
      "      --description FIELD  the event's description\n"
      "      --location FIELD   the event's location\n"
      "      --categories FIELD categories, several separated by commas\n"
      "      --end-time FIELD   the time of day the event ends\n"
      "      --duration MINUTES the length when there is no end time (default 60);\n"
      "                         without a time of day an event is all-day\n"
      "      --alarm FIELD[,MINUTES]  a yes/no field: yes adds a reminder MINUTES\n"
      "                         (default 15) before the start\n"
      "      --repeat FIELD     weekday(s): Monday to Friday every week, weekend(s):\n"
      "                         Saturday and Sunday, all or *: every day\n"
      "      --repeat-week FIELD  last (or 5): monthly on the last such weekday as the\n"
      "                         start's; 1 to 4 the first to fourth; all or *: weekly\n"
      "      --tz ZONE          times in ZONE (Europe/Berlin), not floating local times\n";
  if (!calendarAvailable()) s += "  (this wksimport was built without libical: no --format ics)\n";
  return s;
}

} // namespace wksimport
