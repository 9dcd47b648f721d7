/*
 * Turns stored reports into JSON text and back, and supplies small JSON values and content-free
 * copies for other code. The on-disk form is the indented one, which store.cpp writes and reads.
 */
#include "corvalen/report/stored_report.hpp"

namespace corvalen::report {

std::string write_stored_report(const StoredReport& record) {
  return json::to_pretty(record);
}

std::expected<StoredReport, json::Error> parse_stored_report(std::string_view bytes) {
  return json::from_text<StoredReport>(bytes);
}

std::string write_report_draft(const StoredReport& record) {
  return json::to_compact(record);
}

// Only the content goes; `bytes` keeps its value, which is how needs_stored_contents later
// recognises an emptied attachment.
void empty_attachment_contents(BugReport& report) {
  for (auto& attachment : report.attachments) attachment.content.clear();
}

// Works on its own by-value copy, so the caller's record keeps its contents unless it was moved
// in.
StoredReport empty_attachment_contents(StoredReport record) {
  empty_attachment_contents(record.report);
  return record;
}

std::string_view report_state_text(ReportState state) {
  return json::variant_text(state);
}

json::Value report_state_value(ReportState state) {
  return json::Value(report_state_text(state));
}

json::Value report_approval_value(const std::optional<ReportApproval>& approval) {
  if (!approval) return json::Value();
  return json::Value::object(
      {{"payloadHash", approval->payload_hash}, {"approvedAt", approval->approved_at}});
}

}  // namespace corvalen::report
