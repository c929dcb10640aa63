// test_serial.cpp - serial day numbers: day 0 is 30 December 1899, the fraction is the time
// of day; the cells that hold them carry one of nine date or time formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "import/import.h"
#include "testkit/builder.h"
#include "testkit/capture.h"

namespace {

// ---- SERIALTODATE ----------------------------------------------------------------

struct DateCase {
  int32_t serial;
  int16_t year, month, day;
};

const DateCase DATES[] = {
    {-32768, 1810, 4, 13}, {-1, 1899, 12, 29}, {1, 1899, 12, 31},     {2, 1900, 1, 1},
    {60, 1900, 2, 28},     {61, 1900, 3, 1},   {36526, 2000, 1, 1},   {36891, 2000, 12, 31},
    {36892, 2001, 1, 1},   {2958465, 9999, 12, 31}, {11274306, 32767, 12, 31},
};

TEST(SerialToDate, ReferenceTable) {
  for (const DateCase &c : DATES) {
    int16_t y = 0, m = 0, d = 0;
    SERIALTODATE(c.serial, &y, &m, &d);
    EXPECT_EQ(y, c.year) << "serial " << c.serial;
    EXPECT_EQ(m, c.month) << "serial " << c.serial;
    EXPECT_EQ(d, c.day) << "serial " << c.serial;
  }
}

// The proleptic Gregorian calendar of the standard library is an independent
// reader of the same day count.
TEST(SerialToDate, AgreesWithTheCalendarOverTheWholeExactRange) {
  using namespace std::chrono;
  const sys_days origin = sys_days{year{1899} / December / 30};
  int failures = 0;
  auto check = [&](int32_t serial) {
    year_month_day ymd{origin + days{serial}};
    int16_t y = 0, m = 0, d = 0;
    SERIALTODATE(serial, &y, &m, &d);
    if (y != static_cast<int>(ymd.year()) || m != static_cast<int>(static_cast<unsigned>(ymd.month())) ||
        d != static_cast<int>(static_cast<unsigned>(ymd.day()))) {
      if (++failures <= 10)
        ADD_FAILURE() << "serial " << serial << " gave " << y << "-" << m << "-" << d
                      << ", the calendar says " << static_cast<int>(ymd.year()) << "-"
                      << static_cast<unsigned>(ymd.month()) << "-"
                      << static_cast<unsigned>(ymd.day());
    }
  };
  for (int32_t s = -32768; s <= 11274306; ++s) check(s);
  EXPECT_EQ(failures, 0);
}

// Above the exact range the date is meaningless, but it must come out of
// defined arithmetic (the sanitizer build checks that) and write only the
// three 16-bit results; its text still fits the 21 bytes of SERIALTOTEXT.
TEST(SerialToDate, SerialsAboveTheExactRangeStayDefined) {
  const int32_t serials[] = {11274307, 11274308, 100000000, 534387323, 534387324,
                             536870911, 536870912, 1000000000, 2147483646, 2147483647};
  auto probe = [](int32_t s) {
    int16_t out[5] = {0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A};
    SERIALTODATE(s, &out[1], &out[2], &out[3]);
    EXPECT_EQ(out[0], 0x5A5A) << "serial " << s;
    EXPECT_EQ(out[4], 0x5A5A) << "serial " << s;
    std::unique_ptr<char[]> text(new char[21]);
    SERIALTOTEXT(s, text.get());
    ASSERT_NE(std::memchr(text.get(), 0, 21), nullptr) << "serial " << s;
    EXPECT_EQ(std::count(text.get(), text.get() + std::strlen(text.get()), '/'), 2) << text.get();
  };
  for (int32_t s : serials) probe(s);
  for (int64_t s = 11274307; s <= 2147483647; s += 7919113) probe(static_cast<int32_t>(s));
}

// ---- SERIALTOTEXT ----------------------------------------------------------------

TEST(SerialToText, MonthDayYearWithZeros) {
  const struct {
    int32_t serial;
    const char *text;
  } cases[] = {
      {2, "01/01/1900"},     {36891, "12/31/2000"}, {36892, "01/01/2001"},
      {36526, "01/01/2000"}, {1, "12/31/1899"},     {-32768, "04/13/1810"},
      {11274306, "12/31/32767"},
  };
  for (const auto &c : cases) {
    char text[32];
    std::memset(text, 'Z', sizeof text);
    SERIALTOTEXT(c.serial, text);
    EXPECT_STREQ(text, c.text) << "serial " << c.serial;
  }
}

// ---- TIMEOFDAY -------------------------------------------------------------------

struct TimeCase {
  double value;
  int minutes, hour, minute; // after truncation toward zero
};

const TimeCase TIMES[] = {
    {0.75, 1080, 18, 0},     // 18:00, not 17:60
    {36526.75, 1080, 18, 0}, // the whole days do not count
    {0.35, 503, 8, 23},      // a hair below 8:24: truncated, not rounded
    {0.7, 1007, 16, 47},     // a hair below 16:48
    {1.0 / 3.0, 480, 8, 0},
    {0.0, 0, 0, 0},
    {0.5, 720, 12, 0},
    {0.999999, 1439, 23, 59},
};

TEST(TimeOfDay, Table) {
  for (const TimeCase &c : TIMES) {
    double m = -1, h = -1, mi = -1;
    TIMEOFDAY(c.value, &m, &h, &mi);
    EXPECT_EQ(static_cast<int>(std::trunc(m)), c.minutes) << "value " << c.value;
    EXPECT_EQ(static_cast<int>(std::trunc(h)), c.hour) << "value " << c.value;
    EXPECT_EQ(static_cast<int>(std::trunc(mi)), c.minute) << "value " << c.value;
  }
  double m, h, mi;
  TIMEOFDAY(0.75, &m, &h, &mi);
  EXPECT_EQ(m, 1080.0);
  EXPECT_EQ(h, 18.0);
  EXPECT_EQ(mi, 0.0);
}

// Every whole hour of the day: h/24 of a day is minute 0 of hour h.
TEST(TimeOfDay, WholeHoursAreNotTheHourBeforeWith60Minutes) {
  for (int hour = 0; hour < 24; ++hour) {
    double m, h, mi;
    TIMEOFDAY(hour / 24.0, &m, &h, &mi);
    EXPECT_EQ(static_cast<int>(std::trunc(m)), 60 * hour) << "hour " << hour;
    EXPECT_EQ(static_cast<int>(std::trunc(h)), hour) << "hour " << hour;
    EXPECT_EQ(static_cast<int>(std::trunc(mi)), 0) << "hour " << hour;
  }
  for (int hour : {0, 6, 12, 18}) { // quarter days stay exact behind a date
    double m, h, mi;
    TIMEOFDAY(40000.0 + hour / 24.0, &m, &h, &mi);
    EXPECT_EQ(h, static_cast<double>(hour)) << "hour " << hour << " of day 40000";
    EXPECT_EQ(mi, 0.0) << "hour " << hour << " of day 40000";
  }
}

// Wherever the minutes of a value come out whole, hour and minute split
// them exactly.
TEST(TimeOfDay, WholeMinutesSplitIntoHourAndMinute) {
  int exact = 0;
  for (int k = 0; k < 1440; ++k) {
    double m, h, mi;
    TIMEOFDAY(k / 1440.0, &m, &h, &mi);
    if (m != k) continue; // k / 1440 lies a hair below the minute
    ++exact;
    EXPECT_EQ(h, static_cast<double>(k / 60)) << "minute " << k;
    EXPECT_EQ(mi, static_cast<double>(k % 60)) << "minute " << k;
  }
  EXPECT_GT(exact, 1000);
}

// ---- GETCELLSERIAL ---------------------------------------------------------------

// A handle whose current record is (type, body), with an empty header behind it.
WKSFILE current(uint16_t type, const wkb::Bytes &body) {
  WKSFILE w{};
  w.mode = 'r';
  w.recType = type;
  w.recLen = static_cast<uint16_t>(body.size());
  if (!body.empty()) std::memcpy(w.body, body.data(), body.size());
  w.ahead = 4;
  w.pNext = w.body + w.recLen;
  return w;
}

WKSFILE numberCell(double v, uint8_t format, uint16_t type = WKS_NUMBER) {
  wkb::Bytes b = wkb::cellHeader(0, 0, format);
  wkb::putReal(b, v);
  if (type == WKS_FORMULA) {
    wkb::putU16(b, 1);
    b.push_back(3); // the code: end of formula
  }
  return current(type, b);
}

WKSFILE integerCell(int16_t v, uint8_t format) {
  wkb::Bytes b = wkb::cellHeader(0, 0, format);
  wkb::putI16(b, v);
  return current(WKS_INTEGER, b);
}

WKSFILE textCell(uint16_t type, const std::string &text, uint8_t format) {
  wkb::Bytes b = wkb::cellHeader(0, 0, format);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return current(type, b);
}

struct Serial {
  int32_t serial;
  double value;
};

Serial serialOf(const WKSFILE &w) {
  Serial s{12345, -99.0}; // overwritten in every case
  GETCELLSERIAL(&w, &s.serial, &s.value);
  return s;
}

bool isDateOrTime(int format) {
  switch (format & 0x7F) {
  case 114: case 115: case 116: case 119: case 120: case 121: case 122: case 123: case 124:
    return true;
  default:
    return false;
  }
}

TEST(GetCellSerial, EveryFormatByte) {
  for (int f = 0; f < 256; ++f) {
    auto format = static_cast<uint8_t>(f);
    bool date = isDateOrTime(f);
    Serial n = serialOf(numberCell(36526.75, format));
    EXPECT_EQ(n.serial, date ? 36526 : 0) << "NUMBER, format " << f;
    EXPECT_EQ(n.value, date ? 36526.75 : 0.0) << "NUMBER, format " << f;
    Serial fo = serialOf(numberCell(36526.5, format, WKS_FORMULA));
    EXPECT_EQ(fo.serial, date ? 36526 : 0) << "FORMULA, format " << f;
    EXPECT_EQ(fo.value, date ? 36526.5 : 0.0) << "FORMULA, format " << f;
    Serial i = serialOf(integerCell(-5, format));
    EXPECT_EQ(i.serial, date ? -5 : 0) << "INTEGER, format " << f;
    EXPECT_EQ(i.value, 0.0) << "INTEGER, format " << f;
    for (uint16_t type : {WKS_LABEL, WKS_STRING}) {
      Serial t = serialOf(textCell(type, "'36526", format));
      EXPECT_EQ(t.serial, 0) << "type " << type << ", format " << f;
      EXPECT_EQ(t.value, 0.0) << "type " << type << ", format " << f;
    }
    // a record that is no cell, with the format byte where a cell has it
    Serial other = serialOf(numberCell(36526.75, format, WKS_RANGE));
    EXPECT_EQ(other.serial, 0) << "range record, format " << f;
    EXPECT_EQ(other.value, 0.0) << "range record, format " << f;
  }
}

TEST(GetCellSerial, TheEOFRecordHasNoSerial) {
  Serial s = serialOf(current(WKS_EOF, {}));
  EXPECT_EQ(s.serial, 0);
  EXPECT_EQ(s.value, 0.0);
}

TEST(GetCellSerial, RealBounds) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x;
    int32_t serial;
    double value;
  } cases[] = {
      {0.0, 0, 0.0},
      {0.75, 0, 0.75}, // a time without a date
      {1.0, 1, 1.0},
      {36526.75, 36526, 36526.75},
      {2147483646.5, 2147483646, 2147483646.5},
      {2147483647.0, 2147483647, 2147483647.0}, // the bound itself passes
      {2147483647.5, 0, 0.0},
      {2147483648.0, 0, 0.0},
      {1e300, 0, 0.0},
      {-0.5, 0, 0.0},
      {-1e-300, 0, 0.0},
      {-2147483649.0, 0, 0.0},
      {inf, 0, 0.0},
      {-inf, 0, 0.0},
      {nan, 0, 0.0},
      {-nan, 0, 0.0},
  };
  for (uint16_t type : {WKS_NUMBER, WKS_FORMULA})
    for (uint8_t format : {uint8_t{0x72}, uint8_t{0xF2}, uint8_t{0x7C}}) // protection bit ignored
      for (const auto &c : cases) {
        Serial s = serialOf(numberCell(c.x, format, type));
        EXPECT_EQ(s.serial, c.serial) << "type " << type << ", x " << c.x;
        EXPECT_EQ(s.value, c.value) << "type " << type << ", x " << c.x;
      }
}

