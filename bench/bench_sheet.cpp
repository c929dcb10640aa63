// bench_sheet.cpp - builds the benchmark worksheet with the tests' builder.
#include "bench/bench_sheet.h"

#include <cstdio>
#include <string>

#include "qznv-wks.h"

namespace bench {

namespace {

constexpr uint8_t FMT_MDY = 0x73;     // month-day-year date
constexpr uint8_t FMT_FIXED2 = 0x02;  // fixed, two decimals
constexpr int STRING_EVERY = 16;      // one formula in 16 of its column has a string result

// The columns, in order: the field name, what the cells hold, the typed read.
struct Column {
  const char *name;
  char directive; // 's', 'd' or 'f'
  FieldRead read;
};

constexpr Column COLUMNS[FIELDS] = {
    {"Name", 's', {false, FT_LETTER}},        // label, 2..8 characters
    {"Id", 'd', {false, FT_YEAR}},            // integer
    {"Amount", 'f', {false, FT_MINUTE}},      // real, two decimals
    {"Due", 'f', {true, FT_DATE_DMY}},        // date number, date format
    {"Start", 'f', {false, FT_TIME}},         // time of day, time format
    {"Description", 's', {false, FT_LETTER}}, // label, 4..14 characters
    {"Quantity", 'd', {false, FT_HOUR}},      // integer
    {"Total", 'f', {false, FT_YEAR}},         // formula, cached result
    {"Opened", 's', {true, FT_DATE_YMD}},     // date formula, date format (read as its date text)
    {"Class", 's', {false, FT_LETTER}},       // label, one letter
    {"Ratio", 'f', {false, FT_MINUTE}},       // real, many decimals
    {"Stamp", 'f', {true, FT_DATETIME}},      // date and time number, date format
    {"Days", 's', {false, FT_WEEKDAYS}},      // label, a keyword
    {"Status", 's', {false, FT_LETTER}},      // formula, some with a string result
    {"Active", 's', {false, FT_YESNO}},       // label, Yes or No
    {"Balance", 'f', {false, FT_DAY}},        // real, negative
    {"Written", 's', {true, FT_DATE_MDY}},    // label, a date as text
    {"At", 's', {false, FT_TIME2}},           // label, a time of day as text
    {"Closed", 'd', {true, FT_DATE_MDY}},     // integer date number, date format
    {"Note", 's', {false, FT_LETTER}},        // label, 0..8 characters
};

constexpr const char *KEYWORDS[4] = {"weekday", "weekend", "last", "all"};
constexpr const char *WORDS[8] = {"alpha", "bravo", "delta", "echo", "kilo", "lima", "oscar", "tango"};

// A small deterministic generator, so that every run reads the same sheet.
struct Lcg {
  uint32_t s = 12345u;
  uint32_t next() {
    s = s * 1103515245u + 12345u;
    return (s >> 8) & 0xFFFFFFu;
  }
};

std::string words(Lcg &g, size_t minLen, size_t maxLen) {
  size_t want = minLen + g.next() % (maxLen - minLen + 1);
  std::string t;
  while (t.size() < want) {
    if (!t.empty()) t += ' ';
    t += WORDS[g.next() % 8];
  }
  t.resize(want);
  return t;
}

// A formula's code: a cell reference plus an integer constant, and the end.
wkb::Bytes sumCode(int16_t col, int16_t row) {
  wkb::Bytes c{1};
  wkb::putI16(c, static_cast<int16_t>(col - 1));
  wkb::putI16(c, row);
  c.push_back(5);
  wkb::putI16(c, 2);
  c.push_back(9);
  c.push_back(3);
  return c;
}

// A label's text: the left-alignment prefix and t.
std::string left(const std::string &t) {
  std::string l(1, '\'');
  l.append(t);
  return l;
}

} // namespace

const FieldRead &fieldRead(int field) { return COLUMNS[field].read; }

char rowDirectiveKind(int field) { return COLUMNS[field].directive; }

const char *rowDirectives() {
  static char text[3 * FIELDS + 1];
  if (!text[0]) {
    std::string d;
    for (const Column &c : COLUMNS) d += c.directive == 's' ? "%s" : c.directive == 'd' ? "%d" : "%lf";
    std::snprintf(text, sizeof text, "%s", d.c_str());
  }
  return text;
}

wkb::Bytes benchSheet(int records) {
  wkb::Sheet s;
  s.bof();
  s.range("Database", 0, 0, FIELDS - 1, static_cast<int16_t>(records));
  for (int16_t c = 0; c < FIELDS; ++c) s.label(c, 0, left(COLUMNS[c].name));
  Lcg g;
  char buf[64];
  for (int r = 1; r <= records; ++r) {
    auto row = static_cast<int16_t>(r);
    int32_t day = 36526 + (r * 7) % 3650; // 2000 to 2009
    s.label(0, row, left(words(g, 2, 8)));
    s.integer(1, row, static_cast<int16_t>(r));
    s.number(2, row, (g.next() % 1000000) / 100.0, FMT_FIXED2);
    s.number(3, row, day, wkb::FMT_DMY);
    s.number(4, row, (g.next() % 1440) / 1440.0, wkb::FMT_TIME);
    s.label(5, row, left(words(g, 4, 14)));
    s.integer(6, row, static_cast<int16_t>(g.next() % 500));
    s.formula(7, row, r + (g.next() % 10000) / 100.0, sumCode(7, row));
    s.dateFormula(8, row, static_cast<int16_t>(100 + r % 10), static_cast<int16_t>(1 + r % 12),
                  static_cast<int16_t>(1 + r % 28), day, wkb::FMT_DMY);
    s.label(9, row, left(std::string(1, static_cast<char>('A' + g.next() % 26))));
    s.number(10, row, g.next() / 7.0);
    s.number(11, row, day + (g.next() % 1440) / 1440.0, wkb::FMT_DMY);
    s.label(12, row, left(KEYWORDS[g.next() % 4]));
    if (r % STRING_EVERY == 0) {
      s.formula(13, row, 0.0, {1, 0, 0, static_cast<uint8_t>(r & 0xFF), static_cast<uint8_t>(r >> 8), 3});
      std::snprintf(buf, sizeof buf, "OK-%04d", r);
      s.string(13, row, buf);
    } else {
      s.formula(13, row, (g.next() % 100), sumCode(13, row));
    }
    s.label(14, row, g.next() % 2 ? "'Yes" : "'No");
    s.number(15, row, -static_cast<double>(g.next() % 100000) / 8.0);
    std::snprintf(buf, sizeof buf, "'%d/%d/%d", 1 + r % 12, 1 + r % 28, 90 + r % 10);
    s.label(16, row, buf);
    std::snprintf(buf, sizeof buf, "'%d:%02d %s", 1 + r % 12, r % 60, r % 2 ? "AM" : "PM");
    s.label(17, row, buf);
    s.integer(18, row, static_cast<int16_t>(29221 + (r * 5) % 3650), FMT_MDY); // 1980 to 1989
    size_t note = g.next() % 9;
    if (note) s.label(19, row, left(words(g, note, note)));
    else s.label(19, row, "'");
  }
  s.eof();
  return s.bytes;
}

} // namespace bench
