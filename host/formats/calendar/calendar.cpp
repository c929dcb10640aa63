// calendar.cpp - the records as the events of one VCALENDAR, made with
// libical: the fields that the calendar options name, read in field order.
#include "formats/calendar/calendar.h"

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "formats/calendar/events.h"
#include "formats/calendar/ical_api.h"
#include "formats/field_types.h"
#include "qznv-wks.h"

namespace wksimport {
namespace {

// A record's fields as the exports gave them.
struct Values {
  bool dateRead = false;
  RecordDate date;
  int16_t dateMinutes = UNSPECIFIED;  // the time of day in the date field itself
  bool timeRead = false;
  int16_t time = INT16_MIN;
  bool endRead = false;
  int16_t end = INT16_MIN;
  std::string durationText;
  bool endDateRead = false;
  RecordDate endDate;
  std::string endDateText;
  bool alarm = false;
  std::optional<int16_t> ordinal;
  std::string summary, description, location, categories, repeat, uid;
  std::string dateText, timeText;  // the start's fields as text, for the reason of a skip
};

// One read of a field, in the order of the fields.
struct FieldRead {
  size_t field;
  std::function<void(int16_t, Values &)> read;
};

// A field's text, in UTF-8: GETIMPORTSTRING's text in the worksheet's own
// code page (GETIMPORTRAWSTRING), as the other formats take it, so that
// characters that Windows-1252 lacks arrive too.
class TextReader {
public:
  explicit TextReader(OemText &oem) : oem_(oem) {}
  std::string operator()(int16_t field) {
    GETIMPORTRAWSTRING(field, buffer_.data(), static_cast<uint16_t>(buffer_.size()));
    buffer_.back() = '\0';
    return std::string(oem_.toUtf8(buffer_.data()));
  }

private:
  OemText &oem_;
  std::array<char, QZ_MAX_TEXT> buffer_{};
};

// A label's alignment prefix that the library leaves on (" right, ^
// centred) does not belong in an event's text; blanks around it neither.
// iCalendar text holds no control character but the tab: each other one
// (a line break in a formula's text, an escape) becomes a space.
std::string eventText(std::string s) {
  for (char &c : s)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7F') c = ' ';
  if (!s.empty() && (s.front() == '"' || s.front() == '^')) s.erase(0, 1);
  size_t from = s.find_first_not_of(" \t");
  if (from == std::string::npos) return {};
  size_t to = s.find_last_not_of(" \t");
  return s.substr(from, to - from + 1);
}

// Whether a text begins with a date in ISO 8601's order, 1994-12-24: four
// digits, a dash, one or two digits, a dash, one or two digits, then its
// end or a time after a blank or a T.
bool isIsoDate(std::string_view t) {
  size_t k = t.find_first_not_of(" \t\"^");
  if (k == std::string_view::npos) return false;
  auto digits = [&](size_t least, size_t most) {
    size_t n = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9' && n < most) ++k, ++n;
    return n >= least && !(k < t.size() && t[k] >= '0' && t[k] <= '9');
  };
  auto dash = [&] { return k < t.size() && t[k] == '-' && ++k; };
  if (!digits(4, 4) || !dash() || !digits(1, 2) || !dash() || !digits(1, 2)) return false;
  return k == t.size() || t[k] == ' ' || t[k] == 'T';
}

// Integers through GETIMPORTINT: the value when the export read and wrote
// one; the prefilled INT16_MIN stands for nothing written.
std::optional<int16_t> readInt(int16_t field, int16_t type) {
  int16_t v = INT16_MIN;
  if (GETIMPORTINT(field, &v, type) == 0 || v == INT16_MIN) return std::nullopt;
  return v;
}

// The time stamp: SOURCE_DATE_EPOCH when set (seconds since 1970), else now.
std::optional<time_t> stampTime() {
  const char *epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch == nullptr) return std::time(nullptr);
  std::string_view s = epoch;
  long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Up to the end of the last year that the calendar holds.
  static_assert(LAST_YEAR == 3000);
  constexpr long long LAST = 32535215999LL;  // 3000-12-31T23:59:59Z
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v < 0 || v > LAST)
    return std::nullopt;
  return static_cast<time_t>(v);
}

