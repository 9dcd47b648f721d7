#pragma once

// The diagnostic event log: the newest 200 events of this run, in memory only,
// each cleaned of secrets and with each of its texts cut to 400 characters on
// the way in. The pages read the events of the last ten minutes.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/report/records.hpp"

namespace corvalen::report {

inline constexpr std::size_t kMaxLoggedEvents = 200;
inline constexpr std::size_t kMaxDetailChars = 400;
inline constexpr std::int64_t kRecentWindowMs = 600'000;

// An event stamped with the current time; nothing is cleaned here.
DiagEvent new_diag_event(DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail);

// detail, subsystem and code redacted (the counts are thrown away), then each
// of subsystem, code, correlationId and detail over 400 characters cut to 400
// and "… (truncated)".
DiagEvent sanitize_diag_event(DiagEvent event);

// Milliseconds since 1970 of a date-time read at fixed positions (fields as
// signed decimals, an optional fraction, anything after it ignored and taken
// as UTC), or nothing when the text cannot be read so.
std::optional<std::int64_t> parse_event_time(std::string_view text);

class DiagEventLog {
 public:
  void record(DiagEvent event);
  // Events at or after `now` minus ten minutes, and those whose time cannot be
  // read; every event when `now` cannot be read.
  std::vector<DiagEvent> recent(std::string_view now) const;

 private:
  mutable std::mutex mutex_;
  std::deque<DiagEvent> events_;
};

// The process-wide log.
DiagEventLog& diag_event_log();

}  // namespace corvalen::report
