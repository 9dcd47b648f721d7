/*
 * Keeps a short in-memory log of diagnostic events for bug reports. An event is stamped with the
 * time when made, then redacted and shortened on its way into the log, so stored events are
 * already cleaned. Reading returns the events within a recent window, judged by parsing their time
 * texts. One mutex guards the list, and the whole program shares a single log.
 */
#include "corvalen/report/event_log.hpp"

#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/report/redaction.hpp"

namespace corvalen::report {
namespace {

// A field of the form [+-]?digits filling exactly its byte range.
std::optional<std::int64_t> field(std::string_view text, std::size_t from, std::size_t to) {
  // Callers pass ranges of at most four characters inside a text already checked for length, so
  // substr cannot throw and n cannot overflow.
  std::string_view f = text.substr(from, to - from);
  bool negative = false;
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) {
    negative = f[0] == '-';
    f.remove_prefix(1);
  }
  if (f.empty()) return std::nullopt;
  std::int64_t n = 0;
  for (char c : f) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// C++ division rounds toward zero, which would put dates before year 0 a day off: -1 / 4 is 0, but
// this gives -1.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01, counting January and February as months 13 and 14 of
// the year before, so any integer fields give a defined result.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // With the year starting in March, the leap day falls at its end and needs no special case. For
  // 1970-01-01, y is 1969 and m is 13: 718685 + 492 - 19 + 4 + 306 + 0 - 719468 = 0.
  return 365 * y + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) +
         floor_div(153 * (m - 3) + 2, 5) + d - 1 - 719468;
}

// A text over 400 characters becomes its first 400 and "… (truncated)".
void cut_to_limit(std::string& text) {
  std::size_t i = 0, chars = 0;
  // Decoding moves i past whole characters, so the cut never falls inside a multi-byte one. The
  // added note comes on top of the limit.
  while (i < text.size() && chars < kMaxDetailChars) {
    bool valid;
    protocol::decode_utf8(text, i, valid);
    ++chars;
  }
  if (i < text.size()) {
    text.resize(i);
    text += "\u2026 (truncated)";
  }
}

}  // namespace

DiagEvent new_diag_event(DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail) {
  return DiagEvent{protocol::now_rfc3339(),   kind,
                   std::move(subsystem),      std::move(code),
                   std::move(correlation_id), std::move(detail)};
}

// Redaction runs before the cut, so its patterns see the full text and not one that has lost its
// end. The tally is needed for the call but not kept.
DiagEvent sanitize_diag_event(DiagEvent event) {
  RedactionTally discarded;
  event.detail = redact_text(event.detail, discarded);
  event.subsystem = redact_text(event.subsystem, discarded);
  event.code = redact_text(event.code, discarded);
  // Every text of an event is bounded, so that the log's 200 events are too.
  for (std::string* text : {&event.subsystem, &event.code, &event.correlation_id, &event.detail})
    cut_to_limit(*text);
  return event;
}

// Turns an RFC 3339 text into milliseconds since 1970, or nullopt if a field is not a number.
// Separators are not checked and anything after the fraction is ignored, so two times compare
// correctly only if written with the same offset. "1970-01-02T00:00:01.5Z" gives 86,401,500.
std::optional<std::int64_t> parse_event_time(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  const auto year = field(text, 0, 4), month = field(text, 5, 7), day = field(text, 8, 10),
             hour = field(text, 11, 13), minute = field(text, 14, 16), second = field(text, 17, 19);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  std::int64_t millis = 0;
  if (text.size() > 19 && text[19] == '.') {
    std::size_t i = 20;
    int digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Only three digits count; further ones are skipped. The loop below pads short fractions, so
      // ".5" becomes 500.
      if (digits < 3) {
        millis = millis * 10 + (text[i] - '0');
        ++digits;
      }
      ++i;
    }
    for (; digits < 3; ++digits) millis *= 10;
  }
  return days_from_civil(*year, *month, *day) * 86'400'000 + *hour * 3'600'000 + *minute * 60'000 +
         *second * 1000 + millis;
}

void DiagEventLog::record(DiagEvent event) {
  // Cleaning happens before the lock is taken, so other threads do not wait for the text work.
  DiagEvent clean = sanitize_diag_event(std::move(event));
  std::lock_guard lock(mutex_);
  events_.push_back(std::move(clean));
  while (events_.size() > kMaxLoggedEvents) events_.pop_front();
}

std::vector<DiagEvent> DiagEventLog::recent(std::string_view now) const {
  std::lock_guard lock(mutex_);
  const auto now_ms = parse_event_time(now);
  std::vector<DiagEvent> out;
  for (const auto& event : events_) {
    // Events come out oldest first. If either time cannot be read the event is kept, since its age
    // is unknown.
    if (now_ms) {
      const auto at = parse_event_time(event.at);
      if (at && *at < *now_ms - kRecentWindowMs) continue;
    }
    out.push_back(event);
  }
  return out;
}

DiagEventLog& diag_event_log() {
  // Built on first use, and the language makes that first use thread-safe.
  static DiagEventLog log;
  return log;
}

}  // namespace corvalen::report
