/*
 * Exposes the bug-report module to the pages: drafts and their steps, screen captures, diagnostic
 * events and submission. The commands add no checks of their own; each forwards to the report
 * function of the same name and returns its reply. Those that need the state directory, the app
 * version or the capture facility take them from a ReportContext, which report_context builds.
 * Reports are named by a draft id in each call, so nothing is held here between steps.
 */
#include "commands/report_commands.hpp"

#include "context/app_config.hpp"

namespace corvalen::desktop::commands {

// Gathers in one value what the report functions need from the program, so they do not depend on
// the Host itself.
report::ReportContext report_context(std::filesystem::path state_dir, Host& host) {
  // The directory is moved in and the version copied to an owned string; the capture facility is
  // whatever the host supplies at the time of this call.
  return {.state_dir = std::move(state_dir),
          .app_version = std::string(app_config().version),
          .capture = host.report_capture()};
}

Reply<std::string> report_endpoint(const ReportContext& context) {
  // The qualifier matters throughout these commands: it selects the report module's function over
  // the command of the same name.
  return report::report_endpoint(context);
}

Reply<std::optional<report::StoredReport>> report_load(std::string draft_id,
                                                       const ReportContext& context) {
  return report::report_load(context, draft_id);
}

Reply<report::StoredReport> report_save_draft(std::string draft_id, report::BugReport report,
                                              const ReportContext& context) {
  // Both the id and the report are moved, so neither may be used after this call.
  return report::report_save_draft(context, std::move(draft_id), std::move(report));
}

Reply<report::StoredReport> report_approve(std::string draft_id, const ReportContext& context) {
  return report::report_approve(context, draft_id);
}

Reply<report::StoredReport> report_enqueue(std::string draft_id, const ReportContext& context) {
  return report::report_enqueue(context, draft_id);
}

Reply<report::StoredReport> report_record_failure(std::string draft_id, std::string message,
                                                  const ReportContext& context) {
  // The page supplies the failure text; this command only records it under the draft and sends
  // nothing itself.
  return report::report_record_failure(context, draft_id, std::move(message));
}

Reply<report::StoredReport> report_accept(std::string draft_id, report::ReportReceipt receipt,
                                          const ReportContext& context) {
  // The receipt comes from the page as an argument, so the caller must already hold one before
  // making this call.
  return report::report_accept(context, draft_id, std::move(receipt));
}

Reply<report::StoredReport> report_cancel(std::string draft_id, const ReportContext& context) {
  return report::report_cancel(context, draft_id);
}

Reply<std::string> report_export(std::string draft_id, std::string path,
                                 const ReportContext& context) {
  return report::report_export(context, draft_id, std::move(path));
}

Reply<report::ReportEnvelope> report_envelope(std::string draft_id, const ReportContext& context) {
  return report::report_envelope(context, draft_id);
}

Reply<std::vector<report::StoredReport>> report_sendable(const ReportContext& context) {
  return report::report_sendable(context);
}

Reply<report::ReportSubmitReply> report_submit(report::ReportEnvelope envelope,
                                               const ReportContext& context) {
  // Takes a complete envelope rather than a draft id, so a page first needs one, such as the reply
  // of report_envelope.
  return report::report_submit(context, std::move(envelope));
}

Reply<report::CaptureResult> report_capture(std::string surface, const ReportContext& context) {
  return report::report_capture(context, surface);
}

Reply<report::StoredReport> report_attach_capture(std::string draft_id, std::string surface,
                                                  std::string captured_at,
                                                  const ReportContext& context) {
  // The capture is named by its surface and the draft by its id; capturing and attaching are
  // separate calls, so a capture can be discarded without touching a draft.
  return report::report_attach_capture(context, draft_id, surface, std::move(captured_at));
}

Reply<void> report_discard_capture(std::string surface, const ReportContext& context) {
  return report::report_discard_capture(context, surface);
}

void report_record_event(report::DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail) {
  // Needs no context and gives no reply, so an event can be recorded without a state directory and
  // the page is told of no failure.
  report::report_record_event(kind, std::move(subsystem), std::move(code),
                              std::move(correlation_id), std::move(detail));
}

std::vector<report::DiagEvent> report_events() {
  // Without the qualifier this would call itself without end, as the command takes no arguments
  // either.
  return report::report_events();
}

Reply<json::Value> report_diagnostics(std::string subsystem, std::string correlation_id,
                                      const ReportContext& context) {
  // The subsystem and correlation id are the same kinds of label that report_record_event attaches
  // to an event.
  return report::report_diagnostics(context, std::move(subsystem), std::move(correlation_id));
}

Reply<std::vector<report::CaptureSurface>> report_surfaces(const ReportContext& context) {
  return report::report_surfaces(context);
}

}  // namespace corvalen::desktop::commands
