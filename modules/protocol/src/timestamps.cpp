/*
 * Reads the system clock and converts timestamp text, which is either an integer count of
 * milliseconds since 1970 or an RFC 3339 date-time. Parsing fills a DateTime with the fields as
 * written; instant_nanos turns those into a point in time, and format_clock turns them back into
 * text. Counts take the opposite way, through utc_fields. Unreadable text raises no error:
 * timestamp_millis answers 0 and normalize_timestamp hands the text back unchanged.
 */
#include "corvalen/protocol/timestamps.hpp"

#include <time.h>

#include <optional>

namespace corvalen::protocol {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

// An RFC 3339 date-time as written: its own fields and offset.
struct DateTime {
  std::int64_t year, month, day, hour, minute, second;
  std::int64_t nanos = 0;
  std::int64_t offset_minutes = 0;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Years are counted from March, which puts the leap day last. 1970-01-01 becomes year 1969, day
  // 306 of that year; era 4 and day 135080 of the era give 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, working within one 400-year era of 146097 days. For z = 0 the
// era is 4, the year of the era 369, the day of the year 306 and the March-based month 10, which
// gives 1970-01-01.
void civil_from_days(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
  z += 719468;
  // Division truncates toward zero, so negative day counts are shifted first to round down.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2);
}

bool is_leap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be within 1 to 12, since it indexes the table.
std::int64_t days_in_month(std::int64_t y, std::int64_t m) {
  static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Reads exactly `width` digits at `i`.
bool digits(std::string_view s, std::size_t& i, std::size_t width, std::int64_t& out) {
  // On failure `i` stays where it was, but `out` may hold a partial number.
  if (i + width > s.size()) return false;
  out = 0;
  for (std::size_t k = 0; k < width; ++k) {
    if (!is_digit(s[i + k])) return false;
    out = out * 10 + (s[i + k] - '0');
  }
  i += width;
  return true;
}

bool expect(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

// RFC 3339 section 5.6: full-date "T" full-time, the fraction of any length
// (digits beyond nanoseconds are dropped), "Z" or a numeric offset.
std::optional<DateTime> parse_rfc3339(std::string_view s) {
  DateTime t{};
  std::size_t i = 0;
  if (!digits(s, i, 4, t.year) || !expect(s, i, '-') || !digits(s, i, 2, t.month) ||
      !expect(s, i, '-') || !digits(s, i, 2, t.day))
    return std::nullopt;
  // The month is tested before days_in_month is called, which relies on it.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month))
    return std::nullopt;
  if (i >= s.size() || (s[i] != 'T' && s[i] != 't')) return std::nullopt;
  ++i;
  if (!digits(s, i, 2, t.hour) || !expect(s, i, ':') || !digits(s, i, 2, t.minute) ||
      !expect(s, i, ':') || !digits(s, i, 2, t.second))
    return std::nullopt;
  if (t.hour > 23 || t.minute > 59 || t.second > 60) return std::nullopt;  // 60: leap second
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t start = i;
    std::int64_t scale = kNanosPerSecond / 10;
    // The scale reaches 0 after nine digits, so further digits add nothing. ".25" gives
    // 200,000,000 + 50,000,000 nanoseconds.
    for (; i < s.size() && is_digit(s[i]); ++i, scale /= 10) t.nanos += (s[i] - '0') * scale;
    // A point must be followed by at least one digit.
    if (i == start) return std::nullopt;
  }
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    const bool negative = s[i++] == '-';
    std::int64_t h, m;
    if (!digits(s, i, 2, h) || !expect(s, i, ':') || !digits(s, i, 2, m) || h > 23 || m > 59)
      return std::nullopt;
    t.offset_minutes = (negative ? -1 : 1) * (h * 60 + m);
  } else {
    return std::nullopt;
  }
  // Anything left after the offset makes the whole text invalid.
  if (i != s.size()) return std::nullopt;
  return t;
}

// An optional sign and one or more ASCII digits, within the signed 128-bit range.
std::optional<Int128> parse_integer(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  // Accumulate on the negative side, which holds one value more.
  constexpr Int128 kMin = -(Int128{1} << 126) * 2;
  Int128 value = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return std::nullopt;
    const int d = s[i] - '0';
    // Tests before multiplying, so the product cannot overflow. The division rounds toward zero:
    // with a minimum of -128, the value -12 may still take an 8, as (-128 + 8) / 10 is -12, but
    // not a 9, where the bound is -11.
    if (value < (kMin + d) / 10) return std::nullopt;
    value = value * 10 - d;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so negating it would overflow.
    if (value == kMin) return std::nullopt;
    value = -value;
  }
  return value;
}

// Expects a value that is not negative; one wider than `width` is written in full.
void append_padded(std::string& out, std::int64_t value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// The clock form of local fields; nothing when the year needs more than four digits.
std::optional<std::string> format_clock(const DateTime& t) {
  if (t.year < 0 || t.year > 9999) return std::nullopt;
  std::string out;
  out.reserve(36);
  append_padded(out, t.year, 4);
  out += '-';
  append_padded(out, t.month, 2);
  out += '-';
  append_padded(out, t.day, 2);
  out += 'T';
  append_padded(out, t.hour, 2);
  out += ':';
  append_padded(out, t.minute, 2);
  out += ':';
  append_padded(out, t.second, 2);
  if (t.nanos != 0) {
    out += '.';
    std::string fraction;
    append_padded(fraction, t.nanos, 9);
    // Trailing zeros go, so 250000000 is written as ".25". The fraction is not zero here, so a
    // digit remains.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }
  // A zero offset is written as "Z", also when the text had "+00:00" or "-00:00".
  if (t.offset_minutes == 0) {
    out += 'Z';
  } else {
    const std::int64_t m = t.offset_minutes < 0 ? -t.offset_minutes : t.offset_minutes;
    out += t.offset_minutes < 0 ? '-' : '+';
    append_padded(out, m / 60, 2);
    out += ':';
    append_padded(out, m % 60, 2);
  }
  return out;
}

DateTime utc_fields(std::int64_t seconds, std::int64_t nanos) {
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  // Rounds down for times before 1970: -1 second becomes day -1 and second 86399, which is
  // 1969-12-31T23:59:59.
  if (rest < 0) rest += 86400, --days;
  DateTime t{};
  civil_from_days(days, t.year, t.month, t.day);
  t.hour = rest / 3600;
  t.minute = rest / 60 % 60;
  t.second = rest % 60;
  t.nanos = nanos;
  return t;
}

// Subtracting the offset gives UTC, so 12:00+02:00 counts as 10:00Z. The product needs 128 bits:
// four-digit years reach about 2.5 * 10^20 nanoseconds, beyond the 64-bit range. A second of 60
// lands on the start of the next minute.
Int128 instant_nanos(const DateTime& t) {
  const std::int64_t seconds = days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 +
                               t.minute * 60 + t.second - t.offset_minutes * 60;
  return static_cast<Int128>(seconds) * kNanosPerSecond + t.nanos;
}

// Milliseconds of 0000-01-01T00:00:00Z and of 9999-12-31T23:59:59.999Z.
const Int128 kFirstMillis = static_cast<Int128>(days_from_civil(0, 1, 1)) * 86'400'000;
const Int128 kLastMillis = static_cast<Int128>(days_from_civil(10000, 1, 1)) * 86'400'000 - 1;

// The clock's own form, "2026-01-02T03:04:05.25Z" at or after 1970, read
// without the general parser: a list of 100 000 messages reads as many stamps.
// Anything else (offsets, lower case, leap seconds, earlier years, where toward
// zero is not down) is left to it.
std::optional<Int128> clock_form_millis(std::string_view s) {
  // The length test comes first because the fixed positions after it are read without further
  // checks.
  if (s.size() < 20 || s.back() != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
      s[13] != ':' || s[16] != ':')
    return std::nullopt;
  std::int64_t year, month, day, hour, minute, second;
  std::size_t i = 0;
  auto field = [&](std::size_t at, std::size_t width, std::int64_t& out) {
    i = at;
    return digits(s, i, width, out);
  };
  if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
      !field(14, 2, minute) || !field(17, 2, second))
    return std::nullopt;
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) ||
      hour > 23 || minute > 59 || second > 59)
    return std::nullopt;
  std::int64_t millis = 0;
  if (s.size() > 20) {
    // Position 19 must begin a fraction here, and a length of 21 would leave no digit between "."
    // and "Z".
    if (s[19] != '.' || s.size() == 21) return std::nullopt;
    std::int64_t scale = 100;
    // Digits after the third add nothing, so ".25" gives 250 and ".1239" gives 123.
    for (std::size_t k = 20; k + 1 < s.size(); ++k, scale /= 10) {
      if (!is_digit(s[k])) return std::nullopt;
      millis += (s[k] - '0') * scale;
    }
  }
  const std::int64_t seconds =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<Int128>(seconds) * 1000 + millis;
}

}  // namespace

