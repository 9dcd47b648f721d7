/*
 * Builds the JSON document for an exported report: the envelope's report, hash and submission id,
 * joined with the record's own state, approval and receipt.
 */
#include "corvalen/report/export.hpp"

#include "corvalen/report/store.hpp"

namespace corvalen::report {

json::Value export_report(const StoredReport& record, std::string exported, std::string client) {
  // Must come before the moves below, which empty exported and client.
  ReportEnvelope envelope = report_envelope_of(record, exported, client);
  json::Value doc = json::Value::object({});
  doc.set("corvalenReportExport", kExportFormatVersion);
  doc.set("exported", std::move(exported));
  doc.set("client", std::move(client));
  doc.set("draftId", record.draft_id);
  doc.set("createdAt", record.created_at);
  doc.set("submissionId", std::move(envelope.submission_id));
  doc.set("payloadHash", std::move(envelope.payload_hash));
  // State, receipt and approval come from the stored record, not from the envelope.
  doc.set("state", report_state_value(record.submission.state));
  doc.set("receipt",
          record.submission.receipt ? to_value(*record.submission.receipt) : json::Value());
  // The receipt key above is written even without a receipt, with an empty value.
  doc.set("approval", report_approval_value(record.approval));
  doc.set("report", to_value(envelope.report));
  return doc;
}

}  // namespace corvalen::report
