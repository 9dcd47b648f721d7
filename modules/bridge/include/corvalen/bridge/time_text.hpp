#pragma once

// The bridge's clock: milliseconds since 1970 read once per request, and the
// RFC 3339 text the registry stores for pairing and last-seen times.

#include <cstdint>
#include <string>

namespace corvalen::bridge {

// Milliseconds since 1970-01-01 UTC now; 0 when the clock reads earlier.
std::int64_t now_ms();

// "2023-11-14T22:13:20.123Z": seconds floored, then the milliseconds with
// trailing zeros removed, only when not zero. "" outside years 0000 to 9999.
std::string format_unix_ms(std::int64_t ms);

}  // namespace corvalen::bridge
