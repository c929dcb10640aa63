// test_calendar.cpp - the calendar output of wksimport (--format ics), end to end: the program
// is run on the bundled example and on small worksheets, and its iCalendar
// file is read back with libical, with python3-icalendar and by khal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testkit/builder.h"
#include "testkit/run.h"

#ifdef QZNV_HAVE_LIBICAL
#include <libical/ical.h>
#endif

namespace {

using run::Result;

const std::string EXAMPLE = QZNV_SOURCE_DIR "/examples/appointments.wk1";

// Runs wksimport with SOURCE_DATE_EPOCH set to epoch, or unset for null.
Result wksimport(const std::vector<std::string> &args, const char *epoch = "760000000") {
  if (epoch) setenv("SOURCE_DATE_EPOCH", epoch, 1);
  else unsetenv("SOURCE_DATE_EPOCH");
  Result r = run::program(QZNV_WKSIMPORT, args);
  unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> v;
  size_t start = 0;
  for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
    v.push_back(text.substr(start, at - start));
  if (start < text.size()) v.push_back(text.substr(start));
  return v;
}

} // namespace

#ifndef QZNV_HAVE_LIBICAL

// Built without libical: --format ics says so, and nothing is written.
TEST(Calendar, WithoutLibicalFormatIcsSaysSo) {
  Result r = wksimport({"--format", "ics", "--start", "Date", "--summary", "Subject", EXAMPLE});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  auto err = lines(r.err);
  ASSERT_GE(err.size(), 2u) << r.err;
  EXPECT_EQ(err[0], "wksimport: --format ics is not available: wksimport was built without "
                    "libical (libical-dev)");
  GTEST_SKIP() << "libical (libical-dev) was not found: the calendar output is not built";
}

#else

