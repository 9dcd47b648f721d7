#include "commands/report_commands.hpp"

#include <corvalen/store/state_dir.hpp>

#include "context/app_config.hpp"

namespace corvalen::desktop::commands {
namespace {

// The report context of this call: the state directory is read anew each
// time, like every other command's.
Reply<report::ReportContext> context(Host& host) {
  auto state_dir = store::resolve_state_dir();
  if (!state_dir) return std::unexpected(state_dir.error());
  return report::ReportContext{.state_dir = *state_dir,
                               .app_version = std::string(app_config().version),
                               .capture = host.report_capture()};
}

// Runs `body` with the context of this call.
template <class F>
auto with_context(Host& host, F body)
    -> decltype(body(std::declval<const report::ReportContext&>())) {
  auto ctx = context(host);
  if (!ctx) return std::unexpected(ctx.error());
  return body(*ctx);
}

template <class F>
auto plain(Host& host, F body)
    -> Reply<decltype(body(std::declval<const report::ReportContext&>()))> {
  auto ctx = context(host);
  if (!ctx) return std::unexpected(ctx.error());
  return body(*ctx);
}

}  // namespace

Reply<std::string> report_endpoint(Host& host) {
  return plain(host, [](const auto& ctx) { return report::report_endpoint(ctx); });
}

Reply<std::optional<report::StoredReport>> report_load(Host& host, std::string draft_id) {
  return plain(host, [&](const auto& ctx) { return report::report_load(ctx, draft_id); });
}

Reply<report::StoredReport> report_save_draft(Host& host, std::string draft_id,
                                              report::BugReport report) {
  return with_context(host, [&](const auto& ctx) {
    return report::report_save_draft(ctx, std::move(draft_id), std::move(report));
  });
}

Reply<report::StoredReport> report_approve(Host& host, std::string draft_id) {
  return with_context(host, [&](const auto& ctx) { return report::report_approve(ctx, draft_id); });
}

Reply<report::StoredReport> report_enqueue(Host& host, std::string draft_id) {
  return with_context(host, [&](const auto& ctx) { return report::report_enqueue(ctx, draft_id); });
}

Reply<report::StoredReport> report_record_failure(Host& host, std::string draft_id,
                                                  std::string message) {
  return with_context(host, [&](const auto& ctx) {
    return report::report_record_failure(ctx, draft_id, std::move(message));
  });
}

Reply<report::StoredReport> report_accept(Host& host, std::string draft_id,
                                          report::ReportReceipt receipt) {
  return with_context(host, [&](const auto& ctx) {
    return report::report_accept(ctx, draft_id, std::move(receipt));
  });
}

Reply<report::StoredReport> report_cancel(Host& host, std::string draft_id) {
  return with_context(host, [&](const auto& ctx) { return report::report_cancel(ctx, draft_id); });
}

Reply<std::string> report_export(Host& host, std::string draft_id, std::string path) {
  return with_context(
      host, [&](const auto& ctx) { return report::report_export(ctx, draft_id, std::move(path)); });
}

Reply<report::ReportEnvelope> report_envelope(Host& host, std::string draft_id) {
  return with_context(host,
                      [&](const auto& ctx) { return report::report_envelope(ctx, draft_id); });
}

Reply<std::vector<report::StoredReport>> report_sendable(Host& host) {
  return plain(host, [](const auto& ctx) { return report::report_sendable(ctx); });
}

Reply<report::ReportSubmitReply> report_submit(Host& host, report::ReportEnvelope envelope) {
  return with_context(
      host, [&](const auto& ctx) { return report::report_submit(ctx, std::move(envelope)); });
}

Reply<report::CaptureResult> report_capture(Host& host, std::string surface) {
  return with_context(host, [&](const auto& ctx) { return report::report_capture(ctx, surface); });
}

Reply<report::StoredReport> report_attach_capture(Host& host, std::string draft_id,
                                                  std::string surface, std::string captured_at) {
  return with_context(host, [&](const auto& ctx) {
    return report::report_attach_capture(ctx, draft_id, surface, std::move(captured_at));
  });
}

Reply<void> report_discard_capture(Host& host, std::string surface) {
  return with_context(
      host, [&](const auto& ctx) { return report::report_discard_capture(ctx, surface); });
}

void report_record_event(report::DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail) {
  report::report_record_event(kind, std::move(subsystem), std::move(code),
                              std::move(correlation_id), std::move(detail));
}

std::vector<report::DiagEvent> report_events() {
  return report::report_events();
}

Reply<json::Value> report_diagnostics(Host& host, std::string subsystem,
                                      std::string correlation_id) {
  return plain(host, [&](const auto& ctx) {
    return report::report_diagnostics(ctx, std::move(subsystem), std::move(correlation_id));
  });
}

Reply<std::vector<report::CaptureSurface>> report_surfaces(Host& host) {
  return plain(host, [](const auto& ctx) { return report::report_surfaces(ctx); });
}

}  // namespace corvalen::desktop::commands