// The calendar's lines folded as RFC 5545 asks: at most 75 octets each,
// CR LF at the end of every line, a fold only between whole UTF-8
// characters. libical's own folding is undone first: it may fold between
// the CR and the LF that end a line, or inside a character.
std::string foldedLines(std::string_view ics) {
  std::string unfolded;
  unfolded.reserve(ics.size());
  for (size_t k = 0; k < ics.size(); ++k) {
    if (ics.compare(k, 2, "\r\n") == 0 && k + 2 < ics.size() &&
        (ics[k + 2] == ' ' || ics[k + 2] == '\t')) {
      k += 2;
      continue;
    }
    unfolded += ics[k];
  }
  constexpr size_t LINE = 75;
  std::string out;
  out.reserve(unfolded.size() + unfolded.size() / 32);
  std::string_view rest = unfolded;
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    size_t room = LINE;
    while (line.size() > room) {
      size_t cut = room;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      if (cut == 0) cut = room;  // no character starts in the line: not UTF-8, cut anyway
      out += line.substr(0, cut);
      out += "\r\n ";
      line.remove_prefix(cut);
      room = LINE - 1;  // the space that continues the line counts
    }
    out += line;
    out += "\r\n";
  }
  return out;
}

// FNV-1a, 64 bits: a short stable name for the worksheet in the UIDs.
uint64_t fnv1a(std::string_view s) {
  uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}


using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// What libical made; it gives null when it could not allocate.
template <class T> T *made(T *p) {
  if (!p) throw std::bad_alloc();
  return p;
}

icalrecurrencetype_weekday icalWeekday(Weekday w) {
  return static_cast<icalrecurrencetype_weekday>(static_cast<int>(ICAL_SUNDAY_WEEKDAY) +
                                                static_cast<int>(w));
}

// libical's BYDAY code: the weekday, with the position times 8 added,
// the sign of the position kept (see icalrecurrencetype_day_position).
short encodeRuleDay(const RuleDay &d) {
  const int dow = icalWeekday(d.weekday);
  const int pos = d.position < 0 ? -d.position : d.position;
  const int code = pos * 8 + dow;
  return static_cast<short>(d.position < 0 ? -code : code);
}