namespace {

// The whole mapping of the bundled example.
const std::vector<std::string> EXAMPLE_MAPPING = {
    "--format", "ics",        "--start",       "Date,Time", "--summary", "Subject",
    "--categories", "Kind",   "--alarm",       "Remind",    "--repeat",  "Days",
    "--repeat-week", "Week"};

std::vector<std::string> withArgs(std::vector<std::string> args,
                                  const std::vector<std::string> &more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What every event of the example must be: its start, summary, repeat rule
// and alarm, as libical writes them and as python3-icalendar reads them.
struct ExampleEvent {
  const char *start;        // DTSTART's value
  const char *pythonStart;  // the start as Python's datetime prints it
  const char *summary;
  const char *rule;         // RRULE's value; empty for a single event
  const char *alarm;        // the alarm's TRIGGER; empty for none
};

const ExampleEvent EXAMPLE_EVENTS[] = {
    {"19940103T090000", "1994-01-03 09:00:00", "Dentist, Dr. Meyer", "", "-PT15M"},
    {"19940105T143000", "1994-01-05 14:30:00", "Budget review", "", ""},
    {"19940110T081500", "1994-01-10 08:15:00", "Stand-up meeting",
     "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", ""},
    {"19940115T100000", "1994-01-15 10:00:00", "Caf\xC3\xA9 with Ana", "", "-PT15M"},
    {"19940128T160000", "1994-01-28 16:00:00", "Pay rent", "FREQ=MONTHLY;BYDAY=-1FR", "-PT15M"},
    {"19940205T073000", "1994-02-05 07:30:00", "Run in the park", "FREQ=WEEKLY;BYDAY=SA,SU", ""},
    {"19940115T120000", "1994-01-15 12:00:00", "Pay the phone bill",
     "FREQ=MONTHLY;COUNT=12;BYMONTHDAY=15", "-PT15M"},
    {"19940214T193000", "1994-02-14 19:30:00", "Dinner at \"Chez Marc\"", "", "-PT15M"},
    {"19940221T143000", "1994-02-21 14:30:00", "Call the plumber", "", ""},
    {"19940301T094500", "1994-03-01 09:45:00", "Review, plan and report", "", "-PT15M"},
    {"19940307T180000", "1994-03-07 18:00:00", "Take vitamins", "FREQ=DAILY", ""},
    {"19940331T170000", "1994-03-31 17:00:00", "Quarter-end report", "FREQ=MONTHLY;BYDAY=-1TH",
     "-PT15M"},
};

// python3 with the icalendar module: the one on PATH, else Debian's own.
std::string pythonWithIcalendar() {
  for (const char *python : {"python3", "/usr/bin/python3"})
    if (run::program(python, {"-c", "import icalendar"}).status == 0) return python;
  return {};
}

bool onPath(const std::string &program) {
  return run::program("sh", {"-c", "command -v " + program}).status == 0;
}


using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// A property as one line, without its line end and folding.
std::string propertyLine(icalproperty *p) {
  char *s = icalproperty_as_ical_string_r(p);
  std::string line = s ? s : "";
  std::free(s);
  for (size_t at; (at = line.find("\r\n ")) != std::string::npos;) line.erase(at, 3);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The calendar read back by libical; null when it does not read as one.
Component parse(const std::string &ics) {
  return Component(icalparser_parse_string(ics.c_str()), &icalcomponent_free);
}

std::vector<icalcomponent *> events(icalcomponent *cal) {
  std::vector<icalcomponent *> v;
  for (icalcomponent *e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
    v.push_back(e);
  return v;
}

std::string propertyValue(icalcomponent *c, icalproperty_kind kind) {
  icalproperty *p = icalcomponent_get_first_property(c, kind);
  if (!p) return {};
  const char *v = icalproperty_get_value_as_string(p);
  return v ? v : "";
}

// Every line of an event but UID and DTSTAMP, those of its alarms prefixed
// with "VALARM/", sorted.
std::vector<std::string> eventLines(icalcomponent *ev) {
  std::vector<std::string> v;
  for (icalproperty *p = icalcomponent_get_first_property(ev, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_ANY_PROPERTY)) {
    icalproperty_kind k = icalproperty_isa(p);
    if (k != ICAL_UID_PROPERTY && k != ICAL_DTSTAMP_PROPERTY) v.push_back(propertyLine(p));
  }
  for (icalcomponent *a = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT))
    for (icalproperty *p = icalcomponent_get_first_property(a, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(a, ICAL_ANY_PROPERTY))
      v.push_back("VALARM/" + propertyLine(p));
  std::sort(v.begin(), v.end());
  return v;
}

// libical's checks of what a calendar must hold, and no parse errors.
void expectValid(icalcomponent *cal) {
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
  EXPECT_EQ(icalrestriction_check(cal), 1);
  EXPECT_EQ(icalcomponent_count_errors(cal), 0);
  EXPECT_EQ(propertyValue(cal, ICAL_VERSION_PROPERTY), "2.0");
  EXPECT_EQ(propertyValue(cal, ICAL_PRODID_PROPERTY), "-//QZNV-WKS//wksimport 1.0.0//EN");
}

// The occurrences that libical makes of an event's rule, as YYYYMMDD, up to
// limit of them (libical itself stops some centuries on).
std::vector<std::string> occurrences(icalcomponent *ev, size_t limit) {
  std::vector<std::string> days;
  icaltimetype start = icalcomponent_get_dtstart(ev);
  icalproperty *rrule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
  if (!rrule) return {std::to_string(start.year * 10000 + start.month * 100 + start.day)};
  icalrecur_iterator *it = icalrecur_iterator_new(icalproperty_get_rrule(rrule), start);
  if (!it) return days;
  for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && days.size() < limit;
       t = icalrecur_iterator_next(it))
    days.push_back(std::to_string(t.year * 10000 + t.month * 100 + t.day));
  icalrecur_iterator_free(it);
  return days;
}

std::string tempDir() { return run::tempDir("qznv-calendar-"); }

} // namespace

// Every event of the example, parsed back by libical: start, summary,
// repeat rule, alarm; one UID per record, the time stamp from
// SOURCE_DATE_EPOCH (760000000 is 1994-01-31 07:06:40 UTC).
TEST(CalendarExample, EveryEventReadsBackWithLibical) {
  Result r = wksimport(withArgs(EXAMPLE_MAPPING, {EXAMPLE}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\r\n"), std::string::npos);
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), std::size(EXAMPLE_EVENTS));
  std::vector<std::string> uids;
  for (size_t k = 0; k < evs.size(); ++k) {
    const ExampleEvent &e = EXAMPLE_EVENTS[k];
    icalcomponent *ev = evs[k];
    EXPECT_EQ(propertyValue(ev, ICAL_DTSTART_PROPERTY), e.start) << k;
    EXPECT_EQ(icalcomponent_get_summary(ev), std::string(e.summary)) << k;
    EXPECT_EQ(propertyValue(ev, ICAL_RRULE_PROPERTY), e.rule) << k;
    icalcomponent *alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
    EXPECT_EQ(alarm ? propertyValue(alarm, ICAL_TRIGGER_PROPERTY) : "", e.alarm) << k;
    if (alarm) {
      EXPECT_EQ(propertyValue(alarm, ICAL_ACTION_PROPERTY), "DISPLAY") << k;
    }
    EXPECT_EQ(propertyValue(ev, ICAL_DURATION_PROPERTY), "PT1H") << k;
    // Kind, the text result of a formula: work for category W.
    const bool work = k == 1 || k == 2 || k == 9 || k == 11;
    EXPECT_EQ(propertyValue(ev, ICAL_CATEGORIES_PROPERTY), work ? "work" : "private") << k;
    EXPECT_EQ(propertyValue(ev, ICAL_DTSTAMP_PROPERTY), "19940131T070640Z") << k;
    // Floating times: no zone.
    EXPECT_EQ(icalproperty_get_first_parameter(
                  icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY),
                  ICAL_TZID_PARAMETER),
              nullptr)
        << k;
    uids.push_back(propertyValue(ev, ICAL_UID_PROPERTY));
  }
  std::sort(uids.begin(), uids.end());
  EXPECT_EQ(std::adjacent_find(uids.begin(), uids.end()), uids.end());
}

// The same events as python3-icalendar, a reader independent of libical,
// sees them.
TEST(CalendarExample, PythonIcalendarReadsTheSameEvents) {
  const std::string python = pythonWithIcalendar();
  if (python.empty()) GTEST_SKIP() << "python3-icalendar is not installed";
  const std::string dir = tempDir();
  ASSERT_FALSE(dir.empty());
  const std::string ics = dir + "/appointments.ics";
  Result w = wksimport(withArgs(EXAMPLE_MAPPING, {"-o", ics, EXAMPLE}));
  ASSERT_EQ(w.status, 0) << w.err;
  Result r = run::program(python, {QZNV_SOURCE_DIR "/tests/ics_events.py", ics});
  EXPECT_EQ(r.status, 0) << r.err;
  auto got = lines(r.out);
  ASSERT_EQ(got.size(), std::size(EXAMPLE_EVENTS)) << r.out;
  for (size_t k = 0; k < got.size(); ++k) {
    const ExampleEvent &e = EXAMPLE_EVENTS[k];
    const std::string line = got[k];
    const std::string rest = line.substr(line.find('|') + 1);
    EXPECT_EQ(rest, std::string(e.pythonStart) + "|" + e.summary + "|" + e.rule + "|" + e.alarm);
    EXPECT_EQ(line.substr(0, line.find('|')).rfind("wksimport-", 0), 0u) << line;
  }

  // With --tz the time is in that zone: in January an hour ahead of UTC.
  Result zoned = wksimport({"--format", "ics", "--start", "Date,Time", "--summary", "Subject",
                            "--tz", "Europe/Berlin", "--records", "1-1", "-o", ics, EXAMPLE});
  ASSERT_EQ(zoned.status, 0) << zoned.err;
  Result z = run::program(python, {QZNV_SOURCE_DIR "/tests/ics_events.py", ics});
  EXPECT_EQ(z.status, 0) << z.err;
  ASSERT_EQ(lines(z.out).size(), 1u) << z.out;
  const std::string first = lines(z.out)[0];
  EXPECT_EQ(first.substr(first.find('|') + 1),
            "1994-01-03 09:00:00+01:00 Europe/Berlin|Dentist, Dr. Meyer||");
  std::remove(ics.c_str());
  rmdir(dir.c_str());
}

// A real calendar client: khal imports the example into a throw-away
// configuration under the build folder, and `khal list` shows the events of
// a few days, the repeated ones among them.
TEST(CalendarExample, KhalImportsAndListsTheEvents) {
  if (!onPath("khal")) GTEST_SKIP() << "khal is not installed";
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(QZNV_BINARY_DIR) / "tests" / "khal-calendar";
  fs::remove_all(dir);
  fs::create_directories(dir / "appointments");
  const std::string ics = (dir / "appointments.ics").string();
  Result w = wksimport(withArgs(EXAMPLE_MAPPING, {"-o", ics, EXAMPLE}));
  ASSERT_EQ(w.status, 0) << w.err;
  const std::string config = (dir / "config").string();
  {
    std::ofstream c(config);
    c << "[calendars]\n[[appointments]]\npath = " << (dir / "appointments").string() << "\n"
      << "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
      << "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
      << "local_timezone = UTC\ndefault_timezone = UTC\n"
      << "[sqlite]\npath = " << (dir / "khal.db").string() << "\n";
  }
  Result imported = run::program("khal", {"-c", config, "import", "--batch", "-a", "appointments", ics});
  ASSERT_EQ(imported.status, 0) << imported.err;

  struct Case {
    std::vector<std::string> range;
    std::vector<std::string> expected;
  } cases[] = {
      // Saturday 12 to Tuesday 15 March 1994: every day, the weekend, the
      // weekdays and the 15th of each month.
      {{"1994-03-12", "1994-03-15"},
       {"1994-03-12 07:30 Run in the park", "1994-03-12 18:00 Take vitamins",
        "1994-03-13 07:30 Run in the park", "1994-03-13 18:00 Take vitamins",
        "1994-03-14 08:15 Stand-up meeting", "1994-03-14 18:00 Take vitamins",
        "1994-03-15 08:15 Stand-up meeting", "1994-03-15 12:00 Pay the phone bill",
        "1994-03-15 18:00 Take vitamins"}},
      // The last Friday and the last Thursday of April 1994.
      {{"1994-04-28", "1994-04-29"},
       {"1994-04-28 08:15 Stand-up meeting", "1994-04-28 17:00 Quarter-end report",
        "1994-04-28 18:00 Take vitamins", "1994-04-29 08:15 Stand-up meeting",
        "1994-04-29 16:00 Pay rent", "1994-04-29 18:00 Take vitamins"}},
      // A single event.
      {{"1994-01-03", "1994-01-03"}, {"1994-01-03 09:00 Dentist, Dr. Meyer"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args{"-c", config, "list", "--format", "{start} {title}",
                                  "--day-format", ""};
    args.insert(args.end(), c.range.begin(), c.range.end());
    Result listed = run::program("khal", args);
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> got;
    for (const std::string &l : lines(listed.out))
      if (!l.empty()) got.push_back(l);
    EXPECT_EQ(got, c.expected) << c.range[0];
  }
}

// Each mapping option on a record of a small worksheet: every line of the
// event that wksimport writes, as libical reads it back.
TEST(CalendarMapping, EachOptionInATable) {
  // Date | Time | Title | Notes | Place | Tags | Ends | Remind | Days | Week
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 9, 9);
  const char *names[] = {"'Date", "'Time", "'Title", "'Notes", "'Place",
                         "'Tags", "'Ends", "'Remind", "'Days", "'Week"};
  for (int16_t c = 0; c < 10; ++c) s.label(c, 0, names[c]);
  // 1: Monday 3 January 1994 9:00, every text field.
  s.number(0, 1, 34337, wkb::FMT_DMY).number(1, 1, 0.375, wkb::FMT_TIME).label(2, 1, "'Dentist");
  s.label(3, 1, "'Bring the X-rays; then pay at the desk on the ground floor, next to the caf\x82").label(4, 1, "'Dr. Meyer, Main St.");
  s.label(5, 1, "'health, errands ,").label(6, 1, "'10:30").label(7, 1, "'Yes");
  // 2: a text date in day, month, year order; a right-aligned title; an end
  // before the start.
  s.label(0, 2, "'14/2/1994").label(1, 2, "'7:30 PM").label(2, 2, "\"Dinner");
  s.label(6, 2, "'6:00 PM").label(7, 2, "'no");
  // 3: Friday 4 February 1994 as year, month, day; no time; the weekend.
  s.label(0, 3, "'1994-02-04").label(2, 3, "^Run").label(7, 3, "'y").label(8, 3, "'weekends");
  // 4: Friday 28 January 1994 18:00 in the date cell; the last week wins
  // over the weekdays.
  s.number(0, 4, 34362.75, wkb::FMT_DMY).label(2, 4, "'Pay rent");
  s.label(8, 4, "'weekday").label(9, 4, "'last");
  // 5: an integer date (no time of its own), Tuesday 11 August 1987, and a
  // time field; weekdays.
  s.integer(0, 5, 32000, wkb::FMT_DMY).label(1, 5, "'8:15").label(2, 5, "'Stand-up");
  s.label(8, 5, "'Weekday");
  // 6 and 7: every day, as * and as all.
  s.label(0, 6, "'3/7/1994").label(1, 6, "'18:00").label(2, 6, "'Vitamins").label(8, 6, "'*");
  s.label(0, 7, "'3/7/1994").label(1, 7, "'18:00").label(2, 7, "'Vitamins").label(8, 7, "\"ALL");
  // 8: Sunday 20 March 1994, the second week: the second Sunday of April is
  // the first on or after it.
  s.label(0, 8, "'3/20/1994").label(2, 8, "'Club").integer(9, 8, 2);
  // 9: Tuesday 1 March 1994, every week.
  s.label(0, 9, "'3/1/1994").label(1, 9, "'9:45").label(2, 9, "'Weekly").label(9, 9, "'*");
  s.eof();
  wkb::TempFile f(s.bytes);

  const std::vector<std::string> base{"--format", "ics", "--start", "Date,Time", "--summary",
                                      "Title"};
  struct Case {
    const char *what;
    int record;
    std::vector<std::string> args;  // after the base mapping
    std::vector<std::string> expected;
  } cases[] = {
      {"the start and summary alone", 1, {},
       {"DTSTART:19940103T090000", "DURATION:PT1H", "SUMMARY:Dentist"}},
      {"by index", 1, {"--start", "0,1", "--summary", "2"},
       {"DTSTART:19940103T090000", "DURATION:PT1H", "SUMMARY:Dentist"}},
      {"--description", 1, {"--description", "Notes"},
       {"DESCRIPTION:Bring the X-rays\\; then pay at the desk on the ground floor\\, next to "
        "the caf\xC3\xA9",
        "DTSTART:19940103T090000", "DURATION:PT1H",
        "SUMMARY:Dentist"}},
      {"--location", 1, {"--location", "Place"},
       {"DTSTART:19940103T090000", "DURATION:PT1H", "LOCATION:Dr. Meyer\\, Main St.",
        "SUMMARY:Dentist"}},
      {"--categories", 1, {"--categories", "Tags"},
       {"CATEGORIES:errands", "CATEGORIES:health", "DTSTART:19940103T090000", "DURATION:PT1H",
        "SUMMARY:Dentist"}},
      {"--end-time", 1, {"--end-time", "Ends"},
       {"DTEND:19940103T103000", "DTSTART:19940103T090000", "SUMMARY:Dentist"}},
      {"--duration", 1, {"--duration", "90"},
       {"DTSTART:19940103T090000", "DURATION:PT1H30M", "SUMMARY:Dentist"}},
      {"--alarm", 1, {"--alarm", "Remind"},
       {"DTSTART:19940103T090000", "DURATION:PT1H", "SUMMARY:Dentist", "VALARM/ACTION:DISPLAY",
        "VALARM/DESCRIPTION:Dentist", "VALARM/TRIGGER:-PT15M"}},
      {"--alarm with minutes", 1, {"--alarm", "7,45"},
       {"DTSTART:19940103T090000", "DURATION:PT1H", "SUMMARY:Dentist", "VALARM/ACTION:DISPLAY",
        "VALARM/DESCRIPTION:Dentist", "VALARM/TRIGGER:-PT45M"}},
      {"--tz", 1, {"--tz", "Europe/Berlin", "--end-time", "Ends"},
       {"DTEND;TZID=Europe/Berlin:19940103T103000", "DTSTART;TZID=Europe/Berlin:19940103T090000",
        "SUMMARY:Dentist"}},
      {"--date-order dmy, an end on the next day, no alarm", 2,
       {"--date-order", "dmy", "--end-time", "Ends", "--alarm", "Remind"},
       {"DTEND:19940215T180000", "DTSTART:19940214T193000", "SUMMARY:Dinner"}},
      {"--date-order ymd, all-day, the weekend", 3,
       {"--date-order", "ymd", "--repeat", "Days", "--alarm", "Remind,0"},
       {"DTEND;VALUE=DATE:19940206", "DTSTART;VALUE=DATE:19940205",
        "RRULE:FREQ=WEEKLY;BYDAY=SA,SU", "SUMMARY:Run", "VALARM/ACTION:DISPLAY",
        "VALARM/DESCRIPTION:Run", "VALARM/TRIGGER:PT0S"}},
      {"the date field's own time, the last week", 4,
       {"--start", "Date", "--repeat", "Days", "--repeat-week", "Week"},
       {"DTSTART:19940128T180000", "DURATION:PT1H", "RRULE:FREQ=MONTHLY;BYDAY=-1FR",
        "SUMMARY:Pay rent"}},
      {"the date field's own time in day, month, year order", 4,
       {"--start", "Date", "--date-order", "dmy"},
       {"DTSTART:19940128T180000", "DURATION:PT1H", "SUMMARY:Pay rent"}},
      {"a whole date number alone is all-day", 1, {"--start", "Date"},
       {"DTEND;VALUE=DATE:19940104", "DTSTART;VALUE=DATE:19940103", "SUMMARY:Dentist"}},
      {"weekdays", 5, {"--repeat", "Days"},
       {"DTSTART:19870811T081500", "DURATION:PT1H", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
        "SUMMARY:Stand-up"}},
      {"an integer date without a time field", 5, {"--start", "Date"},
       {"DTEND;VALUE=DATE:19870812", "DTSTART;VALUE=DATE:19870811", "SUMMARY:Stand-up"}},
      {"* every day", 6, {"--repeat", "Days"},
       {"DTSTART:19940307T180000", "DURATION:PT1H", "RRULE:FREQ=DAILY", "SUMMARY:Vitamins"}},
      {"all every day", 7, {"--repeat", "Days"},
       {"DTSTART:19940307T180000", "DURATION:PT1H", "RRULE:FREQ=DAILY", "SUMMARY:Vitamins"}},
      {"the second week", 8, {"--repeat-week", "Week"},
       {"DTEND;VALUE=DATE:19940411", "DTSTART;VALUE=DATE:19940410",
        "RRULE:FREQ=MONTHLY;BYDAY=2SU", "SUMMARY:Club"}},
      {"every week", 9, {"--repeat-week", "Week"},
       {"DTSTART:19940301T094500", "DURATION:PT1H", "RRULE:FREQ=WEEKLY;BYDAY=TU",
        "SUMMARY:Weekly"}},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = withArgs(base, c.args);
    const std::string record = std::to_string(c.record);
    args.insert(args.end(), {"--records", record + "-" + record, f.path()});
    Result r = wksimport(args);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    // Lines are folded at 75 octets.
    for (const std::string &line : lines(r.out))
      EXPECT_LE(line.size(), 76u) << c.what << ": " << line;
    Component cal = parse(r.out);
    expectValid(cal.get());
    auto evs = events(cal.get());
    ASSERT_EQ(evs.size(), 1u) << c.what;
    EXPECT_EQ(eventLines(evs[0]), c.expected) << c.what;
    const bool zoned = !c.args.empty() && c.args[0] == "--tz";
    icalcomponent *zone = icalcomponent_get_first_component(cal.get(), ICAL_VTIMEZONE_COMPONENT);
    EXPECT_EQ(zone != nullptr, zoned) << c.what;
    if (zone) {
      EXPECT_EQ(propertyValue(zone, ICAL_TZID_PROPERTY), "Europe/Berlin");
    }
  }
}

// Wildcard dates become repeats, whose first occurrence is the start; an
// unspecified year is the time stamp's (SOURCE_DATE_EPOCH 1735689600 is
// 2025-01-01 00:00 UTC). The occurrences are libical's expansion of the rule.
TEST(CalendarWildcards, EachWildcardCaseInATable) {
  struct Case {
    const char *date;
    const char *start;  // DTSTART's value
    const char *rule;   // RRULE's value
    size_t count;       // occurrences, up to 100
    const char *firstThree;
    const char *last;   // the last of count
  } cases[] = {
      {"3/17/1994", "19940317", "", 1, "19940317", "19940317"},
      {"12/25/93", "19931225", "", 1, "19931225", "19931225"},
      {"1/5/24", "20240105", "", 1, "20240105", "20240105"},
      {"*/15/1994", "19940115", "FREQ=MONTHLY;COUNT=12;BYMONTHDAY=15", 12,
       "19940115 19940215 19940315", "19941215"},
      {"***/31/1994", "19940131", "FREQ=MONTHLY;COUNT=7;BYMONTHDAY=31", 7,
       "19940131 19940331 19940531", "19941231"},
      {"*/29/1994", "19940129", "FREQ=MONTHLY;COUNT=11;BYMONTHDAY=29", 11,
       "19940129 19940329 19940429", "19941229"},
      {"*/29/1996", "19960129", "FREQ=MONTHLY;COUNT=12;BYMONTHDAY=29", 12,
       "19960129 19960229 19960329", "19961229"},
      {"2/*/1994", "19940201", "FREQ=DAILY;COUNT=28", 28, "19940201 19940202 19940203",
       "19940228"},
      {"2/*/1996", "19960201", "FREQ=DAILY;COUNT=29", 29, "19960201 19960202 19960203",
       "19960229"},
      {"*/*/1994", "19940101", "FREQ=DAILY;COUNT=365", 365, "19940101 19940102 19940103",
       "19941231"},
      // A year that is a wildcard starts in the worksheet's earliest year,
      // 1993 (12/25/93), not in the year of the run.
      {"12/25/*", "19931225", "FREQ=YEARLY", 100, "19931225 19941225 19951225", nullptr},
      {"2/29/*", "19960229", "FREQ=YEARLY", 100, "19960229 20000229 20040229", nullptr},
      {"*/15/*", "19930115", "FREQ=MONTHLY;BYMONTHDAY=15", 100, "19930115 19930215 19930315",
       nullptr},
      {"3/*/*", "19930301", "FREQ=DAILY;BYMONTH=3", 100, "19930301 19930302 19930303", nullptr},
      {"*/*/*", "19930101", "FREQ=DAILY", 100, "19930101 19930102 19930103", nullptr},
  };
  const auto count = static_cast<int16_t>(std::size(cases));
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 1, count);
  s.label(0, 0, "'Date").label(1, 0, "'Title");
  for (int16_t k = 0; k < count; ++k)
    s.label(0, k + 1, std::string("'") + cases[k].date).label(1, k + 1, "'Event");
  s.eof();
  wkb::TempFile f(s.bytes);

  Result r = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title", f.path()},
                       "1735689600");
  ASSERT_EQ(r.status, 0) << r.err;
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), static_cast<size_t>(count));
  for (int16_t k = 0; k < count; ++k) {
    const Case &c = cases[k];
    icalcomponent *ev = evs[k];
    EXPECT_EQ(propertyValue(ev, ICAL_DTSTART_PROPERTY), c.start) << c.date;
    EXPECT_EQ(propertyValue(ev, ICAL_RRULE_PROPERTY), c.rule) << c.date;
    auto days = occurrences(ev, c.count > 100 ? c.count : 100);
    EXPECT_EQ(days.size(), c.count) << c.date;
    std::string first;
    for (size_t d = 0; d < 3 && d < days.size(); ++d) first += (d ? " " : "") + days[d];
    EXPECT_EQ(first, c.firstThree) << c.date;
    if (c.last && !days.empty()) {
      EXPECT_EQ(days.back(), c.last) << c.date;
    }
  }
  // A worksheet without any year: the year of the run (SOURCE_DATE_EPOCH).
  wkb::TempFile yearless(wkb::Sheet::table({{"'Date", "'Title"}, {"'12/25/*", "'Event"}}).bytes);
  Result now = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title",
                          yearless.path()},
                         "1735689600");
  EXPECT_NE(now.out.find("DTSTART;VALUE=DATE:20251225"), std::string::npos) << now.out;
}

