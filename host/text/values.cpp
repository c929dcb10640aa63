// values.cpp - numbers written exactly, date and time numbers in ISO 8601,
// typed years with their digits.
#include "text/values.h"

#include <charconv>
#include <cmath>

namespace wksimport {

std::string exactNumber(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc{} ? std::string(text, end) : std::string();
}

bool isDateRendering(std::string_view text) {
  return text.find_first_of("/:") != std::string_view::npos;
}

namespace {

void appendPadded(std::string &out, int64_t v, int width) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (v < 0) out += '-';
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

// Year, month and day of a count of days since 1970-01-01 (the proleptic
// Gregorian calendar), after H. Hinnant's civil_from_days.
void civilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

constexpr int64_t DAYS_1899_12_30_TO_1970 = 25569;
constexpr double ONE_SIXTIETH = 1.0 / 60.0;

} // namespace

std::string isoDateTime(double value) {
  std::string out;
  if (!std::isfinite(value) || std::fabs(value) > 1e15) return out;
  // The day count as the library takes it: truncated toward zero.
  auto serial = static_cast<int64_t>(std::trunc(value));
  if (serial != 0) {
    int64_t y;
    unsigned m, d;
    civilFromDays(serial - DAYS_1899_12_30_TO_1970, &y, &m, &d);
    if (y > 9999) out += '+';
    appendPadded(out, y, 4);
    out += '-';
    appendPadded(out, m, 2);
    out += '-';
    appendPadded(out, d, 2);
  }
  // The time of day as the library computes it (see TIMEOFDAY).
  double minutes = (value - std::floor(value)) * 1440.0;
  if (minutes == 0.0) return out;
  double hour = std::floor(minutes * ONE_SIXTIETH);
  double minute = std::trunc(minutes + (-60.0 * hour));
  if (!out.empty()) out += 'T';
  appendPadded(out, static_cast<int64_t>(hour), 2);
  out += ':';
  appendPadded(out, static_cast<int64_t>(minute), 2);
  return out;
}

std::string yearText(int16_t year) {
  std::string out;
  if (year >= 100) appendPadded(out, year, 4);
  else out = std::to_string(year);
  return out;
}

} // namespace wksimport
