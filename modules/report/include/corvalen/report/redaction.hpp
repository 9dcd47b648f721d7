#pragma once

// Redaction takes credentials, key blocks and the user's account name out of
// everything a report carries before it leaves the machine. The rules are
// fixed hand-written scans; each replacement adds 1 to its kind in the caller's
// tally, and a value already holding the placeholder is neither replaced nor
// counted again, so a second pass changes nothing.

#include <string>
#include <string_view>

#include "corvalen/json/value.hpp"
#include "corvalen/report/records.hpp"

namespace corvalen::report {

inline constexpr std::string_view kRedacted = "[redacted]";
inline constexpr std::string_view kUserPlaceholder = "[user]";

// Header values, query parameters, PEM blocks and user-profile path segments.
std::string redact_text(std::string_view text, RedactionTally& tally);

// Every string through redact_text; values of sensitive members, and of the
// value side of a sensitive name/value pair, become "[redacted]".
void redact_json(json::Value& value, RedactionTally& tally);

// Whether a member name marks a secret: the name's letters and digits,
// lower-cased, equal or end with one of the sensitive names, or begin with one
// and add at most two bytes.
bool is_sensitive_key(std::string_view name);

}  // namespace corvalen::report