// Records without a usable start date or summary are skipped, never written
// as invalid events; one line at the end counts them, and the status is 3.
TEST(CalendarSkips, BadRecordsAreSkippedAndCounted) {
  wkb::Sheet s;
  // Nine records; the last two lie below the worksheet's last cell.
  s.bof().range("Database", 0, 0, 2, 9);
  s.label(0, 0, "'Date").label(1, 0, "'Time").label(2, 0, "'Title");
  s.label(0, 1, "'1/5/1994").label(2, 1, "'Good");
  s.label(0, 2, "'13/45/1994").label(2, 2, "'No such month");
  s.label(0, 3, "'2/30/1994").label(2, 3, "'No such day");
  s.label(0, 4, "'1/6/1994").label(2, 4, "'   ");
  s.label(0, 5, "'soon").label(2, 5, "'No date");
  s.label(0, 6, "'1/7/1994").label(1, 6, "'25:00").label(2, 6, "'No such time");
  s.label(0, 7, "'1/8/1994").label(1, 7, "'8:00").label(2, 7, "'Also good");
  s.eof();
  wkb::TempFile f(s.bytes);

  Result r = wksimport({"--format", "ics", "--start", "Date,Time", "--summary", "Title", f.path()});
  EXPECT_EQ(r.status, 3);
  // One line counts them, then one names each by its row and the reason.
  EXPECT_EQ(r.err, "wksimport: skipped 7 of 9 records without a usable start or summary\n"
                   "wksimport: row 3: 13/45/1994 is not a date of the calendar\n"
                   "wksimport: row 4: 2/30/1994 is not a date of the calendar\n"
                   "wksimport: row 5: no summary\n"
                   "wksimport: row 6: soon is not a date\n"
                   "wksimport: row 7: time 25:00 is not a time\n"
                   "wksimport: row 9: no start date\n"
                   "wksimport: row 10: no start date\n");
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(eventLines(evs[0]), (std::vector<std::string>{"DTEND;VALUE=DATE:19940106",
                                                          "DTSTART;VALUE=DATE:19940105",
                                                          "SUMMARY:Good"}));
  EXPECT_EQ(eventLines(evs[1]),
            (std::vector<std::string>{"DTSTART:19940108T080000", "DURATION:PT1H",
                                      "SUMMARY:Also good"}));

  // One record: the line says so.
  Result one = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title", "--records",
                          "2-3", f.path()});
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(one.err, "wksimport: skipped 2 of 2 records without a usable start or summary\n"
                     "wksimport: row 3: 13/45/1994 is not a date of the calendar\n"
                     "wksimport: row 4: 2/30/1994 is not a date of the calendar\n");

  // --quiet leaves out the line, not the status. Without the time field the
  // record with 25:00 is an all-day event.
  Result quiet = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title", "--quiet",
                            f.path()});
  EXPECT_EQ(quiet.status, 3);
  EXPECT_EQ(quiet.err, "");
  Component quietCal = parse(quiet.out);
  ASSERT_TRUE(quietCal);
  EXPECT_EQ(events(quietCal.get()).size(), 3u);
}

