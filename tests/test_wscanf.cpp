// test_wscanf.cpp - the formatted cell reader: one directive per column of a row, each cell
// converted to the directive's destination, empty values for missing cells,
// and the column and row moved on to the next row.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testing.h"
#include "testkit/builder.h"
#include "testkit/capture.h"
#include "worksheet/wks.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A worksheet written to a temporary file and opened with the reader.
struct Opened {
  wkb::TempFile file;
  WKSFILE storage{};
  WKSFILE *wks;
  explicit Opened(const wkb::Sheet &s) : file(s.bytes), wks(WKSOPEN(&storage, file.path())) {}
  ~Opened() {
    if (wks) (void)WKSCLOSE(wks);
  }
};

// A destination inside a larger buffer of 0xAA bytes, so that a store of the
// wrong width, or one that misses, shows in the neighbouring bytes.
struct Guarded {
  static constexpr size_t AT = 16;
  alignas(8) uint8_t bytes[AT + WKS_TEXT + 16];
  Guarded() { std::memset(bytes, 0xAA, sizeof bytes); }
  void *dest() { return bytes + AT; }
  std::string text() const { return reinterpret_cast<const char *>(bytes + AT); }
  template <class T> T as() const {
    T v;
    std::memcpy(&v, bytes + AT, sizeof v);
    return v;
  }
  bool untouched() const {
    for (uint8_t b : bytes)
      if (b != 0xAA) return false;
    return true;
  }
};

template <class T> Bytes le(T v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
Bytes txt(const char *s) { return Bytes(s, s + std::strlen(s) + 1); }
Bytes ch(char c) { return Bytes{static_cast<uint8_t>(c)}; }
const Bytes NOTHING;

// Checks that the destination holds exactly the expected bytes and that no
// other byte changed. Texts may use the rest of their 241 bytes, so after a
// text only the bytes before the destination are checked.
void expectStored(const Guarded &g, const Bytes &expected, bool text, const std::string &what) {
  for (size_t i = 0; i < Guarded::AT; ++i)
    ASSERT_EQ(g.bytes[i], 0xAA) << what << ": byte " << i << " before the destination changed";
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(g.bytes[Guarded::AT + i], expected[i]) << what << ": destination byte " << i;
  if (text) return;
  for (size_t i = Guarded::AT + expected.size(); i < sizeof g.bytes; ++i)
    ASSERT_EQ(g.bytes[i], 0xAA) << what << ": byte " << i - Guarded::AT
                                << " of the destination changed";
}

bool isText(const Bytes &expected, const char *directive) {
  return !expected.empty() && std::strchr(directive, 's') != nullptr;
}

// ---- letters and size modifiers ------------------------------------------------

// One NUMBER cell of -70000.75: truncated it is -70000, whose low 16 bits are
// 0xEE90 (-4464, or 61072 unsigned) and whose 32 bits are 0xFFFEEE90.
struct LetterCase {
  const char *directive;
  Bytes stored; // empty: nothing is written
  int16_t result;
};

const LetterCase LETTERS[] = {
    {"%hd", le<int16_t>(-4464), 1},  {"%d", le<int16_t>(-4464), 1},   {"%ld", le<int32_t>(-70000), 1},
    {"%hi", le<int16_t>(-4464), 1},  {"%i", le<int16_t>(-4464), 1},   {"%li", le<int32_t>(-70000), 1},
    {"%hD", le<int32_t>(-70000), 1}, {"%D", le<int32_t>(-70000), 1},  {"%lD", le<int32_t>(-70000), 1},
    {"%hI", le<int32_t>(-70000), 1}, {"%I", le<int32_t>(-70000), 1},  {"%lI", le<int32_t>(-70000), 1},
    {"%hu", le<uint16_t>(61072), 1}, {"%u", le<uint16_t>(61072), 1},  {"%lu", le<uint32_t>(4294897296u), 1},
    {"%hU", le<uint32_t>(4294897296u), 1}, {"%U", le<uint32_t>(4294897296u), 1},
    {"%lU", le<uint32_t>(4294897296u), 1},
    {"%he", le<float>(-70000.75f), 1}, {"%e", le<float>(-70000.75f), 1}, {"%le", le<double>(-70000.75), 1},
    {"%hf", le<float>(-70000.75f), 1}, {"%f", le<float>(-70000.75f), 1}, {"%lf", le<double>(-70000.75), 1},
    {"%hc", ch('-'), 1}, {"%c", ch('-'), 1}, {"%lc", ch('-'), 1},
    {"%hs", txt("-70000.75"), 1}, {"%s", txt("-70000.75"), 1}, {"%ls", txt("-70000.75"), 1},
    // a pointer is taken, nothing is written
    {"%ho", NOTHING, 0}, {"%o", NOTHING, 0}, {"%lo", NOTHING, 0},
    {"%hx", NOTHING, 0}, {"%x", NOTHING, 0}, {"%lx", NOTHING, 0},
    {"%O", NOTHING, 0},  {"%lO", NOTHING, 0}, {"%X", NOTHING, 0}, {"%hX", NOTHING, 0},
    // the last of h and l counts; widths, precisions and other letters are ignored
    {"%hld", le<int32_t>(-70000), 1}, {"%lhd", le<int16_t>(-4464), 1},
    {"%5.2f", le<float>(-70000.75f), 1}, {"%5.2lf", le<double>(-70000.75), 1},
    {"%Lf", le<float>(-70000.75f), 1}, {"%-08Zd", le<int16_t>(-4464), 1},
    {"%%d", le<int16_t>(-4464), 1}, {"%Ss", txt("-70000.75"), 1}, {"%Fld", le<int32_t>(-70000), 1},
    {"%Cc", ch('-'), 1}, {"%Ed", le<int16_t>(-4464), 1},
    // a newline opens a directive as a per cent sign does
    {"\nd", le<int16_t>(-4464), 1}, {"\nlu", le<uint32_t>(4294897296u), 1}, {"\ns", txt("-70000.75"), 1},
};

TEST(ScanDirectives, EachLetterAndSizeStoresItsWidth) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 2, "'a").number(1, 2, -70000.75).label(2, 2, "'z").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  for (const LetterCase &c : LETTERS) {
    std::string what = std::string("directive \"") + c.directive + "\"";
    Guarded g;
    int16_t column = 1, row = 2;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, c.directive, g.dest()), c.result) << what;
    expectStored(g, c.stored, isText(c.stored, c.directive), what);
    EXPECT_EQ(column, 0) << what;
    EXPECT_EQ(row, 3) << what;
  }
  EXPECT_TRUE(cap.events.empty());
}

