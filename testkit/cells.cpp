// cells.cpp - one-record fixtures: a row of cells below the field names, held open as record 1.
#include "testkit/cells.h"

#include "qznv-wks.h"

namespace cells {

namespace {
// The whole code of the plain fixture formulas is this one byte, so their number stands only in
// the cached result.
const wkb::Bytes END_OF_FORMULA{3};
}

Cell label(const std::string &t, uint8_t f) { return {Cell::Label, t, 0.0, f}; }
// A double holds every int16_t exactly, so the cast back in put() loses nothing.
Cell integer(int16_t v, uint8_t f) { return {Cell::Integer, "", double(v), f}; }
Cell number(double v, uint8_t f) { return {Cell::Number, "", v, f}; }
Cell formula(double cached, uint8_t f) { return {Cell::Formula, "", cached, f}; }
// The 99.0 is the cached number beside the text. A reader that takes it instead of the string
// record shows 99, and the test notices.
Cell formulaText(const std::string &t, uint8_t f) { return {Cell::FormulaText, t, 99.0, f}; }
Cell dateFormula(uint8_t f) { return {Cell::DateFormula, "", 0.0, f}; }
Cell absent() { return {Cell::None, "", 0.0, wkb::FMT_GENERAL}; }

void put(wkb::Sheet &s, int16_t col, int16_t row, const Cell &c) {
  switch (c.kind) {
  case Cell::Label: s.label(col, row, c.text, c.format); break;
  case Cell::Integer: s.integer(col, row, static_cast<int16_t>(c.value), c.format); break;
  case Cell::Number: s.number(col, row, c.value, c.format); break;
  case Cell::Formula: s.formula(col, row, c.value, END_OF_FORMULA, c.format); break;
  case Cell::FormulaText:
    // The string record carries no link to its formula except its place right after it, so nothing
    // may be written between the two. It keeps the default format whatever c.format says.
    s.formula(col, row, c.value, END_OF_FORMULA, c.format);
    s.string(col, row, c.text);
    break;
  case Cell::DateFormula: s.dateFormula(col, row, 94, 12, 25, 0.0, c.format); break;
  case Cell::None: break;
  }
}

wkb::Sheet recordSheet(const std::vector<Cell> &cells) {
  wkb::Sheet s;
  // The range ends at the last cell's column and at row 1: three cells give (0,0) to (2,1), which
  // leaves the cell in row 2 outside. At least one cell is needed, or the last column would be -1.
  s.bof().range("Database", 0, 0, static_cast<int16_t>(cells.size() - 1), 1);
  for (size_t k = 0; k < cells.size(); ++k)
    s.label(static_cast<int16_t>(k), 0, "'F" + std::to_string(k));
  for (size_t k = 0; k < cells.size(); ++k) put(s, static_cast<int16_t>(k), 1, cells[k]);
  s.label(0, 2, "'after");
  return s.eof();
}

wkb::Bytes recordWithSecondCellCutShort(const std::string &first, const std::string &second) {
  wkb::Sheet s;
  s.bof().range("Database", 0, 0, 1, 1).label(0, 0, "'F0").label(1, 0, "'F1");
  wkb::Bytes bytes = s.label(0, 1, first).label(1, 1, second).bytes;
  // No EOF record has been added, so the bytes cut off belong to the second label, whose length
  // field still counts them.
  bytes.resize(bytes.size() - 2);
  return bytes;
}

OpenRecord::OpenRecord(const std::vector<Cell> &cells) : file_(recordSheet(cells).bytes) {
  count = IMPORTOPEN(file_.path(), 0, 0);
  selected = SETIMPORTRECORD(1);
}

// This body runs before file_ is destroyed, so the import is closed before its file is removed.
OpenRecord::~OpenRecord() { IMPORTCLOSE(); }

} // namespace cells
