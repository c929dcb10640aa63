// bench_sheet.h - the worksheet that the benchmark and the comparison script
// read: a "Database" range of field names and records by 20 fields of every
// kind of cell the reader decodes, and for each field the host field type
// that fits it.
#ifndef QZNV_BENCH_SHEET_H
#define QZNV_BENCH_SHEET_H

#include <cstdint>

#include "testkit/builder.h"

namespace bench {

constexpr int FIELDS = 20;
constexpr int FULL_RECORDS = 8192; // the library benchmark's largest sheet
// The worksheet of whole runs: its header row and 8191 records fill the
// 8192 rows of a WK1 file, which wksimport takes no range beyond.
constexpr int SHEET_RECORDS = 8191;

// How a field is read when every field goes through a typed export.
struct FieldRead {
  bool date;    // GETIMPORTDATE; otherwise GETIMPORTINT
  int16_t type; // the host field type code
};

// The fitting typed read of each field, in field order.
const FieldRead &fieldRead(int field);

// The directive string for one row of the sheet: a directive per column,
// each fitting the cells of that column (%s, %d or %lf).
const char *rowDirectives();
// What each directive of rowDirectives() stores: 's', 'd' or 'f'.
char rowDirectiveKind(int field);

// BOF, the "Database" range (row 0 the field names, rows 1..records the
// records, columns 0..FIELDS-1), the cells in row-major order, EOF.
wkb::Bytes benchSheet(int records);

} // namespace bench

#endif