// ---- the directive string --------------------------------------------------------

class ScanString : public ::testing::Test {
protected:
  static wkb::Sheet sheet() {
    wkb::Sheet s;
    s.bof().label(0, 4, "'A").label(1, 4, "'B").label(2, 4, "'C").label(3, 4, "'D");
    s.label(0, 5, "'E").eof();
    return s;
  }
  void SetUp() override { ASSERT_NE(o.wks, nullptr); }
  Opened o{sheet()};
  Capture cap;
};

TEST_F(ScanString, SkipsAColumnWithAnAsterisk) {
  char a[WKS_TEXT], b[WKS_TEXT];
  int16_t column = 0, row = 4;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 9, "%s%*%s", a, b), 2);
  EXPECT_STREQ(a, "'A");
  EXPECT_STREQ(b, "'C");
  EXPECT_EQ(column, 9);
  EXPECT_EQ(row, 5);
}

TEST_F(ScanString, HexTakesAPointerAndStoresNothing) {
  Guarded x;
  char b[WKS_TEXT];
  int16_t column = 0, row = 4;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%x%s", x.dest(), b), 1);
  EXPECT_TRUE(x.untouched());
  EXPECT_STREQ(b, "'B");
}

TEST_F(ScanString, NPAndAsteriskTakeNoPointer) {
  for (const char *dirs : {"%n%s", "%p%s", "%*%s"}) {
    char b[WKS_TEXT] = "";
    Guarded spare;
    int16_t column = 0, row = 4;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, dirs, b, spare.dest()), 1) << dirs;
    EXPECT_STREQ(b, "'B") << dirs;
    EXPECT_TRUE(spare.untouched()) << dirs;
  }
}

TEST_F(ScanString, LetterThatIsNoDirectiveIsIgnored) {
  char a[WKS_TEXT];
  Guarded spare;
  int16_t column = 0, row = 4;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%g%s", a, spare.dest()), 1);
  EXPECT_STREQ(a, "'A");
  EXPECT_TRUE(spare.untouched());
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 5);
}

