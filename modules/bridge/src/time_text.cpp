/*
 * Reads the system clock as Unix milliseconds and turns such a count into UTC text. Formatting
 * floors the count to seconds and then to days, so times before 1970 still get a positive time of
 * day, and passes the day number on for the calendar date.
 */
#include "corvalen/bridge/time_text.hpp"

#include <chrono>
#include <cstdio>

namespace corvalen::bridge {
namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's method).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Moves day zero to 0000-03-01, so the leap day ends the counted year.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year.
  if (m <= 2) ++y;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // For -1 ms, -1 / 1000 is 0; the step down gives second -1 and millis 999.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::string format_unix_ms(std::int64_t ms) {
  const std::int64_t secs = floor_div(ms, 1000);
  const auto millis = static_cast<unsigned>(ms - secs * 1000);
  const std::int64_t days = floor_div(secs, 86400);
  const auto sod = static_cast<unsigned>(secs - days * 86400);
  std::int64_t year;
  unsigned month, day;
  civil_from_days(days, year, month, day);
  if (year < 0 || year > 9999) return "";
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u", static_cast<int>(year),
                        month, day, sod / 3600, sod / 60 % 60, sod % 60);
  std::string out(buf, static_cast<std::size_t>(n));
  if (millis != 0) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%03u", millis);
    // Nonzero millis guarantee a nonzero digit, so trimming stops before the dot: 120 gives ".12".
    std::string f(frac);
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  out += 'Z';
  return out;
}

}  // namespace corvalen::bridge
