// values.h - a cell's number written exactly, and a date or time number in
// ISO 8601.
#ifndef WKSIMPORT_VALUES_H
#define WKSIMPORT_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace wksimport {

// The shortest text that reads back as the same double (std::to_chars).
std::string exactNumber(double value);

// True for the library's rendering of a date or time number (01/03/1994,
// 9:00, both): its number texts never hold a slash or a colon.
bool isDateRendering(std::string_view text);

// A date or time number as ISO 8601, with the parts the library renders:
// the date when the day count is not 0, the time of day (minutes
// truncated, as the library takes them) when it is not 0: 1994-01-03,
// 1994-01-03T09:00, 09:00. value is what GETIMPORTREAL gave.
std::string isoDateTime(double value);

// The text of a typed year as the host received it, with four digits where
// it is a full year (three digits or more: 994 gives 0994); a two-digit year
// from text stays as it is (93).
std::string yearText(int16_t year);

} // namespace wksimport

#endif
