// cellstep.h - the cell step that every read of the formatted cell reader
// takes, and the text that "%s" stores for the cell found: private to the
// worksheet reader (wscanf.cpp and cellstep.cpp). Everything outside the
// folder reads cells through WSCANF or wksScanOne.
#ifndef QZNV_WKS_CELLSTEP_H
#define QZNV_WKS_CELLSTEP_H

#include <cstddef>
#include <cstdint>

#include "worksheet/wks.h"

// Seeks the cell at (column, row) from where the cursor stands; a cell found
// takes in the STRING record behind it (a formula's string result, which
// becomes the current record) when readsValue. A STRING record that cannot
// be read whole fails the read like the seek. WKS_FOUND, WKS_MISSING,
// WKS_END, or the positive code of a read error.
[[nodiscard]] int16_t wksFindCell(WKSFILE *wks, int16_t column, int16_t row, bool readsValue);

// The one cell step of a read with one directive that stores a value: sets
// error to 0, rewinds when (column, row) lies at or before the last cell
// passed, then wksFindCell. WKS_FOUND, WKS_MISSING, WKS_END, WKS_NO_REWIND,
// or the positive code of a read error.
[[nodiscard]] int16_t wksCellAt(WKSFILE *wks, int16_t column, int16_t row);

// The text that "%s" stores for the current record, which the step found:
// a label's or string's text, a number formatted at width 16, a date
// formula's eight digits; the empty text for a record that is no cell.
// text needs WKS_TEXT bytes; the bytes behind the NUL are left as they were.
// Returns the length; *high tells whether a byte of the text is from 0x80
// (only copied texts can hold one).
size_t wksCellText(const WKSFILE *wks, char *text, bool *high);

#endif // QZNV_WKS_CELLSTEP_H
