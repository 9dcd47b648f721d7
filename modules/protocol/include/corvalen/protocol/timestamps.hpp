#pragma once

// Time stamps are RFC 3339 texts. The clock writes UTC in one form: four-digit
// year, "T", seconds, a fraction only when it is not zero (nine digits with the
// trailing zeros removed) and "Z" — for example 2026-01-02T03:04:05.25Z. Stored
// texts are read as milliseconds only for ordering and unread counts.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvalen::protocol {

__extension__ typedef __int128 Int128;

// The current time in the clock form, at 100-nanosecond resolution; the empty
// text when the year is outside 0000 to 9999.
std::string now_rfc3339();

// Seconds since 1970 now; 0 when the clock reads earlier.
std::int64_t unix_seconds_now();

// Milliseconds since 1970 of a time text: an all-digit integer (optional sign)
// is taken as milliseconds; an RFC 3339 date-time gives its instant, rounded
// toward zero; anything else gives 0.
Int128 timestamp_millis(std::string_view text);

// The same instant in the clock form: milliseconds since 1970 become UTC, an
// RFC 3339 date-time is rewritten keeping its own offset ("Z" for a zero one).
// Anything else, and milliseconds outside years 0000 to 9999, stay unchanged.
std::string normalize_timestamp(std::string_view text);

}  // namespace corvalen::protocol