icalrecurrencetype icalRule(const Rule &rule) {
  icalrecurrencetype r;
  icalrecurrencetype_clear(&r);
  switch (rule.freq) {
  case Rule::None: break;
  case Rule::Daily: r.freq = ICAL_DAILY_RECURRENCE; break;
  case Rule::Weekly: r.freq = ICAL_WEEKLY_RECURRENCE; break;
  case Rule::Monthly: r.freq = ICAL_MONTHLY_RECURRENCE; break;
  case Rule::Yearly: r.freq = ICAL_YEARLY_RECURRENCE; break;
  }
  r.count = rule.count;
  size_t k = 0;
  for (; k < rule.byDay.size() && k + 1 < ICAL_BY_DAY_SIZE; ++k)
    r.by_day[k] = encodeRuleDay(rule.byDay[k]);
  r.by_day[k] = ICAL_RECURRENCE_ARRAY_MAX;
  if (rule.byMonthDay != 0) {
    r.by_month_day[0] = static_cast<short>(rule.byMonthDay);
    r.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  if (rule.byMonth != 0) {
    r.by_month[0] = static_cast<short>(rule.byMonth);
    r.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  return r;
}

icaltimetype icalDay(const Day &d) {
  icaltimetype t = icaltime_null_date();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  return t;
}

icaltimetype icalTime(const Day &d, int minutes, icaltimezone *zone) {
  icaltimetype t = icaltime_null_time();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  t.hour = minutes / 60;
  t.minute = minutes % 60;
  if (zone) t = icaltime_set_timezone(&t, zone);
  return t;
}

// A date-time property, with TZID when the time is in a zone.
icalproperty *withZone(icalproperty *p, icaltimezone *zone, const std::string &zoneName) {
  if (zone) icalproperty_add_parameter(p, made(icalparameter_new_tzid(zoneName.c_str())));
  return p;
}

// Everything the mapping gives an event, resolved to field indexes.
struct Mapping {
  size_t date = 0;
  std::optional<size_t> time, summary, description, location, categories, endTime, alarm,
      repeat, repeatWeek, uid, endDate, duration;
};

// The fields of the calendar options; the first that names no field is put
// in missing.
std::optional<Mapping> resolve(const CalendarOptions &o, const Records &records,
                               std::string &missing) {
  Mapping m;
  auto find = [&records](std::string_view name) { return records.findField(name); };
  auto need = [&](const std::string &name) -> std::optional<size_t> {
    auto k = find(name);
    if (!k && missing.empty()) missing = name;
    return k;
  };
  // DATEFIELD, or DATEFIELD,TIMEFIELD; a field whose name holds a comma is
  // taken whole first.
  if (auto whole = find(o.start)) m.date = *whole;
  else if (size_t comma = o.start.rfind(','); comma != std::string::npos) {
    auto date = need(o.start.substr(0, comma));
    m.time = need(o.start.substr(comma + 1));
    if (date) m.date = *date;
  } else need(o.start);
  m.summary = need(o.summary);
  auto optional = [&](const std::optional<std::string> &name, std::optional<size_t> &to) {
    if (name) to = need(*name);
  };
  optional(o.description, m.description);
  optional(o.location, m.location);
  optional(o.categories, m.categories);
  optional(o.endTime, m.endTime);
  optional(o.alarm, m.alarm);
  optional(o.repeat, m.repeat);
  optional(o.repeatWeek, m.repeatWeek);
  optional(o.uid, m.uid);
  optional(o.endDate, m.endDate);
  optional(o.durationField, m.duration);
  if (!missing.empty()) return std::nullopt;
  return m;
}

// The reads of one record, in the order of the fields so that a record costs
// one pass over the worksheet.
std::vector<FieldRead> plannedReads(const Mapping &m, int16_t dateType, TextReader &text) {
  std::vector<FieldRead> reads;
  const bool ownTime = !m.time;
  reads.push_back({m.date, [dateType, ownTime, &text](int16_t f, Values &v) {
                     // An ISO 8601 date text is year, month, day, whatever
                     // order the other dates of the worksheet have.
                     v.dateText = text(f);
                     const int16_t order = isIsoDate(v.dateText) ? int16_t{FT_DATE_YMD} : dateType;
                     // With month, day, year order the datetime type reads
                     // the date and its time of day at once; in the other
                     // orders the time takes a second read of the cell.
                     const int16_t type =
                         ownTime && order == FT_DATE_MDY ? int16_t{FT_DATETIME} : order;
                     HOSTDATE d{0, 0, 0, UNSPECIFIED};
                     v.dateRead = GETIMPORTDATE(f, &d, type) == 1;
                     v.date = {d.year, d.month, d.day};
                     v.dateMinutes = d.minutes;
                     // The date's own time of day is also taken when a time
                     // field is mapped and empty.
                     if (v.dateRead && type != FT_DATETIME) {
                       HOSTDATE t{0, 0, 0, UNSPECIFIED};
                       GETIMPORTDATE(f, &t, FT_DATETIME);
                       v.dateMinutes = t.minutes;
                     }
                   }});
  if (m.time)
    reads.push_back({*m.time, [&text](int16_t f, Values &v) { v.timeText = text(f); }});
  if (m.time)
    reads.push_back({*m.time, [](int16_t f, Values &v) {
                       auto t = readInt(f, FT_TIME);
                       v.timeRead = t.has_value();
                       if (t) v.time = *t;
                     }});
  auto textInto = [&text](std::string Values::*to) {
    return [&text, to](int16_t f, Values &v) { v.*to = text(f); };
  };
  if (m.summary) reads.push_back({*m.summary, textInto(&Values::summary)});
  if (m.description) reads.push_back({*m.description, textInto(&Values::description)});
  if (m.location) reads.push_back({*m.location, textInto(&Values::location)});
  if (m.categories) reads.push_back({*m.categories, textInto(&Values::categories)});
  if (m.repeat) reads.push_back({*m.repeat, textInto(&Values::repeat)});
  if (m.uid) reads.push_back({*m.uid, textInto(&Values::uid)});
  if (m.duration) reads.push_back({*m.duration, textInto(&Values::durationText)});
  if (m.endDate)
    reads.push_back({*m.endDate, [dateType, &text](int16_t f, Values &v) {
                       v.endDateText = text(f);
                       const int16_t order = isIsoDate(v.endDateText) ? int16_t{FT_DATE_YMD} : dateType;
                       HOSTDATE d{0, 0, 0, UNSPECIFIED};
                       v.endDateRead = GETIMPORTDATE(f, &d, order) == 1;
                       v.endDate = {d.year, d.month, d.day};
                     }});
  if (m.endTime)
    reads.push_back({*m.endTime, [](int16_t f, Values &v) {
                       auto t = readInt(f, FT_TIME);
                       v.endRead = t.has_value();
                       if (t) v.end = *t;
                     }});
  if (m.alarm)
    reads.push_back({*m.alarm, [](int16_t f, Values &v) {
                       auto yes = readInt(f, FT_YESNO);
                       v.alarm = yes && *yes != 0;
                     }});
  if (m.repeatWeek)
    reads.push_back({*m.repeatWeek, [](int16_t f, Values &v) { v.ordinal = readInt(f, FT_ORDINAL); }});
  std::stable_sort(reads.begin(), reads.end(),
                   [](const FieldRead &a, const FieldRead &b) { return a.field < b.field; });
  return reads;
}

bool validMinutes(int16_t m) { return m >= 0 && m < 24 * 60; }

// A duration as a field gives it: minutes (90, or the number 90.) or h:mm
// (1:30), up to a leap year; none for any other text.
std::optional<int> durationMinutes(std::string_view t) {
  auto number = [](std::string_view s, int &to) {
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string_view::npos)
      return false;
    to = std::stoi(std::string(s));
    return true;
  };
  int minutes = 0, hours = 0;
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  if (size_t colon = t.find(':'); colon != std::string_view::npos) {
    if (t.size() - colon - 1 != 2 || !number(t.substr(0, colon), hours) ||
        !number(t.substr(colon + 1), minutes) || minutes > 59)
      return std::nullopt;
    minutes += hours * 60;
  } else if (!number(t, minutes)) {
    return std::nullopt;
  }
  if (minutes > 366 * 24 * 60) return std::nullopt;
  return minutes;
}

// The comma-separated values of a categories field, without blanks around.
std::vector<std::string> splitCategories(const std::string &s) {
  std::vector<std::string> values;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    std::string v = eventText(s.substr(start, comma - start));
    if (!v.empty()) values.push_back(v);
    start = comma + 1;
  }
  return values;
}

