#pragma once

// Identifiers: a three-letter type prefix, "_" and a version-7 UUID in its
// lower-case hyphenated form, e.g. "chn_0190b1e4-7f3a-7c2d-9a41-5e6f70818293".
// Identifiers of one kind made by one process sort, as texts, in the order they
// were made, also within one millisecond; the messaging store relies on that.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvalen::protocol {

inline constexpr std::string_view kWorkspacePrefix = "wks";
inline constexpr std::string_view kChannelPrefix = "chn";
inline constexpr std::string_view kMessagePrefix = "msg";
inline constexpr std::string_view kProfilePrefix = "usr";
inline constexpr std::string_view kAttachmentPrefix = "att";
inline constexpr std::string_view kDevicePrefix = "dev";

using Uuid = std::array<std::uint8_t, 16>;

// A new version-7 UUID (RFC 9562) from the one process-wide generator: 48-bit
// Unix milliseconds, a 42-bit counter that orders UUIDs made in the same
// millisecond (seeded with 41 random bits each new millisecond), 32 random bits.
// Safe to call from any thread.
Uuid new_uuid_v7();

// The 36-character lower-case hyphenated form.
std::string format_uuid(const Uuid& uuid);

// The prefix, "_" and a new version-7 UUID.
std::string new_id(std::string_view prefix);

// Fills `out` from the operating system's random source.
void fill_random(std::uint8_t* out, std::size_t size);

}  // namespace corvalen::protocol
