#pragma once

// What of a report may leave the machine: texts and diagnostics redacted, the
// newest 200 events cleaned again, a picture only with consent, attachments
// decoded and written again in one encoding (text ones redacted, unreadable
// ones dropped and counted). Then the size limits of the attachments.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/report/records.hpp"

namespace corvalen::report {

inline constexpr std::uint64_t kScreenshotLimit = 10'485'760;
inline constexpr std::uint64_t kTextAttachmentLimit = 5'242'880;
inline constexpr std::uint64_t kReportAttachmentsLimit = 20'971'520;

// Standard Base64 with padding; decoding accepts only the canonical spelling.
std::string base64_encode(std::span<const std::uint8_t> bytes);
std::string base64_encode(std::string_view bytes);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Changes the report in place; its redactions become this run's tally, which
// is also returned.
RedactionTally assemble_bug_report(BugReport& report);

// Nothing when the report is within the limits, else the refusal sentence.
std::optional<std::string> check_attachment_limits(const BugReport& report);

// The decoded size a content text stands for, read from its length and padding.
std::uint64_t attachment_size(std::string_view content);

// "5.0 MB", or grouped bytes when both figures of a pair would read the same.
std::pair<std::string, std::string> size_figures(std::uint64_t size, std::uint64_t limit);

}  // namespace corvalen::report