std::string now_rfc3339() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Stamps keep 100-nanosecond steps, as the clock the records were designed for.
  const DateTime t = utc_fields(ts.tv_sec, ts.tv_nsec / 100 * 100);
  // Gives an empty string if the clock's year does not fit four digits.
  return format_clock(t).value_or(std::string());
}

std::int64_t unix_seconds_now() {
  // time() returns -1 on failure, which becomes 0 like any time before 1970.
  const std::int64_t now = time(nullptr);
  return now < 0 ? 0 : now;
}

// A text of digits alone is a millisecond count, so "2026" means 2026 ms after 1970 and not the
// year. The result 0 can mean either 1970 itself or unreadable text.
Int128 timestamp_millis(std::string_view text) {
  if (auto clock = clock_form_millis(text)) return *clock;
  if (auto n = parse_integer(text)) return *n;
  if (auto t = parse_rfc3339(text)) return instant_nanos(*t) / 1'000'000;  // toward zero
  return 0;
}

// Millisecond counts become UTC clock text, while a date-time keeps its own offset and only has
// its spelling evened out: "2026-01-02t03:04:05.250+00:00" becomes "2026-01-02T03:04:05.25Z".
std::string normalize_timestamp(std::string_view text) {
  if (auto n = parse_integer(text)) {
    // This range keeps the year within four digits and lets the seconds fit the 64-bit cast below.
    if (*n < kFirstMillis || *n > kLastMillis) return std::string(text);
    Int128 seconds = *n / 1000, millis = *n % 1000;
    // Keeps the fraction positive: -1 ms becomes second -1 plus 999 ms, written as
    // "1969-12-31T23:59:59.999Z".
    if (millis < 0) millis += 1000, --seconds;
    const DateTime t = utc_fields(static_cast<std::int64_t>(seconds),
                                  static_cast<std::int64_t>(millis) * 1'000'000);
    return format_clock(t).value_or(std::string(text));
  }
  if (auto t = parse_rfc3339(text)) return format_clock(*t).value_or(std::string(text));
  return std::string(text);
}

}  // namespace corvalen::protocol