// A date text in ISO 8601's order is year, month, day whatever --date-order
// says of the other date texts; those keep their order.
TEST(CalendarMapping, AnIsoDateTextIsReadWhateverTheDateOrder) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 1, 3);
  s.label(0, 0, "'Date").label(1, 0, "'Title");
  s.label(0, 1, "'1994-12-24").label(1, 1, "'Eve");
  s.label(0, 2, "'1994-02-04 7:30").label(1, 2, "'Run");
  s.label(0, 3, "'4/2/1994").label(1, 3, "'Day, month, year");
  s.eof();
  wkb::TempFile f(s.bytes);
  for (const char *order : {"mdy", "dmy"}) {
    Result r = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title",
                          "--date-order", order, f.path()});
    ASSERT_EQ(r.status, 0) << order << ": " << r.err;
    Component cal = parse(r.out);
    auto evs = events(cal.get());
    ASSERT_EQ(evs.size(), 3u) << order;
    EXPECT_EQ(eventLines(evs[0])[1], "DTSTART;VALUE=DATE:19941224") << order;
    EXPECT_EQ(eventLines(evs[1])[0], "DTSTART:19940204T073000") << order;
    const std::string third = order == std::string("dmy") ? "19940204" : "19940402";
    EXPECT_EQ(eventLines(evs[2])[1], "DTSTART;VALUE=DATE:" + third) << order;
  }
}

