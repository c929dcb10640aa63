// make_appointments.cpp - writes appointments.wk1, the bundled example: a
// small calendar database as a person would keep it in 1-2-3.
//
//   make_appointments FILE          write the worksheet to FILE
//   make_appointments --check FILE  exit 0 when FILE holds exactly that worksheet
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "testkit/builder.h"

namespace {

// Serial day number of a date: days since 30 December 1899.
int serial(int year, int month, int day) {
  // Days from 1 March of year 0 in the proleptic Gregorian calendar.
  auto days = [](int y, int m, int d) {
    y -= m <= 2;
    int era = y / 400;
    int yoe = y - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
  };
  return days(year, month, day) - days(1899, 12, 30);
}

double timeOfDay(int hour, int minute) { return (hour * 60 + minute) / 1440.0; }

// Formula code: @IF($F$row="W","work","private"), in reverse Polish order.
wkb::Bytes kindFormula(int16_t row) {
  static constexpr uint8_t CELL = 0x01, STRING = 0x06, EQUALS = 0x0E, IF = 0x3B, RETURN = 0x03;
  wkb::Bytes c{CELL};
  wkb::putI16(c, 5);
  wkb::putI16(c, row);
  auto text = [&c](const char *s) {
    c.push_back(STRING);
    c.insert(c.end(), s, s + std::strlen(s) + 1);
  };
  text("W");
  c.push_back(EQUALS);
  text("work");
  text("private");
  c.push_back(IF);
  c.push_back(RETURN);
  return c;
}

struct Appointment {
  int month, day;         // 1994; month 0: the date is the label in dateText
  const char *dateText;
  int hour, minute;       // hour -1: the time is the label in timeText
  const char *timeText;
  const char *subject;    // with its alignment prefix; code page 437
  const char *days;       // "weekday", "weekend", "all" or nothing
  const char *week;       // "last" or nothing
  const char *category;   // W work, P personal, H home
  const char *remind;
  int followMonth, followDay;  // 0: no follow-up
};

constexpr Appointment APPOINTMENTS[] = {
    {1, 3, "", 9, 0, "", "'Dentist, Dr. Meyer", "", "", "H", "Yes", 7, 4},
    {1, 5, "", 14, 30, "", "\"Budget review", "", "", "W", "No", 0, 0},
    {1, 10, "", 8, 15, "", "^Stand-up meeting", "weekday", "", "W", "No", 0, 0},
    {1, 15, "", 10, 0, "", "'Caf\x82 with Ana", "", "", "P", "Yes", 0, 0},
    {1, 28, "", 16, 0, "", "'Pay rent", "", "last", "P", "Yes", 0, 0},
    {2, 5, "", 7, 30, "", "'Run in the park", "weekend", "", "H", "No", 0, 0},
    {0, 0, "*/15/1994", 12, 0, "", "'Pay the phone bill", "", "", "P", "Yes", 0, 0},
    {2, 14, "", 19, 30, "", "'Dinner at \"Chez Marc\"", "", "", "P", "Yes", 0, 0},
    {2, 21, "", -1, 0, "2:30 PM", "'Call the plumber", "", "", "H", "No", 0, 0},
    {3, 1, "", 9, 45, "", "'Review, plan and report", "", "", "W", "Yes", 3, 15},
    {3, 7, "", 18, 0, "", "'Take vitamins", "all", "", "H", "No", 0, 0},
    {3, 31, "", 17, 0, "", "^Quarter-end report", "", "last", "W", "Yes", 4, 8},
};

constexpr const char *FIELDS[] = {"Date",   "Time",   "Subject",   "Days", "Week",
                                  "Category", "Remind", "Follow-up", "Kind"};
constexpr int16_t COLUMNS = sizeof FIELDS / sizeof FIELDS[0];
constexpr int16_t NAMES_ROW = 2;  // below a title and a blank row
constexpr int16_t RECORDS = sizeof APPOINTMENTS / sizeof APPOINTMENTS[0];

wkb::Bytes appointments() {
  wkb::Sheet s;
  s.bof(0x0406);
  wkb::Bytes extent;  // the active area, A1 to the last record's last column
  for (int16_t v : {int16_t(0), int16_t(0), int16_t(COLUMNS - 1), int16_t(NAMES_ROW + RECORDS)})
    wkb::putI16(extent, v);
  s.record(6, extent);
  s.range("Database", 0, NAMES_ROW, COLUMNS - 1, NAMES_ROW + RECORDS);

  s.label(0, 0, "'Appointments 1994");
  for (int16_t c = 0; c < COLUMNS; ++c) s.label(c, NAMES_ROW, std::string("'") + FIELDS[c]);

  const double stringResult = std::numeric_limits<double>::quiet_NaN();
  for (int16_t i = 0; i < RECORDS; ++i) {
    const Appointment &a = APPOINTMENTS[i];
    const auto row = static_cast<int16_t>(NAMES_ROW + 1 + i);
    if (a.month != 0) s.number(0, row, serial(1994, a.month, a.day), wkb::FMT_DMY);
    else s.label(0, row, std::string("'") + a.dateText);
    if (a.hour >= 0) s.number(1, row, timeOfDay(a.hour, a.minute), wkb::FMT_TIME);
    else s.label(1, row, std::string("'") + a.timeText);
    s.label(2, row, a.subject);
    if (*a.days) s.label(3, row, std::string("'") + a.days);
    if (*a.week) s.label(4, row, std::string("'") + a.week);
    s.label(5, row, std::string("'") + a.category);
    s.label(6, row, std::string("'") + a.remind);
    if (a.followMonth != 0)
      s.dateFormula(7, row, 94, static_cast<int16_t>(a.followMonth),
                    static_cast<int16_t>(a.followDay), serial(1994, a.followMonth, a.followDay),
                    wkb::FMT_DMY);
    s.formula(8, row, stringResult, kindFormula(row));
    s.string(8, row, std::strcmp(a.category, "W") == 0 ? "work" : "private");
  }
  s.eof();
  return s.bytes;
}

} // namespace

int main(int argc, char **argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: make_appointments [--check] FILE\n");
    return 2;
  }
  const char *file = argv[argc - 1];
  const wkb::Bytes sheet = appointments();
  if (check) {
    if (wkb::readFile(file) == sheet) return 0;
    std::fprintf(stderr, "%s is not what make_appointments writes; run it again\n", file);
    return 1;
  }
  if (!wkb::writeFile(file, sheet)) {
    std::fprintf(stderr, "make_appointments: cannot write %s\n", file);
    return 1;
  }
  return 0;
}