struct EventSettings {
  const CalendarOptions &options;
  icaltimezone *zone;
  std::string zoneName;
  icaltimetype stamp;
  int defaultYear;  // of a date whose year is a wildcard: the worksheet's earliest
  std::string rangeName;           // as --range named it, in every UID made from contents
  std::map<std::string, int> uids;  // the UIDs given so far, and how often each was wanted
};

// An event's UID: the --uid field's text, or made from what the record
// holds (its range, start and summary), never from where the file lies: the
// same worksheet imported again, from any folder or from standard input,
// updates its events instead of doubling them. The second and later
// records that would have the same UID get -2, -3, ...
std::string eventUid(EventSettings &s, const Values &v, const Day &first,
                     std::optional<int> minutes, const std::string &summary) {
  std::string uid = s.options.uidPrefix;
  if (std::string given = eventText(v.uid); s.options.uid && !given.empty()) {
    uid += given;
  } else {
    std::string contents = s.rangeName;
    for (int part : {first.year, first.month, first.day, minutes.value_or(-1)})
      contents += '\x1f' + std::to_string(part);
    contents += '\x1f' + summary;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(contents)));
    uid += hex;
  }
  const int seen = ++s.uids[uid];
  if (seen > 1) uid += "-" + std::to_string(seen);
  return uid;
}