// A date number's own time of day is the event's when the time field is
// empty, and yields to a time that the field gives.
TEST(CalendarMapping, ADateNumbersTimeStandsWhenTheTimeFieldIsEmpty) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 2, 2);
  s.label(0, 0, "'Date").label(1, 0, "'Time").label(2, 0, "'Title");
  s.number(0, 1, 34337.375, wkb::FMT_DMY).label(2, 1, "'Own time");
  s.number(0, 2, 34337.375, wkb::FMT_DMY).label(1, 2, "'10:00").label(2, 2, "'Field's time");
  s.eof();
  wkb::TempFile f(s.bytes);
  Result r = wksimport({"--format", "ics", "--start", "Date,Time", "--summary", "Title", f.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  Component cal = parse(r.out);
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(eventLines(evs[0])[0], "DTSTART:19940103T090000");
  EXPECT_EQ(eventLines(evs[1])[0], "DTSTART:19940103T100000");
}

// The options that every event shares: constant categories, the
// calendar's name, how long a repeat goes on, an all-day alarm's time.
TEST(CalendarMapping, OptionsForEveryEvent) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 3, 2);
  s.label(0, 0, "'Date").label(1, 0, "'Title").label(2, 0, "'Days").label(3, 0, "'Remind");
  s.label(0, 1, "'1/10/1994 8:15").label(1, 1, "'Stand-up").label(2, 1, "'weekday");
  s.label(0, 2, "'1/15/1994").label(1, 2, "'Market").label(3, 2, "'Yes");
  s.eof();
  wkb::TempFile f(s.bytes);
  const std::vector<std::string> base{"--format", "ics", "--start", "Date", "--summary", "Title",
                                      "--repeat", "Days", "--alarm", "Remind"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> first, second;  // lines of each event
  } cases[] = {
      {{"--category", "Work", "--category", "Team"},
       {"CATEGORIES:Team", "CATEGORIES:Work", "DTSTART:19940110T081500", "DURATION:PT1H",
        "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "SUMMARY:Stand-up"},
       {"CATEGORIES:Team", "CATEGORIES:Work", "DTEND;VALUE=DATE:19940116",
        "DTSTART;VALUE=DATE:19940115", "SUMMARY:Market", "VALARM/ACTION:DISPLAY",
        "VALARM/DESCRIPTION:Market", "VALARM/TRIGGER:-PT15M"}},
      {{"--repeat-count", "10", "--alarm-time", "09:30"},
       {"DTSTART:19940110T081500", "DURATION:PT1H",
        "RRULE:FREQ=WEEKLY;COUNT=10;BYDAY=MO,TU,WE,TH,FR", "SUMMARY:Stand-up"},
       {"DTEND;VALUE=DATE:19940116", "DTSTART;VALUE=DATE:19940115", "SUMMARY:Market",
        "VALARM/ACTION:DISPLAY", "VALARM/DESCRIPTION:Market", "VALARM/TRIGGER:PT9H30M"}},
      {{"--repeat-until", "1994-03-31"},
       {"DTSTART:19940110T081500", "DURATION:PT1H",
        "RRULE:FREQ=WEEKLY;UNTIL=19940331T235959;BYDAY=MO,TU,WE,TH,FR", "SUMMARY:Stand-up"},
       {"DTEND;VALUE=DATE:19940116", "DTSTART;VALUE=DATE:19940115", "SUMMARY:Market",
        "VALARM/ACTION:DISPLAY", "VALARM/DESCRIPTION:Market", "VALARM/TRIGGER:-PT15M"}},
  };
  for (const Case &c : cases) {
    Result r = wksimport(withArgs(withArgs(base, c.args), {f.path()}));
    ASSERT_EQ(r.status, 0) << r.err;
    Component cal = parse(r.out);
    expectValid(cal.get());
    auto evs = events(cal.get());
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(eventLines(evs[0]), c.first) << testing::PrintToString(c.args);
    EXPECT_EQ(eventLines(evs[1]), c.second) << testing::PrintToString(c.args);
  }
  Result named = wksimport(withArgs(base, {"--calendar-name", "Team days", f.path()}));
  EXPECT_NE(named.out.find("\r\nX-WR-CALNAME:Team days\r\n"), std::string::npos) << named.out;
  for (const std::vector<std::string> &bad :
       {std::vector<std::string>{"--repeat-count", "0"}, {"--repeat-until", "1994-02-30"},
        {"--alarm-time", "25:00"}, {"--repeat-count", "3", "--repeat-until", "1994-03-31"}}) {
    Result r = wksimport(withArgs(withArgs(base, bad), {f.path()}));
    EXPECT_EQ(r.status, 2) << testing::PrintToString(bad) << r.err;
  }
}

