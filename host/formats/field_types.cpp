// field_types.cpp - the table of the host field type codes.
#include "formats/field_types.h"

#include <array>
#include <charconv>

namespace wksimport {
namespace {

constexpr unsigned YMD = PART_YEAR | PART_MONTH | PART_DAY;

constexpr std::array<FieldType, 23> TYPES{{
    {FT_DATE_MDY, "date-mdy", Reader::Date, YMD, false, "date; text read as month, day, year"},
    {FT_DATE_DMY, "date-dmy", Reader::Date, YMD, false, "date; text read as day, month, year"},
    {FT_DATE_YMD, "date-ymd", Reader::Date, YMD, false, "date; text read as year, month, day"},
    {FT_YEAR, "year", Reader::Integer, 0, true, "year"},
    {FT_MONTH, "month", Reader::Integer, 0, true, "month"},
    {FT_DAY, "day", Reader::Integer, 0, true, "day of the month"},
    {FT_TIME, "time", Reader::Integer, 0, false, "time of day, in minutes since midnight"},
    {FT_HOUR, "hour", Reader::Integer, 0, true, "hour"},
    {FT_MINUTE, "minute", Reader::Integer, 0, true, "minute"},
    {FT_TIME2, "time2", Reader::Integer, 0, false, "as time"},
    {FT_HOUR2, "hour2", Reader::Integer, 0, true, "as hour"},
    {FT_MINUTE2, "minute2", Reader::Integer, 0, true, "as minute"},
    {FT_DATETIME, "datetime", Reader::Date, YMD | PART_MINUTES, false,
     "date and time of day; text read as month, day, year, hour, minute"},
    {FT_DAY_MONTH, "day-month", Reader::Date, PART_MONTH | PART_DAY, false,
     "month and day; text read as day, month"},
    {FT_MONTH_DAY, "month-day", Reader::Date, PART_MONTH | PART_DAY, false,
     "month and day; text read as month, day"},
    {FT_MONTH_YEAR, "month-year", Reader::Date, PART_YEAR | PART_MONTH, false,
     "month and year; text read as month, year"},
    {FT_WEEKDAYS, "weekdays", Reader::Integer, 0, false,
     "\"weekday\" or \"weekend\" give 5, \"all\" or * give 0"},
    {FT_ORDINAL, "ordinal", Reader::Integer, 0, false, "\"last\" gives 5, \"all\" or * give 0"},
    {FT_LETTER, "letter", Reader::Integer, 0, false, "a letter A..Z gives 0..25, others 26"},
    {20, "", Reader::Integer, 0, false, "no conversion of text; numbers as integers"},
    {21, "", Reader::Integer, 0, false, "no conversion of text; numbers as integers"},
    {FT_YESNO, "yesno", Reader::Integer, 0, false, "Y or y gives 1, anything else 0"},
    {FT_DATE_SERIAL, "date-serial", Reader::Date, YMD, false, "date, from date numbers only"},
}};
static_assert(TYPES.front().code == 1 && TYPES.back().code == 23);

} // namespace

std::span<const FieldType> fieldTypes() { return TYPES; }

const FieldType &fieldType(int16_t code) { return TYPES[static_cast<size_t>(code - 1)]; }

std::optional<int16_t> parseFieldType(std::string_view text) {
  for (const FieldType &t : TYPES)
    if (!t.name.empty() && t.name == text) return t.code;
  int code = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  if (ec == std::errc{} && end == text.data() + text.size() && code >= 1 && code <= 23)
    return static_cast<int16_t>(code);
  return std::nullopt;
}

} // namespace wksimport
