// csv.cpp - CSV text read back into rows and fields.
#include "testkit/csv.h"

namespace csv {

Table parse(const std::string &text) {
  Table rows;
  std::vector<std::string> row;
  std::string field;
  // any notes that the current row has begun even if field is still empty, so a final "" without a
  // row end still counts as a row.
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one: "a""b" reads as a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // CRLF is taken as one row end; a lone CR ends a row too. A blank line gives a row of one
      // empty field.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

std::string at(const Table &t, long row, long col) {
  // Negative values are refused before the casts, which would turn them into huge indexes.
  if (row < 0 || col < 0 || static_cast<size_t>(row) >= t.size()) return "";
  const auto &r = t[static_cast<size_t>(row)];
  return static_cast<size_t>(col) < r.size() ? r[static_cast<size_t>(col)] : "";
}

} // namespace csv
