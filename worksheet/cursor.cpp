// cursor.cpp - the cell cursor: walks the cell records in file order, checks
// that they come in row-major order, and reaches an earlier cell only by
// reading the file again from its start.
#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

int16_t cellCol(const WKSFILE *wks) { return wksI16(wks, 1); }
int16_t cellRow(const WKSFILE *wks) { return wksI16(wks, 3); }

// (c1, r1) lies before (c2, r2) in row-major order.
bool before(int16_t c1, int16_t r1, int16_t c2, int16_t r2) {
  return r1 < r2 || (r1 == r2 && c1 < c2);
}

// A position as one number in the same order: the signed row above the
// signed column, the column shifted to 0..65535 so that it never borrows
// from the row. Rows -32768..32767 times 65536 plus 0..65535 fit in 32 bits.
int32_t cellKey(int16_t column, int16_t row) {
  return static_cast<int32_t>(row) * 65536 + (static_cast<int32_t>(column) + 32768);
}

} // namespace

int16_t WKSNEXTC(WKSFILE *wks) {
  if (wks->recType == WKS_EOF) {
    wks->error = 0;
    return -1;
  }
  do {
    if (WKSNEXTR(wks) == -1) return -1;
    if (wks->error > 0) return wks->error;
  } while (!wksIsCell(wks->recType));
  // A cell at the same place as the last one passed is allowed: a STRING
  // record follows its FORMULA that way.
  if (before(cellCol(wks), cellRow(wks), wks->lastCol, wks->lastRow))
    return wksRaise(wks, WKS_ERR_UNSORTED);
  wks->error = 0;
  return 0;
}

namespace {

// The rewind itself, out of line: a forward read never takes it, and the
// test before it is then small enough to be inlined into the reader.
[[gnu::noinline]] bool rewindToFirstCell(WKSFILE *wks) {
  if (win::_llseek(wks->hFile, 0, win::SEEK_FROM_START) < 0) {
    wksRaise(wks, WKS_ERR_SCANSEEK);
    return false;
  }
  wks->lastRow = 0;
  wks->lastCol = 0;
  wks->ahead = 0;
  (void)WKSNEXTR(wks); // the BOF record again
  return WKSNEXTC(wks) == 0;
}

} // namespace

bool wksRewind(WKSFILE *wks, int16_t column, int16_t row) {
  // The cell the cursor stands on has not been passed: it needs no rewind.
  if (before(wks->lastCol, wks->lastRow, column, row)) return true;
  return rewindToFirstCell(wks);
}

int16_t wksSeekCell(WKSFILE *wks, int16_t column, int16_t row) {
  const int32_t wanted = cellKey(column, row);
  for (;;) {
    if (wks->recType == WKS_EOF) return WKS_END;
    // The BOF record (and any other record that a broken read left current)
    // is passed over like a cell before the position.
    if (wksIsCell(wks->recType)) {
      int32_t here = cellKey(cellCol(wks), cellRow(wks));
      if (here >= wanted) return here == wanted ? WKS_FOUND : WKS_MISSING;
    }
    int16_t r = WKSNEXTC(wks);
    if (r != 0 && r != -1 && r != WKS_ERR_UNSORTED) return r;
  }
}