TEST_F(ScanString, TextBetweenDirectivesIsIgnored) {
  const char *strings[] = {"%s%s", "%s, %s", "%s\ns", "name: %s, x y z %s", "\ns\ns", "%s%%s"};
  for (const char *dirs : strings) {
    char a[WKS_TEXT] = "", b[WKS_TEXT] = "";
    int16_t column = 0, row = 4;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, dirs, a, b), 2) << dirs;
    EXPECT_STREQ(a, "'A") << dirs;
    EXPECT_STREQ(b, "'B") << dirs;
    EXPECT_EQ(row, 5) << dirs;
  }
}

TEST_F(ScanString, StringsWithoutADirectiveReadNothing) {
  for (const char *dirs : {"", "no directives", "%", "%l", "%h5."}) {
    Guarded spare;
    int16_t column = 2, row = 4;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 7, dirs, spare.dest()), 0) << "\"" << dirs << "\"";
    EXPECT_TRUE(spare.untouched()) << dirs;
    EXPECT_EQ(column, 7) << dirs;
    EXPECT_EQ(row, 5) << dirs;
  }
}

TEST_F(ScanString, AStringEndingInsideADirectiveEndsTheCall) {
  for (const char *dirs : {"%s%", "%s%l", "%s%5.2"}) {
    char a[WKS_TEXT] = "";
    Guarded spare;
    int16_t column = 0, row = 4;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 3, dirs, a, spare.dest()), 1) << dirs;
    EXPECT_STREQ(a, "'A") << dirs;
    EXPECT_TRUE(spare.untouched()) << dirs;
    EXPECT_EQ(column, 3) << dirs;
    EXPECT_EQ(row, 5) << dirs;
  }
}

TEST_F(ScanString, ConsecutiveCallsWalkTheTableRowByRow) {
  char a[WKS_TEXT], b[WKS_TEXT];
  int16_t column = 0, row = 4;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s", a, b), 2);
  EXPECT_STREQ(b, "'B");
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s", a, b), 2);
  EXPECT_STREQ(a, "'E");
  EXPECT_STREQ(b, ""); // a missing cell after the last: the empty text
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s", a, b), -1); // below the last cell
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 6);
  EXPECT_TRUE(cap.events.empty());
}

// ---- the conversion table ----------------------------------------------------------

// One row of cells, one value kind or corner per column.
wkb::Sheet conversionSheet() {
  wkb::Sheet s;
  const int16_t r = 5;
  s.bof();
  s.integer(0, r, -5);                       // 'i'
  s.integer(1, r, 42);                       // 'i'
  s.integer(2, r, 7);                        // 'i'
  s.number(3, r, 3.99);                      // 'd'
  s.number(4, r, -3.99);                     // 'd'
  s.number(5, r, 70000.0);                   // 'd'
  s.formula(6, r, 70000.5, {3});             // 'f', no string result
  s.label(7, r, "' 42abc");                  // 's'
  s.label(8, r, "'Smith");                   // 's'
  s.formula(9, r, 99.0, {3}).string(9, r, "x12"); // 'g'
  s.dateFormula(10, r, 94, 12, 25, 34693.0); // 't': 19941225
  s.formula(11, r, 5.0, {3}).string(11, r, ""); // 'g', empty
  s.label(12, r, "'-70000x");
  s.label(13, r, "'99999999999");            // wraps
  s.label(14, r, "\"1.5e3");
  s.number(15, r, 42.0);
  s.number(16, r, -3.25);
  s.number(17, r, 65535.0);
  s.number(18, r, 2147483648.0);             // 2^31
  s.number(19, r, 1099511627781.0);          // 2^40 + 5
  s.number(20, r, -1099511627781.0);
  s.number(21, r, 1.0 + 0x1p-24 + 0x1p-40);  // nearer to 1 + 2^-23 than to 1
  s.label(22, r, "'abc");
  // column 23 has no cell
  s.label(24, r, "'end");
  s.eof();
  return s;
}

struct ConvCase {
  int16_t column;
  const char *directive;
  Bytes stored;
  int16_t result;
};

