// make_seeds.cpp - writes the seed corpus of the fuzz targets: the worksheets
// that the tests build with the worksheet builder, sound and damaged, each
// with an empty tail (the default host script and directive string), and a
// few of them again with tails that steer the host or the reader.
//
//   make_seeds DIR
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "testkit/builder.h"

using wkb::Bytes;
using wkb::Sheet;

namespace {

struct Seed {
  std::string name;
  Bytes sheet;
};

Bytes withTail(Bytes b, const Bytes &tail) {
  b.insert(b.end(), tail.begin(), tail.end());
  b.push_back(static_cast<uint8_t>(tail.size()));
  return b;
}

// The fields of a calendar import: name, date, time, choice, flag.
Sheet calendar() {
  Sheet s;
  s.bof().range("Database", 0, 0, 5, 4);
  s.label(0, 0, "'Name").label(1, 0, "\"Date").label(2, 0, "^Time").label(3, 0, "'Days");
  s.label(4, 0, "'Done").number(5, 0, 1995.0);
  s.label(0, 1, "'Smith").number(1, 1, 36526.75, wkb::FMT_DMY).number(2, 1, 0.35, wkb::FMT_TIME);
  s.label(3, 1, "'weekday").label(4, 1, "'Yes").integer(5, 1, 42);
  s.label(0, 2, "\"Jones").integer(1, 2, 100, wkb::FMT_DMY).label(2, 2, "'9:30 PM");
  s.label(3, 2, "'last").label(4, 2, "'n").formula(5, 2, 36526.25, {1, 0, 0, 3}, 0xF2);
  s.label(0, 3, "^Brown").label(1, 3, "'12/25/93").label(2, 3, "'12:15 AM");
  s.label(3, 3, "'*").dateFormula(4, 3, 94, 12, 25).formula(5, 3, 0.0, {1, 0, 0, 3});
  s.string(5, 3, "weekend");
  s.label(0, 4, "'Green").number(1, 4, -1.5, wkb::FMT_DMY).label(2, 4, "'noon");
  s.number(3, 4, 0.0).number(4, 4, 3.99).number(5, 4, 70000.0);
  s.eof();
  return s;
}

std::vector<Seed> seeds() {
  std::vector<Seed> out;
  auto add = [&](const std::string &name, const Sheet &s) { out.push_back({name, s.bytes}); };

  add("smoke", Sheet::table({{"'Name", "'When"}, {"'Smith", "^x"}}));
  add("calendar", calendar());
  add("offset", Sheet::table({{"'Name", "\"Date", "^Time"}, {"'a", "'b", "'c"}, {"'d", "", "'f"}},
                             2, 4));
  {
    Sheet s;
    s.bof(0x0404).range("database", 0, 0, 1, 1).range("DATABASE", 0, 0, 1, 2, 71);
    s.label(0, 0, "'A").label(1, 0, "'B").integer(0, 1, -5).number(1, 1, 2.5);
    s.integer(0, 2, 7).label(1, 2, "'x").eof();
    add("wks-two-ranges", s);
  }
  {
    Sheet s;
    s.bof().range("Database", 0, 0, 1, 2);
    s.label(0, 0, "'A").label(1, 0, "'B").label(1, 1, "'late").label(0, 1, "'early");
    s.label(0, 2, "'x").eof();
    add("unsorted", s);
  }
  {
    Sheet s;
    s.bof().range("Database", -32768, -32768, 32767, 32767).label(0, 0, "'A").eof();
    add("range-extremes", s);
  }
  {
    Sheet s;
    s.bof().range("Database", 0, 0, 2, 1).label(0, 0, "'A").label(1, 0, "'B").label(2, 0, "'C");
    double inf = std::numeric_limits<double>::infinity();
    s.number(0, 1, std::nan(""), wkb::FMT_DMY).number(1, 1, inf, wkb::FMT_DMY);
    s.number(2, 1, 1e300, wkb::FMT_DMY).eof();
    add("reals-in-date-formats", s);
  }
  {
    Sheet s;
    s.bof().range("Database", 0, 0, 0, 1).label(0, 0, std::string("'") + std::string(300, 'L'));
    Bytes unterminated = wkb::cellHeader(0, 1, wkb::FMT_GENERAL);
    for (char c : std::string("'NoNul")) unterminated.push_back(static_cast<uint8_t>(c));
    s.record(15, unterminated).eof();
    add("labels-long-and-unterminated", s);
  }
  {
    Sheet s;
    s.bof().range("Database", 0, 0, 0, 1).label(0, 0, "'F");
    Bytes f = wkb::cellHeader(0, 1, wkb::FMT_GENERAL);
    wkb::putReal(f, 5.0);
    wkb::putU16(f, 65535);
    f.insert(f.end(), {1, 0, 0, 3});
    s.record(16, f).string(0, 2, "orphan").eof();
    add("formula-code-length-65535", s);
  }
  {
    Sheet s;
    s.bof();
    Bytes shortName(20, 0);
    shortName[0] = 'D';
    s.record(11, shortName).range("Database", 0, 0, 0, 1);
    s.record(0x99, Bytes(2063, 0x41)).label(0, 0, "'A").label(0, 1, "'B").eof();
    add("short-name-and-long-body", s);
  }
  {
    Sheet s;
    s.bof().range("Database", 0, 0, 0, 1).label(0, 0, "'A");
    s.recordWithLength(15, 40, wkb::cellHeader(0, 1, wkb::FMT_GENERAL));
    add("length-overruns-file", s);
  }
  {
    Sheet s;
    s.bof().eof();
    add("empty", s);
  }
  return out;
}

bool write(const std::string &path, const Bytes &b) {
  if (wkb::writeFile(path, b)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  for (const Seed &s : seeds()) {
    ok &= write(dir + "/" + s.name + ".wk1", withTail(s.sheet, {}));
    // Host scripts: open, fields, walk, sweep, back, reopen, close twice ...
    ok &= write(dir + "/" + s.name + ".host", withTail(s.sheet, {0, 1, 9, 8, 0, 10, 13, 1, 2, 3, 4,
                                                                  0, 200, 6, 1, 8, 15, 11, 1, 0}));
    // Directive strings from the second row: every letter and size.
    Bytes scan{0, 0, 1, 0};
    for (char c : std::string("%s%hd%ld%c%lf%U%x%*%n%s\ns%5.2f%p%O%hu%I")) scan.push_back(static_cast<uint8_t>(c));
    ok &= write(dir + "/" + s.name + ".scan", withTail(s.sheet, scan));
  }
  return ok ? 0 : 1;
}
