#pragma once

// The payload hash names a report's content: 64-bit FNV-1a over the report's
// canonical text (compact JSON, objects in byte order of their keys at every
// depth), written as 16 lower-case hexadecimal digits. Anyone holding the
// report can compute it again; it has no key.

#include <cstdint>
#include <string>
#include <string_view>

#include "corvalen/json/value.hpp"
#include "corvalen/report/records.hpp"

namespace corvalen::report {

std::uint64_t fnv1a64(std::string_view bytes);
std::string hash_hex(std::uint64_t hash);

std::string payload_hash(const json::Value& value);
std::string report_payload_hash(const BugReport& report);

}  // namespace corvalen::report
