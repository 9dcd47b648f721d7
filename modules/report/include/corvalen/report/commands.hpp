#pragma once

// The bodies of the report commands the pages call, as plain functions over
// a ReportContext: what only the desktop side knows (the state directory, the
// queue directory, the version, the window capture) comes in through it, so
// the bodies run the same under the program and in tests. Every record handed
// back to the pages has its attachment contents emptied; the files keep them.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/base/error.hpp"
#include "corvalen/json/value.hpp"
#include "corvalen/report/capture.hpp"
#include "corvalen/report/records.hpp"
#include "corvalen/report/stored_report.hpp"
#include "corvalen/report/submission.hpp"
#include "corvalen/report/surfaces.hpp"

namespace corvalen::report {

inline constexpr std::string_view kProtocolVersion = "0.1.0";
inline constexpr const char* kQueueDirVariable = "CORVALEN_REPORT_QUEUE_DIR";
inline constexpr const char* kEndpointVariable = "CORVALEN_REPORT_ENDPOINT";

struct ReportContext {
  std::filesystem::path state_dir;
  std::string app_version;
  std::shared_ptr<CaptureBackend> capture;  // none: capture is not supported
  CaptureTimings capture_timings;
  SubmitTimings submit_timings;
};

// CORVALEN_REPORT_QUEUE_DIR trimmed when it is set and not blank, else the
// state directory; read anew on every call.
std::filesystem::path report_queue_dir(const std::filesystem::path& state_dir);

// CORVALEN_REPORT_ENDPOINT trimmed when set and not blank, else the trimmed
// text of report-endpoint.txt in the state directory, else "".
std::string reporting_destination(const std::filesystem::path& state_dir);

// "corvalen-desktop {version} (linux)"
std::string client_text(std::string_view version);

std::optional<StoredReport> report_load(const ReportContext& ctx, std::string_view draft_id);
Result<StoredReport> report_save_draft(const ReportContext& ctx, std::string draft_id,
                                       BugReport report);
Result<StoredReport> report_attach_capture(const ReportContext& ctx, std::string_view draft_id,
                                           std::string_view surface, std::string captured_at);
Result<void> report_discard_capture(const ReportContext& ctx, std::string_view surface);
Result<CaptureResult> report_capture(const ReportContext& ctx, std::string_view surface);
Result<StoredReport> report_approve(const ReportContext& ctx, std::string_view draft_id);
Result<StoredReport> report_enqueue(const ReportContext& ctx, std::string_view draft_id);
Result<StoredReport> report_cancel(const ReportContext& ctx, std::string_view draft_id);
Result<StoredReport> report_record_failure(const ReportContext& ctx, std::string_view draft_id,
                                           std::string message);
Result<StoredReport> report_accept(const ReportContext& ctx, std::string_view draft_id,
                                   ReportReceipt receipt);
std::vector<StoredReport> report_sendable(const ReportContext& ctx);
Result<ReportEnvelope> report_envelope(const ReportContext& ctx, std::string_view draft_id);
// Writes the export document to an absolute path through the atomic file
// write; answers the path.
Result<std::string> report_export(const ReportContext& ctx, std::string_view draft_id,
                                  std::string path);
std::string report_endpoint(const ReportContext& ctx);
void report_record_event(DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail);
std::vector<DiagEvent> report_events();
json::Value report_diagnostics(const ReportContext& ctx, std::string subsystem,
                               std::string correlation_id);
std::vector<CaptureSurface> report_surfaces(const ReportContext& ctx);
// Checks the envelope against the stored, approved draft and posts it; blocks
// the calling thread for the exchange.
Result<ReportSubmitReply> report_submit(const ReportContext& ctx, ReportEnvelope envelope);

}  // namespace corvalen::report