const ConvCase CONVERSIONS[] = {
    // kind 'i'
    {0, "%c", ch('-'), 1},
    {0, "%d", le<int16_t>(-5), 1},
    {0, "%hu", le<uint16_t>(0xFFFB), 1},
    {0, "%ld", le<int32_t>(-5), 1}, // sign-extended
    {0, "%lu", le<uint32_t>(0xFFFFFFFBu), 1},
    {0, "%f", le<float>(-5.0f), 1},
    {0, "%lf", le<double>(-5.0), 1},
    {0, "%s", txt("-5."), 1},
    {1, "%s", txt("42."), 1},
    {1, "%c", ch('4'), 1},
    {2, "%f", le<float>(7.0f), 1},
    {2, "%lf", le<double>(7.0), 1},
    // kind 'd'
    {3, "%c", ch('3'), 1},
    {3, "%i", le<int16_t>(3), 1},
    {3, "%ld", le<int32_t>(3), 1},
    {3, "%f", le<float>(3.99f), 1},
    {3, "%lf", le<double>(3.99), 1},
    {3, "%s", txt("3.99"), 1},
    {4, "%i", le<int16_t>(-3), 1},
    {4, "%ld", le<int32_t>(-3), 1},
    {4, "%c", ch('-'), 1},
    {5, "%i", le<int16_t>(4464), 1},
    {5, "%ld", le<int32_t>(70000), 1},
    {5, "%c", ch('7'), 1},
    {15, "%s", txt("42."), 1},
    {15, "%c", ch('4'), 1},
    {16, "%s", txt("-3.25"), 1},
    {17, "%u", le<uint16_t>(65535), 1},
    {17, "%d", le<int16_t>(-1), 1},
    {18, "%ld", le<int32_t>(INT32_MIN), 1},
    {18, "%lu", le<uint32_t>(2147483648u), 1},
    {18, "%d", le<int16_t>(0), 1},
    {19, "%ld", le<int32_t>(5), 1},
    {19, "%d", le<int16_t>(5), 1},
    {20, "%ld", le<int32_t>(-5), 1},
    {20, "%d", le<int16_t>(-5), 1},
    {21, "%f", le<float>(1.0f + 0x1p-23f), 1},
    {21, "%lf", le<double>(1.0 + 0x1p-24 + 0x1p-40), 1},
    // kind 'f'
    {6, "%c", ch('7'), 1},
    {6, "%d", le<int16_t>(4464), 1},
    {6, "%ld", le<int32_t>(70000), 1},
    {6, "%f", le<float>(70000.5f), 1},
    {6, "%lf", le<double>(70000.5), 1},
    {6, "%s", txt("70000.5"), 1},
    // kind 's': c and the numbers read past the prefix, s keeps it
    {7, "%c", ch(' '), 1},
    {7, "%d", le<int16_t>(42), 1},
    {7, "%ld", le<int32_t>(42), 1},
    {7, "%f", le<float>(42.0f), 1},
    {7, "%lf", le<double>(42.0), 1},
    {7, "%s", txt("' 42abc"), 1},
    {8, "%s", txt("'Smith"), 1},
    {8, "%c", ch('S'), 1},
    {8, "%d", le<int16_t>(0), 1},
    {12, "%d", le<int16_t>(-4464), 1},
    {12, "%ld", le<int32_t>(-70000), 1},
    {13, "%ld", le<int32_t>(1215752191), 1}, // 99999999999 mod 2^32
    {13, "%d", le<int16_t>(-6145), 1},       // its low 16 bits
    {14, "%f", le<float>(1500.0f), 1},
    {14, "%lf", le<double>(1500.0), 1},
    {14, "%d", le<int16_t>(1), 1},
    {22, "%d", le<int16_t>(0), 1},
    {22, "%lf", le<double>(0.0), 1},
    // kind 'g': the string result that follows a formula
    {9, "%c", ch('1'), 1},
    {9, "%d", le<int16_t>(12), 1},
    {9, "%ld", le<int32_t>(12), 1},
    {9, "%f", le<float>(12.0f), 1},
    {9, "%lf", le<double>(12.0), 1},
    {9, "%s", txt("x12"), 1},
    // kind 'g' with an empty text: a blank for c, 0 for the numbers
    {11, "%c", ch(' '), 1},
    {11, "%d", le<int16_t>(0), 1},
    {11, "%hu", le<uint16_t>(0), 1},
    {11, "%ld", le<int32_t>(0), 1},
    {11, "%f", le<float>(0.0f), 1},
    {11, "%lf", le<double>(0.0), 1},
    {11, "%s", txt(""), 1},
    // kind 't': the date as text, no number
    {10, "%s", txt("19941225"), 1},
    {10, "%c", ch('9'), 1},
    {10, "%i", NOTHING, 0},
    {10, "%d", NOTHING, 0},
    {10, "%ld", NOTHING, 0},
    {10, "%U", NOTHING, 0},
    {10, "%f", NOTHING, 0},
    {10, "%lf", NOTHING, 0},
    // a missing cell: the empty value, counted
    {23, "%s", txt(""), 1},
    {23, "%c", ch(' '), 1},
    {23, "%hd", le<int16_t>(0), 1},
    {23, "%d", le<int16_t>(0), 1},
    {23, "%ld", le<int32_t>(0), 1},
    {23, "%I", le<int32_t>(0), 1},
    {23, "%hu", le<uint16_t>(0), 1},
    {23, "%u", le<uint16_t>(0), 1},
    {23, "%lu", le<uint32_t>(0), 1},
    {23, "%U", le<uint32_t>(0), 1},
    {23, "%f", le<float>(0.0f), 1},
    {23, "%lf", le<double>(0.0), 1},
    {23, "%x", NOTHING, 0},
};

