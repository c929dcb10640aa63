// scanroads.h - the differential check of the door by which the exports read
// a cell: wksScanOne with a directive it knows without the parse ("%s",
// "%i", ...) must leave exactly what WSCANF leaves for the same
// directive. Plain C++ over the library's test build, shared by the tests
// and the fuzz drivers.
#ifndef QZNV_TESTKIT_SCANROADS_H
#define QZNV_TESTKIT_SCANROADS_H

#include <cstddef>
#include <cstdint>

#include "worksheet/wks.h"

namespace scanroads {

// The directives by which the exports read: "%s" of every field read (the
// text, and the record it leaves current), "%i" of GETIMPORTINT's second.
constexpr const char *EXPORT_DIRECTIVES[] = {"%s", "%i"};

// The size of each road's destination: the import's cellText.
constexpr size_t DEST = 500;

// What the two roads left, when they differ: a line for a failure message.
struct Difference {
  char what[200];
};

// Reads (column, row) under directive through wksScanOne on door and through
// WSCANF on scan, two handles on the same worksheet that have received the
// same requests so far, each into a destination of DEST bytes prefilled with
// one pattern. Compares the result, every byte of the destination, the
// current record and the header behind it, the look-ahead, the last cell
// passed, the error, the file position and the message boxes each read
// showed. The boxes are taken while the reads run and handed on to sink
// (null: dropped), which is the message sink again afterwards. True when
// the roads agree; else *difference says how they differ.
bool agree(WKSFILE *door, WKSFILE *scan, int16_t column, int16_t row, const char *directive,
           void (*sink)(const char *caption, const char *text), Difference *difference);

} // namespace scanroads

#endif // QZNV_TESTKIT_SCANROADS_H