// The event of one record, or null when the record has no usable start
// date or summary; why then says what is wrong with it.
icalcomponent *makeEvent(EventSettings &s, const Values &v, std::string &why) {
  const std::string summary = eventText(v.summary);
  const std::string dateText = eventText(v.dateText), timeText = eventText(v.timeText);
  if (!v.dateRead) {
    why = dateText.empty() ? "no start date" : dateText + " is not a date";
    return nullptr;
  }
  if (summary.empty()) {
    why = "no summary";
    return nullptr;
  }
  std::optional<int> minutes;
  if (v.timeRead) {
    if (!validMinutes(v.time)) {
      why = "time " + timeText + " is not a time";
      return nullptr;
    }
    minutes = v.time;
  } else if (v.dateMinutes != UNSPECIFIED && v.dateMinutes != 0) {
    // A date field's own time of day; 0:00 is the time of a date alone.
    if (!validMinutes(v.dateMinutes)) {
      why = "the time of " + dateText + " is not a time";
      return nullptr;
    }
    minutes = v.dateMinutes;
  }
  auto plan = planEvent(v.date, s.defaultYear, keywordOf(v.repeat), v.ordinal);
  // --end-date: the event's last day, a whole date on or after its first.
  std::optional<Day> lastDay;
  if (const std::string text = eventText(v.endDateText); plan && !text.empty()) {
    const RecordDate &e = v.endDate;
    const Day last{e.year == UNSPECIFIED ? 0 : windowedYear(e.year), e.month, e.day};
    if (!v.endDateRead || e.month == QZ_UNSPECIFIED_BYTE || e.day == QZ_UNSPECIFIED_BYTE ||
        !isCalendarDay(last) || before(last, plan->first)) {
      why = "end date " + text + " is not a date on or after the start";
      return nullptr;
    }
    if (before(plan->first, last)) lastDay = last;
  }
  // The end, where it is written, must fit the calendar as the start does.
  const Day endDay = !plan ? Day{}
                     : !minutes ? nextDay(lastDay.value_or(plan->first))
                     : lastDay ? *lastDay
                     : v.endRead && validMinutes(v.end) && v.end <= *minutes ? nextDay(plan->first)
                                                                             : plan->first;
  int duration = s.options.duration;
  if (const std::string text = eventText(v.durationText); plan && !text.empty()) {
    auto m = durationMinutes(text);
    if (!m) {
      why = "duration " + text + " is not minutes or h:mm";
      return nullptr;
    }
    duration = *m;
  }
  if (!plan || endDay.year > LAST_YEAR) {
    const bool late = v.date.year != UNSPECIFIED && windowedYear(v.date.year) > LAST_YEAR;
    why = !plan && !late ? dateText + " is not a date of the calendar"
          : !plan        ? dateText + " is after the year " + std::to_string(LAST_YEAR)
                         : dateText + " would end after the year " + std::to_string(LAST_YEAR);
    return nullptr;
  }

  Component owned(made(icalcomponent_new_vevent()), &icalcomponent_free);
  icalcomponent *ev = owned.get();
  const std::string uid = eventUid(s, v, plan->first, minutes, summary);
  icalcomponent_add_property(ev, made(icalproperty_new_uid(uid.c_str())));
  icalcomponent_add_property(ev, made(icalproperty_new_dtstamp(s.stamp)));
  if (minutes) {
    icalcomponent_add_property(
        ev, withZone(made(icalproperty_new_dtstart(icalTime(plan->first, *minutes, s.zone))), s.zone,
                     s.zoneName));
    if ((v.endRead && validMinutes(v.end)) || lastDay) {
      // An end at or before the start is on the next day (endDay); on a
      // later last day without an end time, the event ends at its start's
      // time of day.
      const int endMinutes = v.endRead && validMinutes(v.end) ? v.end : *minutes;
      icalcomponent_add_property(
          ev, withZone(made(icalproperty_new_dtend(icalTime(endDay, endMinutes, s.zone))), s.zone,
                       s.zoneName));
    } else {
      icalcomponent_add_property(
          ev, made(icalproperty_new_duration(icaldurationtype_from_int(duration * 60))));
    }
  } else {
    icalcomponent_add_property(ev, made(icalproperty_new_dtstart(icalDay(plan->first))));
    icalcomponent_add_property(ev, made(icalproperty_new_dtend(icalDay(endDay))));
  }
  icalcomponent_add_property(ev, made(icalproperty_new_summary(summary.c_str())));
  if (std::string d = eventText(v.description); !d.empty())
    icalcomponent_add_property(ev, made(icalproperty_new_description(d.c_str())));
  if (std::string l = eventText(v.location); !l.empty())
    icalcomponent_add_property(ev, made(icalproperty_new_location(l.c_str())));
  for (const std::string &c : s.options.category)
    icalcomponent_add_property(ev, made(icalproperty_new_categories(c.c_str())));
  for (const std::string &c : splitCategories(v.categories))
    icalcomponent_add_property(ev, made(icalproperty_new_categories(c.c_str())));
  if (plan->rule.freq != Rule::None) {
    // The record's own repeat is a number of times (a wildcard within a
    // year) or endless; an endless one ends as the options say.
    icalrecurrencetype rule = icalRule(plan->rule);
    if (rule.count == 0 && s.options.repeatCount > 0) rule.count = s.options.repeatCount;
    if (rule.count == 0 && s.options.repeatUntil[0]) {
      const Day last{*s.options.repeatUntil[0], *s.options.repeatUntil[1],
                     *s.options.repeatUntil[2]};
      // UNTIL has the start's kind: a date, or the last minute of that day.
      rule.until = minutes ? icalTime(last, 23 * 60 + 59, s.zone) : icalDay(last);
      if (minutes) rule.until.second = 59;
    }
    icalcomponent_add_property(ev, made(icalproperty_new_rrule(rule)));
  }
  if (v.alarm) {
    icalcomponent *alarm = made(icalcomponent_new_valarm());
    icalcomponent_add_component(ev, alarm);
    icalcomponent_add_property(alarm, made(icalproperty_new_action(ICAL_ACTION_DISPLAY)));
    icaltriggertype trigger{};
    trigger.time = icaltime_null_time();
    // An all-day event's reminder at --alarm-time on its day; otherwise
    // the lead before the start.
    trigger.duration = !minutes && s.options.alarmTime
                           ? icaldurationtype_from_int(*s.options.alarmTime * 60)
                           : icaldurationtype_from_int(-s.options.alarmMinutes * 60);
    icalcomponent_add_property(alarm, made(icalproperty_new_trigger(trigger)));
    icalcomponent_add_property(alarm, made(icalproperty_new_description(summary.c_str())));
  }
  return owned.release();
}

} // namespace