TEST(ScanConversion, Table) {
  Opened o(conversionSheet());
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  for (const ConvCase &c : CONVERSIONS) {
    std::string what = std::string("column ") + std::to_string(c.column) + ", \"" + c.directive + "\"";
    Guarded g;
    EXPECT_EQ(wksScanOne(o.wks, c.column, 5, c.directive, g.dest()), c.result) << what;
    expectStored(g, c.stored, isText(c.stored, c.directive), what);
  }
  EXPECT_TRUE(cap.events.empty());
}

// Reals beyond the 64-bit range, the infinities and NaN go into every
// destination without undefined behaviour and within the destination's width.
// A NaN or an infinity (an error value) has no integer: the integer
// directives store nothing for it and do not count; its text is ERR.
TEST(ScanConversion, RealsOutsideEveryRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0x1p63, -0x1p63, 0x1p64, -0x1p64, 1e19, -1e19, 1e39,
                           -1e39, 1e300, -1e300, DBL_MAX, inf, -inf, nan};
  wkb::Sheet sheet;
  sheet.bof();
  for (size_t i = 0; i < std::size(values); ++i) sheet.number(static_cast<int16_t>(i), 1, values[i]);
  sheet.eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  const struct {
    const char *directive;
    size_t width;
  } dirs[] = {{"%hd", 2}, {"%d", 2}, {"%u", 2}, {"%ld", 4}, {"%lu", 4}, {"%U", 4},
              {"%f", 4},  {"%lf", 8}, {"%c", 1}};
  for (size_t i = 0; i < std::size(values); ++i) {
    auto column = static_cast<int16_t>(i);
    for (const auto &d : dirs) {
      std::string what = std::to_string(values[i]) + " with " + d.directive;
      Guarded g;
      bool integer = d.directive[std::strlen(d.directive) - 1] != 'f' &&
                     d.directive[std::strlen(d.directive) - 1] != 'c';
      bool stores = std::isfinite(values[i]) || !integer;
      EXPECT_EQ(wksScanOne(o.wks, column, 1, d.directive, g.dest()), stores ? 1 : 0) << what;
      for (size_t k = 0; k < sizeof g.bytes; ++k) {
        if (!stores || k < Guarded::AT || k >= Guarded::AT + d.width) {
          ASSERT_EQ(g.bytes[k], 0xAA) << what << ": byte " << k;
        }
      }
      if (std::strcmp(d.directive, "%lf") == 0) {
        double r = g.as<double>();
        EXPECT_TRUE(std::isnan(values[i]) ? std::isnan(r) : r == values[i]) << what;
      }
      if (std::strcmp(d.directive, "%f") == 0) {
        float f = g.as<float>();
        if (std::isnan(values[i])) EXPECT_TRUE(std::isnan(f)) << what;
        else if (values[i] > FLT_MAX) EXPECT_GE(f, FLT_MAX) << what;
        else if (values[i] < -FLT_MAX) EXPECT_LE(f, -FLT_MAX) << what;
        else EXPECT_EQ(f, static_cast<float>(values[i])) << what;
      }
    }
    if (values[i] == -0x1p63) { // the one value here inside the 64-bit range
      Guarded g16, g32;
      EXPECT_EQ(wksScanOne(o.wks, column, 1, "%d", g16.dest()), 1);
      EXPECT_EQ(g16.as<int16_t>(), 0);
      EXPECT_EQ(wksScanOne(o.wks, column, 1, "%ld", g32.dest()), 1);
      EXPECT_EQ(g32.as<int32_t>(), 0);
    }
    char text[WKS_TEXT];
    EXPECT_EQ(wksScanOne(o.wks, column, 1, "%s", text), 1);
    EXPECT_LE(std::strlen(text), 17u) << text;
    if (!std::isfinite(values[i])) EXPECT_STREQ(text, "ERR");
    else if (std::strlen(text) < 17) { EXPECT_EQ(std::strtod(text, nullptr), values[i]) << text; } // shortest form
  }
}

