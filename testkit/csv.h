// csv.h - CSV text read back into rows, for the tests that compare
// wksimport's output with other readers' cell by cell.
#ifndef QZNV_TESTKIT_CSV_H
#define QZNV_TESTKIT_CSV_H

#include <string>
#include <vector>

namespace csv {

using Table = std::vector<std::vector<std::string>>;

// RFC 4180 text, with CRLF or LF row ends.
Table parse(const std::string &text);

// The field at row, col (from 0); empty outside the table.
std::string at(const Table &t, long row, long col);

} // namespace csv

#endif