// --end-date: an all-day event ends after its last day; one with a time of
// day ends on it, at the end time or else at the start's time; a last day
// before the first skips the record with its reason.
TEST(CalendarMapping, AnEndDateMakesAnEventOfSeveralDays) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 4, 5);
  const char *names[] = {"'Date", "'Time", "'Until", "'Ends", "'Title"};
  for (int16_t c = 0; c < 5; ++c) s.label(c, 0, names[c]);
  s.label(0, 1, "'3/7/1994").label(2, 1, "'3/9/1994").label(4, 1, "'Fair");
  s.label(0, 2, "'3/7/1994").label(1, 2, "'9:00").label(2, 2, "'1994-03-08").label(3, 2, "'17:30")
      .label(4, 2, "'Course");
  s.label(0, 3, "'3/7/1994").label(1, 3, "'9:00").label(2, 3, "'3/10/1994").label(4, 3, "'Trip");
  s.label(0, 4, "'3/7/1994").label(2, 4, "'3/7/1994").label(4, 4, "'One day");
  s.label(0, 5, "'3/7/1994").label(2, 5, "'3/1/1994").label(4, 5, "'Backwards");
  s.eof();
  wkb::TempFile f(s.bytes);
  Result r = wksimport({"--format", "ics", "--start", "Date,Time", "--summary", "Title",
                        "--end-time", "Ends", "--end-date", "Until", f.path()});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "wksimport: skipped 1 of 5 records without a usable start or summary\n"
                   "wksimport: row 6: end date 3/1/1994 is not a date on or after the start\n");
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 4u);
  EXPECT_EQ(eventLines(evs[0]), (std::vector<std::string>{"DTEND;VALUE=DATE:19940310",
                                                          "DTSTART;VALUE=DATE:19940307",
                                                          "SUMMARY:Fair"}));
  EXPECT_EQ(eventLines(evs[1]), (std::vector<std::string>{"DTEND:19940308T173000",
                                                          "DTSTART:19940307T090000",
                                                          "SUMMARY:Course"}));
  EXPECT_EQ(eventLines(evs[2]), (std::vector<std::string>{"DTEND:19940310T090000",
                                                          "DTSTART:19940307T090000",
                                                          "SUMMARY:Trip"}));
  EXPECT_EQ(eventLines(evs[3]), (std::vector<std::string>{"DTEND;VALUE=DATE:19940308",
                                                          "DTSTART;VALUE=DATE:19940307",
                                                          "SUMMARY:One day"}));
}

// --duration FIELD: each event's length from a field, in minutes or h:mm;
// an empty one takes the default, a text that is neither skips the record.
TEST(CalendarMapping, ADurationFromAField) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 2, 4);
  s.label(0, 0, "'Date").label(1, 0, "'Long").label(2, 0, "'Title");
  s.label(0, 1, "'3/7/1994 9:00").number(1, 1, 90).label(2, 1, "'Number");
  s.label(0, 2, "'3/7/1994 9:00").label(1, 2, "'2:15").label(2, 2, "'Hours");
  s.label(0, 3, "'3/7/1994 9:00").label(2, 3, "'Default");
  s.label(0, 4, "'3/7/1994 9:00").label(1, 4, "'long").label(2, 4, "'Bad");
  s.eof();
  wkb::TempFile f(s.bytes);
  Result r = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title", "--duration",
                        "Long", f.path()});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("wksimport: row 5: duration long is not minutes or h:mm\n"),
            std::string::npos)
      << r.err;
  Component cal = parse(r.out);
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(propertyValue(evs[0], ICAL_DURATION_PROPERTY), "PT1H30M");
  EXPECT_EQ(propertyValue(evs[1], ICAL_DURATION_PROPERTY), "PT2H15M");
  EXPECT_EQ(propertyValue(evs[2], ICAL_DURATION_PROPERTY), "PT1H");
}

// The calendar holds dates up to the end of 3000 (libical writes later ones
// as 00000000): an event that would start or end later, by text or by date
// number, is a record skipped; a stamp at the end of 3000 is still written.
TEST(CalendarSkips, DatesAfterTheYear3000AreSkipped) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 2, 6);
  s.label(0, 0, "'Date").label(1, 0, "'Time").label(2, 0, "'Title");
  s.label(0, 1, "'12/30/3000").label(2, 1, "'All day, ends on the last day");
  s.label(0, 2, "'1/1/3001").label(2, 2, "'Typo year");
  s.number(0, 3, 402132, wkb::FMT_DMY).label(2, 3, "'Date number of 3000-12-30");
  s.number(0, 4, 402134, wkb::FMT_DMY).label(2, 4, "'Date number of 3001-01-01");
  s.label(0, 5, "'12/31/3000").label(2, 5, "'All day, would end in 3001");
  s.label(0, 6, "'12/30/3000").label(1, 6, "'23:30").label(2, 6, "'An hour from 23:30");
  s.eof();
  wkb::TempFile f(s.bytes);
  Result r = wksimport({"--format", "ics", "--start", "Date,Time", "--summary", "Title",
                        f.path()},
                       "32535215999");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "wksimport: skipped 3 of 6 records without a usable start or summary\n"
                   "wksimport: row 3: 1/1/3001 is after the year 3000\n"
                   "wksimport: row 5: 01/01/3001 is after the year 3000\n"
                   "wksimport: row 6: 12/31/3000 would end after the year 3000\n");
  EXPECT_EQ(r.out.find("00000000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DTSTAMP:30001231T235959Z"), std::string::npos) << r.out;
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(eventLines(evs[0])[1], "DTSTART;VALUE=DATE:30001230");
  EXPECT_EQ(eventLines(evs[1])[1], "DTSTART;VALUE=DATE:30001230");
  EXPECT_EQ(eventLines(evs[2])[0], "DTSTART:30001230T233000");
}

