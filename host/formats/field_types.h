// field_types.h - the host field type codes by their readable names, and
// which export reads each one and which parts of the date it fills.
#ifndef WKSIMPORT_FIELD_TYPES_H
#define WKSIMPORT_FIELD_TYPES_H

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "qznv-wks.h"

namespace wksimport {


enum class Reader { Date, Integer };

// The parts of a HOSTDATE that a date type writes.
enum DatePart : unsigned {
  PART_YEAR = 1,
  PART_MONTH = 2,
  PART_DAY = 4,
  PART_MINUTES = 8,
};

struct FieldType {
  int16_t code;
  std::string_view name;  // empty for the codes without a name (20, 21)
  Reader reader;
  unsigned parts;         // DatePart bits, for the date types
  bool mayBeUnspecified;  // an integer type whose text rule can give UNSPECIFIED
  std::string_view help;
};

// All codes 1..23, in order of their codes.
std::span<const FieldType> fieldTypes();
const FieldType &fieldType(int16_t code);  // code must be 1..23
// A readable name or a code 1..23.
std::optional<int16_t> parseFieldType(std::string_view text);

} // namespace wksimport

#endif
