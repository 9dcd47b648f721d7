/*
 * Declares the page-facing entries for bug reports and teaches the argument machinery how to fill
 * their context parameter. A `const ReportContext&` is not read from the call's JSON: the Argument
 * specialization asks the host for the state directory, builds the context, holds it by value for
 * the call and lends it to the entry. A refusal at that point is left in the shared argument
 * state. Failures of the entries themselves travel in the returned Reply.
 */
#pragma once
// The entries of the report commands: each takes its JSON arguments and the
// report context the host supplies (the state directory, the program's version,
// the window capture) and calls the report module's body of the same name.
#include <corvalen/report/commands.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// Inside `commands` this alias hides the class `desktop::Reply` of the enclosing namespace, so
// code here that means the class has to qualify the name.
template <class T>
using Reply = Result<T>;

// The report context of a call, made afresh for each; refused with the host's
// text when there is no state directory.
template <>
inline constexpr bool kHostSupplied<report::ReportContext> = true;

// Takes a directory that is already resolved and returns a plain value, so a missing directory has
// to be dealt with before the call, as decode() does.
report::ReportContext report_context(std::filesystem::path state_dir, Host& host);

// The constraint tests Plain<P> and not P itself, because the entries spell the parameter as
// `const ReportContext&`.
template <class P>
requires std::same_as<Plain<P>, report::ReportContext>
struct Argument<P> {
  using Held = report::ReportContext;
  // The key goes unused, since nothing is looked up in the JSON for this parameter.
  static Held decode(ArgumentState& state, std::string_view) {
    // An argument decoded earlier has already failed the call. Its text is kept and the host is
    // not asked; the empty context returned here only fills the place.
    if (state.failure) return {};
    auto dir = state.host.state_dir();
    if (!dir) {
      state.failure = std::move(dir.error().message);
      return {};
    }
    return report_context(std::move(*dir), state.host);
  }
  // Lends the held context without moving it, so `held` must outlive the entry's run.
  static const Held& pass(Held& held) { return held; }
};

using report::ReportContext;

Reply<std::string> report_endpoint(const ReportContext& context);
// An empty optional is a successful answer, distinct from the failure that Reply carries.
Reply<std::optional<report::StoredReport>> report_load(std::string draft_id,
                                                       const ReportContext& context);
Reply<report::StoredReport> report_save_draft(std::string draft_id, report::BugReport report,
                                              const ReportContext& context);
Reply<report::StoredReport> report_approve(std::string draft_id, const ReportContext& context);
Reply<report::StoredReport> report_enqueue(std::string draft_id, const ReportContext& context);
Reply<report::StoredReport> report_record_failure(std::string draft_id, std::string message,
                                                  const ReportContext& context);
Reply<report::StoredReport> report_accept(std::string draft_id, report::ReportReceipt receipt,
                                          const ReportContext& context);
Reply<report::StoredReport> report_cancel(std::string draft_id, const ReportContext& context);
Reply<std::string> report_export(std::string draft_id, std::string path,
                                 const ReportContext& context);
Reply<report::ReportEnvelope> report_envelope(std::string draft_id, const ReportContext& context);
Reply<std::vector<report::StoredReport>> report_sendable(const ReportContext& context);
Reply<report::ReportSubmitReply> report_submit(report::ReportEnvelope envelope,
                                               const ReportContext& context);
Reply<report::CaptureResult> report_capture(std::string surface, const ReportContext& context);
Reply<report::StoredReport> report_attach_capture(std::string draft_id, std::string surface,
                                                  std::string captured_at,
                                                  const ReportContext& context);
Reply<void> report_discard_capture(std::string surface, const ReportContext& context);
// This entry and report_events take no context, so a missing state directory does not refuse them
// as it does the others.
void report_record_event(report::DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail);
std::vector<report::DiagEvent> report_events();
Reply<json::Value> report_diagnostics(std::string subsystem, std::string correlation_id,
                                      const ReportContext& context);
Reply<std::vector<report::CaptureSurface>> report_surfaces(const ReportContext& context);

}  // namespace corvalen::desktop::commands