bool calendarReady(std::string &error) { return loadIcal(error); }

bool calendarZoneKnown(const std::string &zone) {
  // Without libical no zone can be checked; checkCalendarOptions then says
  // why the calendar output cannot be written.
  std::string error;
  if (!loadIcal(error)) return true;
  IcalAllocations whileLibicalWorks;
  return icaltimezone_get_builtin_timezone(zone.c_str()) != nullptr;
}

namespace {

class CalendarWriter final : public Writer {
public:
  explicit CalendarWriter(const CalendarOptions &options) : options_(options) {}
  Written write(const Records &records, Output &out) override;
  bool listFields(const Records &, Output &) override { return false; }

private:
  const CalendarOptions options_;
};

Written CalendarWriter::write(const Records &source, Output &out) {
  IcalAllocations whileLibicalWorks;
  const CalendarOptions &o = options_;
  const int32_t first = source.first, last = source.last;
  Written result;
  auto fail = [&result](Written::Status status, std::string error) {
    result.status = status;
    result.error = std::move(error);
    return result;
  };

  std::string missing;
  auto mapping = resolve(o, source, missing);
  if (!mapping)
    return fail(Written::Usage, source.shownName + " has no field '" + missing + "' (see --fields)");
  auto stamp = stampTime();
  if (!stamp)
    return fail(Written::Usage, "SOURCE_DATE_EPOCH must be a number of seconds since 1970, "
                                "up to the year 3000");
  TextReader text(*source.oem);

  icalerrno = ICAL_NO_ERROR;
  icaltimezone *utc = icaltimezone_get_utc_timezone();
  EventSettings settings{o, nullptr, o.zone.value_or(""),
                         icaltime_from_timet_with_zone(*stamp, 0, utc), 0, source.rangeName, {}};
  settings.defaultYear = settings.stamp.year;

  Component cal(made(icalcomponent_new_vcalendar()), &icalcomponent_free);
  icalcomponent_add_property(cal.get(), made(icalproperty_new_version("2.0")));
  icalcomponent_add_property(cal.get(),
                             made(icalproperty_new_prodid("-//QZNV-WKS//wksimport " WKSIMPORT_VERSION "//EN")));
  if (o.calendarName) {
    // X-WR-CALNAME: the name that calendar programs show for the file.
    icalproperty *name = made(icalproperty_new_x(eventText(*o.calendarName).c_str()));
    icalproperty_set_x_name(name, "X-WR-CALNAME");
    icalcomponent_add_property(cal.get(), name);
  }
  if (o.zone) {
    settings.zone = icaltimezone_get_builtin_timezone(o.zone->c_str());
    if (!settings.zone) return fail(Written::Usage, "unknown time zone '" + *o.zone + "'");
    // The zone's definition under its own name, which clients know.
    icalcomponent *vtz = made(icalcomponent_new_clone(icaltimezone_get_component(settings.zone)));
    if (icalproperty *id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY))
      icalproperty_set_tzid(id, o.zone->c_str());
    icalcomponent_add_component(cal.get(), vtz);
  }

