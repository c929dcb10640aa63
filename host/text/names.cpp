// names.cpp - column letters, cell names, and field names made unique and usable.
#include "text/names.h"

#include <algorithm>
#include <set>

namespace wksimport {

std::string columnLetters(int32_t column) {
  std::string letters;
  if (column < 0) return letters;
  // These are base 26 digits without a zero, so 1 comes off before each remainder and division.
  // Column 27 starts as c = 28: 27 % 26 gives B, then c = 1 gives A, and the reversal makes AB.
  // The 64-bit count keeps the + 1 from overflowing at the largest column.
  for (int64_t c = int64_t{column} + 1; c > 0; c = (c - 1) / 26)
    letters += static_cast<char>('A' + (c - 1) % 26);
  std::reverse(letters.begin(), letters.end());
  return letters;
}

std::string cellName(int32_t column, int32_t row) {
  if (column < 0 || row < 0)
    return "(" + std::to_string(column) + "," + std::to_string(row) + ")";
  return columnLetters(column) + std::to_string(int64_t{row} + 1);
}

std::string boundsText(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow) {
  return cellName(firstCol, firstRow) + ".." + cellName(lastCol, lastRow);
}

namespace {

// An empty string counts as blank too; a tab does not.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

} // namespace

std::vector<std::string> usableNames(const std::vector<std::string> &names,
                                     int32_t firstColumn) {
  std::vector<std::string> base;
  std::vector<bool> made; // a column's letters in place of a blank name
  for (size_t k = 0; k < names.size(); ++k) {
    std::string_view n = names[k];
    // At most one prefix character goes, so a name that is only ^ turns empty and takes its
    // column's letters.
    if (!n.empty() && (n[0] == '^' || n[0] == '"' || n[0] == '\\')) n.remove_prefix(1);
    made.push_back(blank(n));
    base.emplace_back(made.back() ? columnLetters(firstColumn + static_cast<int32_t>(k))
                                  : std::string(n));
  }
  // The worksheet's own names first, in field order, then the column
  // letters: a letter yields to a name that a cell gives. A suffixed name
  // never takes a name that stands as it is elsewhere.
  std::set<std::string> all(base.begin(), base.end()), used;
  std::vector<std::string> out(base.size());
  for (bool letters : {false, true}) {
    for (size_t k = 0; k < base.size(); ++k) {
      if (made[k] != letters) continue;
      const std::string &name = base[k];
      std::string chosen = name;
      // Names A, A, A_2 come out as A, A_3, A_2: the second A skips A_2 because a later field
      // holds it as its own name.
      for (int n = 2; used.count(chosen) || (chosen != name && all.count(chosen)); ++n)
        chosen = name + "_" + std::to_string(n);
      used.insert(chosen);
      // Stored by index, so the two passes leave the field order intact.
      out[k] = chosen;
    }
  }
  return out;
}

namespace {

bool isIndex(std::string_view s) {
  // Five digits at most, so std::stoul in findField cannot overflow.
  return !s.empty() && s.size() < 6 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::optional<size_t> findField(const std::vector<std::string> &printed,
                                const std::vector<std::string> &library,
                                std::string_view field) {
  // Names win over indexes: a field printed as 3 is found before the field at index 3.
  for (size_t k = 0; k < printed.size(); ++k)
    if (printed[k] == field) return k;
  for (size_t k = 0; k < library.size(); ++k)
    if (library[k] == field) return k;
  if (isIndex(field)) {
    size_t k = std::stoul(std::string(field));
    if (k < printed.size()) return k;
  }
  return std::nullopt;
}

std::string shownText(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](unsigned c) {
    out += "\\x";
    out += HEX[c >> 4];
    out += HEX[c & 15];
  };
  for (size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    // At the last byte next is 0, so a trailing 0xC2 is copied as it is.
    const auto next = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0u;
    if (c < 0x20 || c == 0x7F) {
      escape(c);
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      // Here the second UTF-8 byte equals the code point: C2 85 is U+0085 and becomes \x85, and
      // both bytes are consumed.
      escape(next);
      ++k;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

} // namespace wksimport