// ---- missing cells, the end, and the column and row ----------------------------------

TEST(ScanCells, MissingCellsGiveEmptyValuesAndCount) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 2, "'A").label(3, 2, "'D").label(0, 3, "'next").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  char a[WKS_TEXT], d[WKS_TEXT];
  Guarded b, c;
  int16_t column = 0, row = 2;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%d%lf%s", a, b.dest(), c.dest(), d), 4);
  EXPECT_STREQ(a, "'A");
  expectStored(b, le<int16_t>(0), false, "missing %d");
  expectStored(c, le<double>(0.0), false, "missing %lf");
  EXPECT_STREQ(d, "'D");
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 3);
}

TEST(ScanCells, TheEndOfTheFileOnTheFirstDirectiveGivesMinusOne) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 2, "'A").label(3, 2, "'D").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  const struct {
    int16_t column, row;
  } ends[] = {{0, 3}, {0, 100}, {4, 2}, {-1, 3}};
  for (const auto &e : ends) {
    Guarded g;
    int16_t column = e.column, row = e.row;
    EXPECT_EQ(WSCANF(o.wks, &column, &row, 9, "%s%s", g.dest(), g.dest()), -1)
        << e.column << "," << e.row;
    EXPECT_TRUE(g.untouched());
    EXPECT_EQ(column, e.column);
    EXPECT_EQ(row, e.row);
    EXPECT_EQ(wksScanOne(o.wks, e.column, e.row, "%d", g.dest()), -1);
    EXPECT_TRUE(g.untouched());
  }
  EXPECT_TRUE(cap.events.empty());
}

TEST(ScanCells, LaterDirectivesPastTheEndStoreEmptyValues) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 2, "'A").label(3, 2, "'D").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  char d[WKS_TEXT];
  Guarded e, f;
  int16_t column = 3, row = 2;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 1, "%s%c%ld", d, e.dest(), f.dest()), 3);
  EXPECT_STREQ(d, "'D");
  expectStored(e, ch(' '), false, "%c past the end");
  expectStored(f, le<int32_t>(0), false, "%ld past the end");
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 3);
}

// ---- rewinds: a formula's string result and an ordinary cell ---------------------------

wkb::Sheet formulaSheet() {
  wkb::Sheet s;
  s.bof().label(0, 3, "'x").formula(1, 3, 99.0, {3}).string(1, 3, "result").label(2, 3, "'y").eof();
  return s;
}

TEST(ScanRewind, AFormulaWithAStringShowsTheStringAndRewindsOnTheNextRead) {
  Opened o(formulaSheet());
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  char t[WKS_TEXT];
  ASSERT_EQ(wksScanOne(o.wks, 1, 3, "%s", t), 1);
  EXPECT_STREQ(t, "result");
  EXPECT_EQ(o.wks->recType, WKS_STRING);
  EXPECT_EQ(wksI16(o.wks, 1), 1);
  EXPECT_EQ(wksI16(o.wks, 3), 3);
  EXPECT_EQ(o.wks->lastCol, 1); // the formula's own position
  EXPECT_EQ(o.wks->lastRow, 3);

  // The same cell again lies at the last cell passed: the reader rewinds,
  // which a failing seek makes visible.
  platformInjectFault(FAULT_SEEK, 1);
  EXPECT_EQ(wksScanOne(o.wks, 1, 3, "%s", t), 0);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(o.wks->error, WKS_ERR_SCANSEEK);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});

  // Without the fault the rewind reads the same text again.
  std::memset(t, 0, sizeof t);
  EXPECT_EQ(wksScanOne(o.wks, 1, 3, "%s", t), 1);
  EXPECT_STREQ(t, "result");
  EXPECT_EQ(o.wks->recType, WKS_STRING);
  EXPECT_EQ(o.wks->error, 0);
  EXPECT_EQ(cap.boxes.size(), 1u);
}

