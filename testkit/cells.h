// cells.h - one-record fixtures for the field readers: a table of cells of
// every kind, written as the "Database" range's record 1 below a row of
// field names, and an import of it held open with that record selected.
#ifndef QZNV_TESTKIT_CELLS_H
#define QZNV_TESTKIT_CELLS_H

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/builder.h"

namespace cells {

// One cell of a fixture.
struct Cell {
  enum Kind { Label, Integer, Number, Formula, FormulaText, DateFormula, None } kind;
  std::string text; // Label, FormulaText: the text
  double value;     // Integer, Number, Formula: the value
  uint8_t format;
};

Cell label(const std::string &t, uint8_t f = wkb::FMT_GENERAL);
Cell integer(int16_t v, uint8_t f = wkb::FMT_GENERAL);
Cell number(double v, uint8_t f = wkb::FMT_GENERAL);
// A formula with a numeric result (its cached value).
Cell formula(double cached, uint8_t f = wkb::FMT_GENERAL);
// A formula with a text result: its STRING record follows it.
Cell formulaText(const std::string &t, uint8_t f = wkb::FMT_GENERAL);
// DATE(94, 12, 25): its text is 19941225.
Cell dateFormula(uint8_t f = wkb::FMT_GENERAL);
Cell absent();

// Writes the cell's records at (col, row); an absent cell writes nothing.
void put(wkb::Sheet &s, int16_t col, int16_t row, const Cell &c);

// Field names in row 0, the cells of record 1 in row 1, and one more cell in
// row 2 so that an absent cell of record 1 is not at the end of the file.
wkb::Sheet recordSheet(const std::vector<Cell> &cells);

// Field names F0 and F1, and record 1 of two labels whose second is cut
// two bytes short: the file ends inside it, and reading it fails with 27.
wkb::Bytes recordWithSecondCellCutShort(const std::string &first, const std::string &second);

// An open import of recordSheet(cells) with record 1 selected; closed when
// it goes out of scope.
class OpenRecord {
public:
  explicit OpenRecord(const std::vector<Cell> &cells);
  ~OpenRecord();
  OpenRecord(const OpenRecord &) = delete;
  OpenRecord &operator=(const OpenRecord &) = delete;
  int16_t count;    // what IMPORTOPEN returned
  int16_t selected; // what SETIMPORTRECORD(1) returned

private:
  wkb::TempFile file_;
};

} // namespace cells

#endif