  // The records are read first: a date whose year is a wildcard (12/25/*)
  // repeats from the earliest year that the worksheet's dates give.
  const std::vector<FieldRead> reads = plannedReads(*mapping, o.dateType, text);
  std::vector<Values> records;
  bool pastEnd = false;
  int earliest = LAST_YEAR + 1;
  for (int32_t n = first; n <= last; ++n) {
    // -1: the record lies after the worksheet's last cell, and so do all
    // that follow: they have no start date.
    if (!pastEnd && SETIMPORTRECORD(static_cast<int16_t>(n - source.shift)) == -1)
      pastEnd = true;
    Values &v = records.emplace_back();
    if (pastEnd) continue;
    for (const FieldRead &r : reads) r.read(static_cast<int16_t>(r.field), v);
    if (v.dateRead && v.date.year != UNSPECIFIED)
      earliest = std::min(earliest, std::max(1, windowedYear(v.date.year)));
  }
  if (earliest <= LAST_YEAR) settings.defaultYear = earliest;
  std::vector<std::string> skipped;  // "row 7: time 25:00 is not a time"
  for (size_t k = 0; k < records.size(); ++k) {
    std::string why;
    icalcomponent *ev = makeEvent(settings, records[k], why);
    if (ev) {
      icalcomponent_add_component(cal.get(), ev);
      continue;
    }
    const int32_t n = first + static_cast<int32_t>(k);
    skipped.push_back("row " + std::to_string(source.firstRow + (n - source.shift) + 1) + ": " +
                      why);
  }

  // libical gives null for what it could not allocate, and notes it in
  // icalerrno; the calendar is then not whole.
  char *ics = icalcomponent_as_ical_string_r(cal.get());
  if (!ics || icalerrno == ICAL_NEWFAILED_ERROR) {
    std::free(ics);
    throw std::bad_alloc();
  }
  const std::string lines = foldedLines(ics);
  std::free(ics);
  out.write(lines);
  cal.reset();
  icaltimezone_free_builtin_timezones();
  // One line for the count, then one per record skipped, the first ten.
  result.incomplete = !skipped.empty();
  if (!skipped.empty()) {
    constexpr size_t SHOWN = 10;
    result.warnings.push_back("skipped " + std::to_string(skipped.size()) + " of " +
                              std::to_string(last >= first ? last - first + 1 : 0) +
                              " records without a usable start or summary");
    for (size_t k = 0; k < skipped.size() && k < SHOWN; ++k) result.warnings.push_back(skipped[k]);
    if (skipped.size() > SHOWN)
      result.warnings.push_back("and " + std::to_string(skipped.size() - SHOWN) + " more");
  }
  return result;
}

} // namespace

std::unique_ptr<Writer> makeCalendarWriter(const CalendarOptions &options) {
  return std::make_unique<CalendarWriter>(options);
}

} // namespace wksimport
