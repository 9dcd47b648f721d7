/*
 * Redacts a report in place and measures its attachments against the size limits.
 * assemble_bug_report rewrites the texts, diagnostics, events and attachments, and leaves its
 * tally in the report as well as returning it. check_attachment_limits only reads, working from
 * the length of the Base64 text without decoding it. Redaction can change an attachment's length,
 * so a limit check made before assembly need not hold after it.
 */
#include "corvalen/report/assembly.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "corvalen/base/utf8.hpp"
#include "corvalen/protocol/base64.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/report/event_log.hpp"
#include "corvalen/report/redaction.hpp"

namespace corvalen::report {
namespace {

// A comma goes before a digit when the digits still to come are a multiple of three: 1234567 gets
// one with six left and one with three left, giving 1,234,567.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// One decimal of mebibytes; printf rounds the exact binary value, so a tie
// goes to the even digit.
std::string megabytes(std::uint64_t n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(n) / 1'048'576.0);
  return buf;
}

std::uint64_t limit_for(AttachmentKind kind) {
  return kind == AttachmentKind::Screenshot ? kScreenshotLimit : kTextAttachmentLimit;
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return protocol::encode_base64(bytes);
}

std::string base64_encode(std::string_view bytes) {
  return protocol::encode_base64(bytes);
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  return protocol::decode_base64(text);
}

RedactionTally assemble_bug_report(BugReport& report) {
  RedactionTally tally;

  json::Value texts = json::Value::object({{"title", report.title},
                                           {"whatHappened", report.what_happened},
                                           {"expected", report.expected},
                                           {"steps", report.steps},
                                           {"contact", report.contact}});
  // Only the strings inside texts are redacted here; the report changes when text_of copies them
  // back below.
  redact_json(texts, tally);
  const auto text_of = [&](std::string_view key) {
    const json::Value* v = texts.find(key);
    return v && v->is_string() ? v->as_string() : std::string();
  };
  report.title = text_of("title");
  report.what_happened = text_of("whatHappened");
  report.expected = text_of("expected");
  report.steps = text_of("steps");
  report.contact = text_of("contact");

  redact_json(report.diagnostics, tally);

  // Drops from the front, keeping the last kMaxLoggedEvents entries; the size test keeps the
  // subtraction from reaching before begin().
  if (report.events.size() > kMaxLoggedEvents)
    report.events.erase(report.events.begin(),
                        report.events.end() - static_cast<std::ptrdiff_t>(kMaxLoggedEvents));
  // The tally is not passed on, so changes made to events are not counted in it.
  for (auto& event : report.events) event = sanitize_diag_event(std::move(event));

  // Without consent, pictures go before the decoding loop, so a broken one is not counted as
  // unreadable.
  if (!report.screenshot || !report.screenshot->included)
    std::erase_if(report.attachments,
                  [](const auto& a) { return a.kind == AttachmentKind::Screenshot; });

  std::vector<ReportAttachment> kept;
  kept.reserve(report.attachments.size());
  for (auto& attachment : report.attachments) {
    auto decoded = base64_decode(attachment.content);
    const auto unreadable = [&] { ++tally["unreadableAttachment"]; };
    if (!decoded) {
      unreadable();
      continue;
    }
    // Pixels cannot be scanned as text, so a picture is kept whole and marked unredacted, whatever
    // flag it arrived with.
    if (attachment.kind == AttachmentKind::Screenshot) {
      attachment.content = base64_encode(*decoded);
      attachment.bytes = decoded->size();
      attachment.redacted = false;
    } else {
      std::string_view text(reinterpret_cast<const char*>(decoded->data()), decoded->size());
      // Bytes that are not UTF-8 are dropped and counted rather than kept unscanned.
      if (!base::is_valid_utf8(text)) {
        unreadable();
        continue;
      }
      const std::string redacted = redact_text(text, tally);
      attachment.content = base64_encode(redacted);
      attachment.bytes = redacted.size();
      attachment.redacted = true;
    }
    kept.push_back(std::move(attachment));
  }
  report.attachments = std::move(kept);
  // Assigned, not added: assembling again replaces the earlier counts, and placeholders already in
  // place are not counted a second time.
  report.redactions = tally;
  return tally;
}

// Four characters carry three bytes and each trailing "=" takes one away: "QUI=" gives 3 - 1 = 2.
// This relies on padded Base64, which is what assembly writes.
std::uint64_t attachment_size(std::string_view content) {
  std::uint64_t size = content.size() / 4 * 3;
  if (content.ends_with("=="))
    size -= 2;
  else if (content.ends_with("="))
    size -= 1;
  return size;
}

std::pair<std::string, std::string> size_figures(std::uint64_t size, std::uint64_t limit) {
  auto a = megabytes(size), b = megabytes(limit);
  // Figures that round alike would make the message absurd: 10,485,761 against 10,485,760 both
  // print as 10.0 MB, so exact byte counts are given instead.
  if (a == b) return {grouped(size) + " bytes", grouped(limit) + " bytes"};
  return {a, b};
}

std::optional<std::string> check_attachment_limits(const BugReport& report) {
  std::uint64_t sum = 0;
  for (const auto& attachment : report.attachments) {
    const std::uint64_t size = attachment_size(attachment.content);
    const std::uint64_t limit = limit_for(attachment.kind);
    if (size > limit) {
      auto [s, l] = size_figures(size, limit);
      return attachment.label + " is " + s + " and the limit for this kind of attachment is " + l +
             ". Remove it or attach less.";
    }
    // The sum stops at the largest value instead of wrapping round to a small one that would pass
    // the check below.
    sum = size > std::numeric_limits<std::uint64_t>::max() - sum
              ? std::numeric_limits<std::uint64_t>::max()
              : sum + size;
  }
  if (sum > kReportAttachmentsLimit) {
    auto [s, l] = size_figures(sum, kReportAttachmentsLimit);
    return "the attachments come to " + s + " and the limit for one report is " + l +
           ". Remove one.";
  }
  return std::nullopt;
}

}  // namespace corvalen::report
