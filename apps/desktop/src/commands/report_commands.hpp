#pragma once
// The entries of the report commands: each takes its JSON arguments, adds what
// only the program knows (the state directory, its version, the window
// capture) and calls the report module's body of the same name.
#include <corvalen/report/commands.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

template <class T>
using Reply = Result<T>;

Reply<std::string> report_endpoint(Host& host);
Reply<std::optional<report::StoredReport>> report_load(Host& host, std::string draft_id);
Reply<report::StoredReport> report_save_draft(Host& host, std::string draft_id,
                                              report::BugReport report);
Reply<report::StoredReport> report_approve(Host& host, std::string draft_id);
Reply<report::StoredReport> report_enqueue(Host& host, std::string draft_id);
Reply<report::StoredReport> report_record_failure(Host& host, std::string draft_id,
                                                  std::string message);
Reply<report::StoredReport> report_accept(Host& host, std::string draft_id,
                                          report::ReportReceipt receipt);
Reply<report::StoredReport> report_cancel(Host& host, std::string draft_id);
Reply<std::string> report_export(Host& host, std::string draft_id, std::string path);
Reply<report::ReportEnvelope> report_envelope(Host& host, std::string draft_id);
Reply<std::vector<report::StoredReport>> report_sendable(Host& host);
Reply<report::ReportSubmitReply> report_submit(Host& host, report::ReportEnvelope envelope);
Reply<report::CaptureResult> report_capture(Host& host, std::string surface);
Reply<report::StoredReport> report_attach_capture(Host& host, std::string draft_id,
                                                  std::string surface, std::string captured_at);
Reply<void> report_discard_capture(Host& host, std::string surface);
void report_record_event(report::DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail);
std::vector<report::DiagEvent> report_events();
Reply<json::Value> report_diagnostics(Host& host, std::string subsystem,
                                      std::string correlation_id);
Reply<std::vector<report::CaptureSurface>> report_surfaces(Host& host);

}  // namespace corvalen::desktop::commands