// The UID comes from the record's contents (range, start, summary), not
// from where the file lies: the same worksheet by another path, as a copy
// elsewhere or from standard input gives the same UIDs, so that importing
// it again updates its events; a record that changes changes its own UID
// alone; records with the same contents are told apart. --uid takes the
// UID from a field, --uid-prefix changes its beginning. DTSTAMP is the time
// of the run without SOURCE_DATE_EPOCH.
TEST(CalendarUid, MadeFromTheRecordsContentsNotFromThePath) {
  const std::vector<std::string> mapping{"--format", "ics", "--start", "Date,Time", "--summary",
                                         "Subject"};
  auto uids = [](const std::string &ics) {
    std::vector<std::string> v;
    Component cal = parse(ics);
    if (cal)
      for (icalcomponent *ev : events(cal.get())) v.push_back(propertyValue(ev, ICAL_UID_PROPERTY));
    return v;
  };
  Result a = wksimport(withArgs(mapping, {EXAMPLE}));
  Result b = wksimport(withArgs(mapping, {QZNV_SOURCE_DIR "/examples/../examples/appointments.wk1"}));
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  const auto ua = uids(a.out);
  ASSERT_EQ(ua.size(), 12u);
  EXPECT_EQ(std::set<std::string>(ua.begin(), ua.end()).size(), ua.size()) << "a UID twice";
  for (const std::string &u : ua) EXPECT_TRUE(u.starts_with("wksimport-")) << u;

  wkb::TempFile copy(wkb::readFile(EXAMPLE));
  EXPECT_EQ(uids(wksimport(withArgs(mapping, {copy.path()})).out), ua);
  setenv("SOURCE_DATE_EPOCH", "760000000", 1);
  Result piped = run::program(QZNV_WKSIMPORT, withArgs(mapping, {"-"}), {EXAMPLE, {}});
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(uids(piped.out), ua);
  // A selection of the records keeps their UIDs.
  Result part = wksimport(withArgs(mapping, {"--records", "3-4", EXAMPLE}));
  EXPECT_EQ(uids(part.out), std::vector<std::string>(ua.begin() + 2, ua.begin() + 4));

  // A changed summary changes that record's UID only; two records alike
  // get -2.
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 2, 3);
  s.label(0, 0, "'Date").label(1, 0, "'Title").label(2, 0, "'Key");
  s.label(0, 1, "'1/5/1994").label(1, 1, "'Gym").label(2, 1, "'k1");
  s.label(0, 2, "'1/6/1994").label(1, 2, "'Gym").label(2, 2, "'k2");
  s.label(0, 3, "'1/6/1994").label(1, 3, "'Gym").eof();
  wkb::TempFile sheet(s.bytes);
  wkb::Sheet changed;
  changed.bof().range("Database", 0, 0, 2, 3);
  changed.label(0, 0, "'Date").label(1, 0, "'Title").label(2, 0, "'Key");
  changed.label(0, 1, "'1/5/1994").label(1, 1, "'Swim").label(2, 1, "'k1");
  changed.label(0, 2, "'1/6/1994").label(1, 2, "'Gym").label(2, 2, "'k2");
  changed.label(0, 3, "'1/6/1994").label(1, 3, "'Gym").eof();
  wkb::TempFile other(changed.bytes);
  const std::vector<std::string> small{"--format", "ics", "--start", "Date", "--summary", "Title"};
  const auto us = uids(wksimport(withArgs(small, {sheet.path()})).out);
  const auto uo = uids(wksimport(withArgs(small, {other.path()})).out);
  ASSERT_EQ(us.size(), 3u);
  ASSERT_EQ(uo.size(), 3u);
  EXPECT_NE(us[0], uo[0]);
  EXPECT_EQ(us[1], uo[1]);
  EXPECT_EQ(us[2], us[1] + "-2");
  EXPECT_EQ(uids(wksimport(withArgs(small, {"--uid", "Key", "--uid-prefix", "calendar-",
                                            sheet.path()}))
                     .out),
            (std::vector<std::string>{"calendar-k1", "calendar-k2",
                                      "calendar-" + us[1].substr(std::string("wksimport-").size())}));

  const time_t before = std::time(nullptr);
  Result now = wksimport(withArgs(mapping, {"--records", "1-1", EXAMPLE}), nullptr);
  const time_t after = std::time(nullptr);
  ASSERT_EQ(now.status, 0) << now.err;
  Component cal = parse(now.out);
  ASSERT_TRUE(cal);
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), 1u);
  icalproperty *stamp = icalcomponent_get_first_property(evs[0], ICAL_DTSTAMP_PROPERTY);
  ASSERT_NE(stamp, nullptr);
  icaltimetype t = icalproperty_get_dtstamp(stamp);
  EXPECT_TRUE(icaltime_is_utc(t));
  const time_t stamped = icaltime_as_timet(t);
  EXPECT_GE(stamped, before);
  EXPECT_LE(stamped, after);
}

TEST(CalendarUsage, BadMappingsGiveOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
    const char *epoch;
  } cases[] = {
      {{"--summary", "Subject", EXAMPLE}, "option '--summary' needs --format ics", "1"},
      {{"-f", "ics", "--summary", "Subject", EXAMPLE},
       "--format ics needs --start DATEFIELD[,TIMEFIELD]", "1"},
      {{"-f", "ics", "--start", "Date", EXAMPLE}, "--format ics needs --summary FIELD", "1"},
      {{"-f", "ics", "--fields", "--start", "Date", "--summary", "Subject", EXAMPLE},
       "--fields lists the fields as csv, tsv, json or jsonl, not as ics", "1"},
      {{"-f", "ics", "--info", "--start", "Date", "--summary", "Subject", EXAMPLE},
       "--info shows the worksheet as text or json, not as ics", "1"},
      {{"-f", "ics", "-t", "Date=year", "--start", "Date", "--summary", "Subject", EXAMPLE},
       "--type does not apply to --format ics (the calendar options read the fields)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", "--date-order", "ydm", EXAMPLE},
       "unknown date order 'ydm' (use mdy, dmy or ymd)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", "--duration", "-5", EXAMPLE},
       "bad minutes '-5' for '--duration' (use 0 to 527040)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", "--alarm", "Remind,soon", EXAMPLE},
       "bad minutes 'Remind,soon' for '--alarm' (use 0 to 527040)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", "--tz", "Nowhere/Atlantis",
        EXAMPLE},
       "unknown time zone 'Nowhere/Atlantis' (use a name such as Europe/Berlin)", "1"},
      {{"-f", "ics", "--start=", "--summary", "Subject", EXAMPLE},
       "option '--start' needs a value", "1"},
      {{"-f", "ics", "--start", "Date,Clock", "--summary", "Subject", EXAMPLE},
       EXAMPLE + " has no field 'Clock' (see --fields)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", "--repeat", "Often", EXAMPLE},
       EXAMPLE + " has no field 'Often' (see --fields)", "1"},
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", EXAMPLE},
       "SOURCE_DATE_EPOCH must be a number of seconds since 1970, up to the year 3000",
       "yesterday"},
      // The first second of 3001, which every DTSTAMP would lose.
      {{"-f", "ics", "--start", "Date", "--summary", "Subject", EXAMPLE},
       "SOURCE_DATE_EPOCH must be a number of seconds since 1970, up to the year 3000",
       "32535216000"},
  };
  for (const Case &c : cases) {
    Result r = wksimport(c.args, c.epoch);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_EQ(r.err, "wksimport: " + c.message + "\nTry 'wksimport --help'.\n");
  }
}

