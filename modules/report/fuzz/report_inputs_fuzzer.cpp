// Feeds arbitrary bytes to the readers and scans of outside input in this
// module: the stored report file, the redaction of texts and JSON values, and
// the event time reader. A file that reads must write back to bytes that read
// to the same record; redaction must never fail and a second pass must change
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvalen/json/json.hpp"
#include "corvalen/report/event_log.hpp"
#include "corvalen/report/redaction.hpp"
#include "corvalen/report/stored_report.hpp"

namespace json = corvalen::json;
namespace report = corvalen::report;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto record = report::parse_stored_report(text)) {
    const std::string written = report::write_stored_report(*record);
    auto back = report::parse_stored_report(written);
    if (!back || !(*back == *record) || report::write_stored_report(*back) != written) std::abort();
  }

  report::RedactionTally tally;
  const std::string once = report::redact_text(text, tally);
  report::RedactionTally again;
  if (report::redact_text(once, again) != once || !again.empty()) std::abort();
  (void)report::is_sensitive_key(text);
  (void)report::sanitize_diag_event(report::DiagEvent{
      "", report::DiagEventKind::Error, std::string(text), "", "", std::string(text)});
  (void)report::parse_event_time(text);

  if (auto value = json::parse(text)) {
    report::RedactionTally first;
    report::redact_json(*value, first);
    json::Value copy = *value;
    report::RedactionTally second;
    report::redact_json(copy, second);
    if (!(copy == *value) || !second.empty()) std::abort();
  }
  return 0;
}
