// builder.h - writes Lotus worksheet record streams for test fixtures, the
// bundled example and the benchmark. Each call appends one record, framed
// as the file format frames it: 16-bit type, 16-bit body length, body.
#ifndef QZNV_TESTKIT_BUILDER_H
#define QZNV_TESTKIT_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace wkb {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces of a body.
void putU16(Bytes &b, uint16_t v);
void putI16(Bytes &b, int16_t v);
void putReal(Bytes &b, double v);
// The 5-byte cell header: format byte, column, row.
Bytes cellHeader(int16_t col, int16_t row, uint8_t format);

constexpr uint8_t FMT_GENERAL = 0xFF; // the default format, protection bit set
constexpr uint8_t FMT_DMY = 0x72;     // day-month-year date
constexpr uint8_t FMT_TIME = 0x78;    // hour, minute, AM/PM

class Sheet {
public:
  Bytes bytes;

  Sheet &record(uint16_t type, const Bytes &body);
  // A record whose length field says len, whatever the body holds.
  Sheet &recordWithLength(uint16_t type, uint16_t len, const Bytes &body);
  Sheet &raw(const Bytes &b);

  Sheet &bof(uint16_t version = 0x0406);
  Sheet &eof();
  // A range-name record (type 11, or 71): 16-byte name field and four bounds.
  Sheet &range(const std::string &name, int16_t c1, int16_t r1, int16_t c2, int16_t r2,
               uint16_t type = 11);
  Sheet &integer(int16_t col, int16_t row, int16_t v, uint8_t format = FMT_GENERAL);
  Sheet &number(int16_t col, int16_t row, double v, uint8_t format = FMT_GENERAL);
  // text includes the alignment prefix, e.g. "'Smith".
  Sheet &label(int16_t col, int16_t row, const std::string &text, uint8_t format = FMT_GENERAL);
  // A formula with its cached result and code bytes (n = code.size()).
  Sheet &formula(int16_t col, int16_t row, double cached, const Bytes &code,
                 uint8_t format = FMT_GENERAL);
  // A formula that applies the date function to three constants: body length 26.
  Sheet &dateFormula(int16_t col, int16_t row, int16_t yearMinus1900, int16_t month, int16_t day,
                     double cached = 0.0, uint8_t format = FMT_GENERAL);
  // The string result of the formula just before it.
  Sheet &string(int16_t col, int16_t row, const std::string &text, uint8_t format = FMT_GENERAL);

  // A whole worksheet: BOF, a "Database" range over rows, then the cells of
  // rows given as labels (a cell per text; an empty text leaves no cell), EOF.
  static Sheet table(const std::vector<std::vector<std::string>> &rows, int16_t firstCol = 0,
                     int16_t firstRow = 0);
};

// The eleven code bytes of a date formula.
Bytes dateFormulaCode(int16_t yearMinus1900, int16_t month, int16_t day);

// A file in the test's temporary folder, removed when it goes out of scope.
class TempFile {
public:
  explicit TempFile(const Bytes &content, const std::string &suffix = ".wk1");
  ~TempFile();
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const char *path() const { return path_.c_str(); }

private:
  std::string path_;
};

bool writeFile(const std::string &path, const Bytes &content);
Bytes readFile(const std::string &path);

} // namespace wkb

#endif