TEST(ScanRewind, AnOrdinaryCellIsReadTwiceWithoutARewind) {
  Opened o(formulaSheet());
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  char t[WKS_TEXT];
  ASSERT_EQ(wksScanOne(o.wks, 2, 3, "%s", t), 1);
  EXPECT_STREQ(t, "'y");
  EXPECT_EQ(o.wks->recType, WKS_LABEL);
  EXPECT_EQ(o.wks->lastCol, 1); // the STRING record before it
  EXPECT_EQ(o.wks->lastRow, 3);
  platformInjectFault(FAULT_SEEK, 1);
  std::memset(t, 0, sizeof t);
  EXPECT_EQ(wksScanOne(o.wks, 2, 3, "%s", t), 1);
  EXPECT_EQ(wksScanOne(o.wks, 2, 3, "%c", t), 1);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_EQ(t[0], 'y');
  EXPECT_EQ(o.wks->recType, WKS_LABEL);
  EXPECT_TRUE(cap.events.empty());
}

// ---- failures --------------------------------------------------------------------------

TEST(ScanFailure, TheRewindSeekFails) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 0, "'A").label(1, 0, "'B").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  Guarded g;
  int16_t column = 0, row = 0; // at the last cell passed right after opening
  platformInjectFault(FAULT_SEEK, 1);
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 5, "%s", g.dest()), 0);
  platformInjectFault(FAULT_SEEK, 0);
  EXPECT_TRUE(g.untouched());
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(o.wks->error, WKS_ERR_SCANSEEK);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(35, "WSCANF: lseek Error")});
}

TEST(ScanFailure, NoCellInTheFile) {
  wkb::Sheet sheet;
  sheet.bof().range("Database", 0, 0, 1, 1).eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  Guarded g;
  int16_t column = 0, row = 0;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 5, "%s%s", g.dest(), g.dest()), 0);
  EXPECT_TRUE(g.untouched());
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(o.wks->error, 0);
  EXPECT_TRUE(cap.events.empty());
}

TEST(ScanFailure, AReadErrorInTheRowReturnsTheCountSoFar) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 1, "'a").label(1, 1, "'b");
  // a label whose body should hold 100 bytes; the file ends after 5
  wkb::putU16(sheet.bytes, WKS_LABEL);
  wkb::putU16(sheet.bytes, 100);
  sheet.raw(wkb::cellHeader(2, 1, wkb::FMT_GENERAL));
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  char a[WKS_TEXT], b[WKS_TEXT];
  Guarded c;
  int16_t column = 0, row = 1;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s%s", a, b, c.dest()), 2);
  EXPECT_STREQ(a, "'a");
  EXPECT_STREQ(b, "'b");
  EXPECT_TRUE(c.untouched());
  EXPECT_EQ(column, 2); // the failing directive's column
  EXPECT_EQ(row, 1);
  EXPECT_EQ(o.wks->error, WKS_ERR_READ);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{wksBox(27, "WKSNEXTR: Read Error")});
}

TEST(ScanFailure, AnUnsortedCellIsReportedAndTheCallGoesOn) {
  wkb::Sheet sheet;
  sheet.bof().label(0, 1, "'A").label(0, 0, "'early").label(1, 1, "'C").label(2, 1, "'D").eof();
  Opened o(sheet);
  ASSERT_NE(o.wks, nullptr);
  Capture cap;
  const std::string unsorted = wksBox(36, "WKSNEXTC: Lotus Worksheet Unsorted");
  char c[WKS_TEXT], d[WKS_TEXT];
  int16_t column = 1, row = 1;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s", c, d), 2);
  EXPECT_STREQ(c, "'C");
  EXPECT_STREQ(d, "'D");
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(cap.boxes, std::vector<std::string>{unsorted});
  // Reading the row again rewinds and meets the cell once more.
  column = 1;
  row = 1;
  EXPECT_EQ(WSCANF(o.wks, &column, &row, 0, "%s%s", c, d), 2);
  EXPECT_STREQ(c, "'C");
  EXPECT_EQ(cap.boxes, (std::vector<std::string>{unsorted, unsorted}));
}

} // namespace
