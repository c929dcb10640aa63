// cellstep.cpp - the cell step of every read (rewind, seek, the STRING record
// behind a formula) and the text that "%s" stores for the cell it found.
#include "worksheet/cellstep.h"

#include "platform/platform.h"

int16_t wksFindCell(WKSFILE *wks, int16_t column, int16_t row, bool readsValue) {
  int16_t seek = wksSeekCell(wks, column, row);
  if (seek == WKS_FOUND && readsValue && wksNextType(wks) == WKS_STRING && WKSNEXTR(wks) > 0)
    return wks->error;
  return seek;
}

int16_t wksCellAt(WKSFILE *wks, int16_t column, int16_t row) {
  wks->error = 0;
  if (!wksRewind(wks, column, row)) return WKS_NO_REWIND;
  return wksFindCell(wks, column, row, true);
}

size_t wksCellText(const WKSFILE *wks, char *text, bool *high) {
  *high = false;
  switch (wks->recType) {
  case WKS_INTEGER: { // as wksFormatReal gives a whole number: its digits and the point
    int n = decimalText(text, wksI16(wks, 5), 1);
    text[n] = '.';
    text[n + 1] = 0;
    return static_cast<size_t>(n + 1);
  }
  case WKS_NUMBER: return static_cast<size_t>(wksFormatReal(wksReal(wks, 5), 16, text));
  case WKS_LABEL:
  case WKS_STRING: return wksCopyText(wks, text, high); // at most 240 characters
  case WKS_FORMULA:
    if (wksIsDateFormula(wks)) return static_cast<size_t>(wksDateFormulaText(wks, text));
    return static_cast<size_t>(wksFormatReal(wksFormulaResult(wks), 16, text));
  default: *text = 0; return 0; // not a cell: the empty text
  }
}
