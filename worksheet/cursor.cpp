// cursor.cpp - the cell cursor: walks the cell records in file order, checks
// that they come in row-major order, and reaches an earlier cell only by
// reading the file again from its start.
#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

int16_t cellCol(const WKSFILE *wks) { return wksI16(wks, 1); }
int16_t cellRow(const WKSFILE *wks) { return wksI16(wks, 3); }
int32_t cellKey(const WKSFILE *wks) { return wksCellKey(cellCol(wks), cellRow(wks)); }
int32_t lastKey(const WKSFILE *wks) { return wksCellKey(wks->lastCol, wks->lastRow); }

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
  if (cellKey(wks) < lastKey(wks)) return wksRaise(wks, WKS_ERR_UNSORTED);
  wks->error = 0;
  return 0;
}

namespace {

// The rewind itself, out of line: a forward read never takes it, and the
// test before it is then small enough to be inlined into the reader.
__attribute__((noinline)) bool rewindToFirstCell(WKSFILE *wks) {
  if (!wksRestart(wks)) {
    wksRaise(wks, WKS_ERR_SCANSEEK);
    return false;
  }
  (void)WKSNEXTR(wks); // the BOF record again
  return WKSNEXTC(wks) == 0;
}

} // namespace

bool wksRewind(WKSFILE *wks, int16_t column, int16_t row) {
  // The cell the cursor stands on has not been passed: it needs no rewind.
  if (lastKey(wks) < wksCellKey(column, row)) return true;
  return rewindToFirstCell(wks);
}

int16_t wksSeekCell(WKSFILE *wks, int16_t column, int16_t row) {
  const int32_t wanted = wksCellKey(column, row);
  for (;;) {
    if (wks->recType == WKS_EOF) return WKS_END;
    // The BOF record, and a broken record (no cell, whatever its type), is
    // passed over like a cell before the position.
    if (wksIsCell(wks->recType) && wksIsWhole(wks)) {
      int32_t here = cellKey(wks);
      if (here >= wanted) return here == wanted ? WKS_FOUND : WKS_MISSING;
    }
    int16_t r = WKSNEXTC(wks);
    if (r != 0 && r != -1 && r != WKS_ERR_UNSORTED) return r;
  }
}
