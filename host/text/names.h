// names.h - field names a user can use: column letters, and the names of
// the library's field list made usable as CSV headers and JSON keys.
#ifndef WKSIMPORT_NAMES_H
#define WKSIMPORT_NAMES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wksimport {

// The letters of a worksheet column: 0 is A, 25 Z, 26 AA, 255 IV (and on,
// AAA ..., for columns beyond IV). Empty for a negative column.
std::string columnLetters(int32_t column);
// A cell as the worksheet shows it, "B3"; "(c,r)" with the file's zero-based
// numbers where the column or row is negative.
std::string cellName(int32_t column, int32_t row);
// Bounds as --range takes them: "A1..H20".
std::string boundsText(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow);

// The names as printed: the prefix of a centred, right-aligned or repeating
// label (^, " or \) dropped; a blank name becomes the letters of its worksheet
// column (firstColumn + index); a name that came before gets _2, _3, ... (the
// first number that gives a name not yet used), and a column's letters yield
// to the same name from a cell. Every name is then unique.
std::vector<std::string> usableNames(const std::vector<std::string> &names,
                                     int32_t firstColumn);

// Text for the terminal: every control character (C0, DEL and, in UTF-8,
// C1) written as \xHH, so that a text from a file cannot move the cursor,
// retitle or clear the user's terminal. Other bytes stay as they are.
std::string shownText(std::string_view text);

// A field named as --type names it: a printed name, a name of the library's
// field list, or an index from 0. printed and library are in field order.
std::optional<size_t> findField(const std::vector<std::string> &printed,
                                const std::vector<std::string> &library,
                                std::string_view field);

} // namespace wksimport

#endif