TEST(GetCellSerial, IntegersAreSignExtendedWithoutATime) {
  const int16_t values[] = {100, -5, 0, 1, 32767, -32768, -1};
  for (int16_t v : values)
    for (uint8_t format : {uint8_t{0x72}, uint8_t{0xF9}}) {
      Serial s = serialOf(integerCell(v, format));
      EXPECT_EQ(s.serial, static_cast<int32_t>(v)) << "INTEGER " << v;
      EXPECT_EQ(s.value, 0.0) << "INTEGER " << v;
    }
}

// The record that the formatted cell reader leaves current: a formula whose
// string result was taken in shows its STRING record, so it gives no serial;
// a formula without one gives its cached result.
TEST(GetCellSerial, AfterReadingCellsOfAWorksheet) {
  wkb::Sheet sheet;
  sheet.bof()
      .formula(0, 0, 36526.5, {3}, wkb::FMT_DMY)
      .string(0, 0, "a text", wkb::FMT_DMY)
      .number(1, 0, 36526.75, wkb::FMT_DMY)
      .formula(2, 0, 36526.25, {3}, wkb::FMT_DMY)
      .integer(3, 0, -5, 0xF2)
      .number(4, 0, 0.75, wkb::FMT_TIME)
      .number(5, 0, 36526.75, 0x75) // text format: no date
      .eof();
  wkb::TempFile file(sheet.bytes);
  Capture cap;
  WKSFILE storage{};
  WKSFILE *wks = WKSOPEN(&storage, file.path());
  ASSERT_NE(wks, nullptr);
  const struct {
    int16_t column;
    int32_t serial;
    double value;
  } cases[] = {
      {0, 0, 0.0}, {1, 36526, 36526.75}, {2, 36526, 36526.25},
      {3, -5, 0.0}, {4, 0, 0.75},        {5, 0, 0.0},
  };
  char text[WKS_TEXT];
  for (const auto &c : cases) {
    ASSERT_EQ(wksScanOne(wks, c.column, 0, "%s", text), 1) << "column " << c.column;
    Serial s = serialOf(*wks);
    EXPECT_EQ(s.serial, c.serial) << "column " << c.column;
    EXPECT_EQ(s.value, c.value) << "column " << c.column;
  }
  EXPECT_EQ(WKSCLOSE(wks), 0);
  EXPECT_TRUE(cap.events.empty());
}

} // namespace