TEST(CalendarUsage, HelpNamesEveryCalendarOption) {
  Result help = wksimport({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char *option : {"--start", "--date-order", "--summary", "--description",
                             "--location", "--categories", "--end-time", "--duration", "--alarm",
                             "--repeat", "--repeat-week", "--tz"})
    EXPECT_NE(help.out.find(std::string(option) + " "), std::string::npos) << option;
  EXPECT_NE(help.out.find("wksimport --format ics --start DATE[,TIME] --summary FIELD"),
            std::string::npos);
}

// libical is opened only for the calendar: the other formats start without
// it and the ICU libraries behind it. Read off the dynamic loader's own
// account of the files it loads (glibc's LD_DEBUG=files, on standard error).
TEST(CalendarLoading, OnlyFormatIcsLoadsLibical) {
  auto loadsLibical = [](const std::vector<std::string> &args) {
    Result r = run::program(QZNV_WKSIMPORT, args, {"", {"LD_DEBUG=files"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The loader names every file it opens; without that account the check
    // would prove nothing.
    EXPECT_NE(r.err.find("libqznv-wks"), std::string::npos) << "no LD_DEBUG account";
    return r.err.find("libical.so") != std::string::npos;
  };
  EXPECT_FALSE(loadsLibical({EXAMPLE}));
  EXPECT_FALSE(loadsLibical({"--format", "json", EXAMPLE}));
  EXPECT_TRUE(loadsLibical({"--format", "ics", "--start", "Date", "--summary", "Subject", EXAMPLE}));
}

// Where libical cannot be loaded (here: a file of its name that is no
// library, found first on LD_LIBRARY_PATH), --format ics says so as a
// usage error and writes nothing; the other formats work as before.
TEST(CalendarLoading, WithoutALoadableLibicalOnlyIcsIsRefused) {
  const std::string dir = run::tempDir("qznv-no-libical-");
  ASSERT_FALSE(dir.empty());
  const std::string fake = dir + "/" + QZNV_LIBICAL_SONAME;
  {
    std::FILE *f = std::fopen(fake.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a shared library\n", f);
    std::fclose(f);
  }
  const run::Setup noLibical{"", {"LD_LIBRARY_PATH=" + dir}};
  Result ics = run::program(
      QZNV_WKSIMPORT, {"--format", "ics", "--start", "Date", "--summary", "Subject", EXAMPLE},
      noLibical);
  EXPECT_EQ(ics.status, 2);
  EXPECT_EQ(ics.out, "");
  auto err = lines(ics.err);
  ASSERT_GE(err.size(), 2u) << ics.err;
  EXPECT_EQ(err[0].rfind(std::string("wksimport: --format ics needs libical (") +
                             QZNV_LIBICAL_SONAME + "), which could not be loaded: ",
                         0),
            0u)
      << err[0];
  EXPECT_EQ(err[1], "Try 'wksimport --help'.");

  Result csv = run::program(QZNV_WKSIMPORT, {EXAMPLE}, noLibical);
  EXPECT_EQ(csv.status, 0) << csv.err;
  Result plain = run::program(QZNV_WKSIMPORT, {EXAMPLE});
  EXPECT_EQ(csv.out, plain.out);
  EXPECT_EQ(csv.err, plain.err);
  std::remove(fake.c_str());
  rmdir(dir.c_str());
}

// Every line of the calendar ends CR LF and holds at most 75 octets, folded
// only between whole characters: summaries whose length puts the fold at
// the line's end or inside a character read back whole. Control characters
// other than the tab become spaces.
TEST(CalendarText, LinesAreFoldedBetweenWholeCharactersAndHoldNoControls) {
  std::vector<std::string> titles;
  for (size_t n = 60; n <= 160; ++n) {
    titles.push_back(std::string(n, 'A'));
    titles.push_back(std::string(n - 2, 'B') + "\x81");        // two bytes in UTF-8 (ü)
    titles.push_back(std::string(n - 3, 'C') + "\xF4" + "D");  // three bytes (⌠), then ASCII
  }
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 1, static_cast<int16_t>(titles.size() + 1));
  s.label(0, 0, "'Date").label(1, 0, "'Title");
  for (size_t k = 0; k < titles.size(); ++k)
    s.label(0, static_cast<int16_t>(k + 1), "'1/5/1994")
        .label(1, static_cast<int16_t>(k + 1), "'" + titles[k]);
  const int16_t last = static_cast<int16_t>(titles.size() + 1);
  s.label(0, last, "'1/5/1994").label(1, last, "'a\x01" "b\x1B]0;c\x07\td\re");
  s.eof();
  wkb::TempFile f(s.bytes);
  Result r = wksimport({"--format", "ics", "--start", "Date", "--summary", "Title", f.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF at the end";
    const std::string line = r.out.substr(start, end - start);
    EXPECT_LE(line.size(), 75u) << line;
    for (char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t') << line;
    const bool folded = end + 3 < r.out.size() && r.out[end + 2] == ' ';
    EXPECT_FALSE(folded && (static_cast<unsigned char>(r.out[end + 3]) & 0xC0) == 0x80)
        << "a fold inside a character";
    start = end + 2;
  }
  Component cal = parse(r.out);
  expectValid(cal.get());
  auto evs = events(cal.get());
  ASSERT_EQ(evs.size(), titles.size() + 1);
  auto utf8 = [](std::string t) {
    for (auto [from, to] : {std::pair<std::string, std::string>{"\x81", "\u00fc"},
                            {"\xF4", "\u2320"}})
      if (size_t at = t.find(from); at != std::string::npos) t.replace(at, 1, to);
    return t;
  };
  for (size_t k = 0; k < titles.size(); ++k)
    EXPECT_EQ(std::string(icalcomponent_get_summary(evs[k])), utf8(titles[k]));
  EXPECT_EQ(std::string(icalcomponent_get_summary(evs.back())), "a b ]0;c \td e");
}

// With the Nth allocation failing, for every N that a run of the example
// reaches (once, and from the Nth on): libical checks none of its
// allocations, so the program's allocator ends the run at a failed one.
// A run either writes the calendar that a run with memory writes, or ends
// with one line and status 1 (2 where opening libical failed; 127 where the
// dynamic loader, opening it, cannot allocate and ends the process
// itself), leaving the old file and nothing beside it; it never crashes.
TEST(CalendarMemory, EveryFailedAllocationEndsTheRunAsLackOfMemoryDoes) {
  SKIP_WITHOUT_PRELOAD();
  const std::string dir = run::tempDir("qznv-calendar-");
  ASSERT_FALSE(dir.empty());
  const std::string out = dir + "/out.ics", mark = dir + "/failed";
  const std::vector<std::string> args{"--format", "ics", "--start", "Date,Time", "--summary",
                                      "Subject", "--categories", "Kind", "--alarm", "Remind",
                                      "--repeat", "Days", "--repeat-week", "Week", "-o", out,
                                      EXAMPLE};
  const std::vector<std::string> env{"SOURCE_DATE_EPOCH=760000000", "TMPDIR=" + dir};
  ASSERT_EQ(run::program(QZNV_WKSIMPORT, args, {"", env}).status, 0);
  const std::string wanted = run::slurp(out);
  ASSERT_NE(wanted.find("END:VCALENDAR"), std::string::npos);
  auto writeOld = [&] {
    FILE *f = std::fopen(out.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("old\n", f);
    std::fclose(f);
  };
  for (const char *mode : {"once", "from"}) {
    long n = 1, outOfMemory = 0;
    for (; n < 100000; ++n) {
      writeOld();
      std::remove(mark.c_str());
      std::vector<std::string> failing = env;
      for (std::string e : {std::string("LD_PRELOAD=" QZNV_FAILING_MALLOC),
                            "QZNV_FAIL_ALLOC_AT=" + std::to_string(n),
                            std::string("QZNV_FAIL_ALLOC_MODE=") + mode,
                            "QZNV_FAIL_ALLOC_MARK=" + mark})
        failing.push_back(e);
      Result r = run::program(QZNV_WKSIMPORT, args, {"", failing});
      const bool failedOne = access(mark.c_str(), F_OK) == 0;
      SCOPED_TRACE(std::string(mode) + " allocation " + std::to_string(n));
      EXPECT_EQ(run::listDir(dir), failedOne ? (std::vector<std::string>{"failed", "out.ics"})
                                             : std::vector<std::string>{"out.ics"});
      if (r.status == 0) {
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(run::slurp(out), wanted);
      } else {
        EXPECT_TRUE(r.status == 1 || r.status == 2 || (r.status == 127 && r.err == "out of memory\n"))
            << r.status << ": " << r.err;
        EXPECT_EQ(lines(r.err).size(), r.status == 2 ? 2u : 1u) << r.err;
        EXPECT_EQ(run::slurp(out), "old\n");
        outOfMemory += r.err == "wksimport: out of memory\n";
      }
      if (!failedOne) break;  // the run made fewer than n allocations
    }
    EXPECT_LT(n, 100000) << "the runs never ended";
    EXPECT_GT(outOfMemory, 0) << mode;
  }
  run::program("rm", {"-rf", dir});
}

#endif
