/*
 * Carries out what the report pages ask for: drafts, window pictures, approval, queueing, export
 * and submission. A call finds the queue folder, loads or changes a record through the store
 * functions, and hands back a copy without attachment contents, so large pictures stay on disk. A
 * picture is first captured to a file in the state folder, then moved into a draft by the attach
 * step. Export is the exception that uses the full record, because its file has to stand alone.
 * Failures come back as results, and capture failures also go to the shared event log.
 */
#include "corvalen/report/commands.hpp"

#include <algorithm>

#include <cerrno>
#include <cstdlib>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/io.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/report/assembly.hpp"
#include "corvalen/report/event_log.hpp"
#include "corvalen/report/export.hpp"
#include "corvalen/report/store.hpp"

namespace corvalen::report {
namespace {

namespace fs = std::filesystem;

// A variable's value trimmed, when it is set, valid UTF-8 and not blank.
std::optional<std::string> variable(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw) return std::nullopt;
  const std::string_view value(raw);
  // A value that differs from its repaired copy held invalid UTF-8 and counts as unset, so callers
  // fall back to their default.
  if (protocol::to_valid_utf8(value) != value) return std::nullopt;
  const std::string_view trimmed = protocol::trim_white_space(value);
  if (trimmed.empty()) return std::nullopt;
  // trimmed only views the environment's own memory, so the result is copied out before anything
  // can change that variable.
  return std::string(trimmed);
}

// Errors pass through untouched; only a successful record loses its attachment contents. Wrapping
// a store call in this keeps the contents in the file while the caller gets the light copy.
Result<StoredReport> emptied(Result<StoredReport> r) {
  if (!r) return r;
  return empty_attachment_contents(std::move(*r));
}

// Worked out afresh on each call, so every command here follows the same override rule.
fs::path queue(const ReportContext& ctx) {
  return report_queue_dir(ctx.state_dir);
}

// Chosen by the target the program was built for, not by asking the running system.
constexpr std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

}  // namespace

// The environment variable wins over the state folder. It moves only the queue: captured pictures
// and the endpoint file are still looked up under state_dir.
fs::path report_queue_dir(const fs::path& state_dir) {
  if (auto dir = variable(kQueueDirVariable)) return fs::path(*dir);
  return state_dir;
}

// The environment variable comes first, then the text file in the state folder. A missing,
// unreadable or non-UTF-8 file gives an empty string, so callers get "" rather than an error when
// no destination is set.
std::string reporting_destination(const fs::path& state_dir) {
  if (auto endpoint = variable(kEndpointVariable)) return *endpoint;
  auto text = base::read_whole_file(state_dir / "report-endpoint.txt");
  if (!text || protocol::to_valid_utf8(*text) != *text) return "";
  return std::string(protocol::trim_white_space(*text));
}

// Version "1.2.0" gives "corvalen-desktop 1.2.0 (linux)". Envelope and export both use this text,
// so the two name the client alike.
std::string client_text(std::string_view version) {
  return "corvalen-desktop " + std::string(version) + " (linux)";
}

// Any load failure becomes nullopt; the reason is dropped.
std::optional<StoredReport> report_load(const ReportContext& ctx, std::string_view draft_id) {
  auto r = load_report_draft(queue(ctx), draft_id);
  if (!r) return std::nullopt;
  return empty_attachment_contents(std::move(*r));
}

// Saves the page's version of a draft. Contents missing from the incoming report are refilled from
// the stored one before it is replaced, since the page never received them and saving its copy as
// is would lose the pictures.
Result<StoredReport> report_save_draft(const ReportContext& ctx, std::string draft_id,
                                       BugReport report) {
  const fs::path q = queue(ctx);
  auto stored = load_report_draft(q, draft_id);
  StoredReport record;
  if (stored) {
    // A page only ever holds emptied records: attachments it sends back
    // without content take theirs from the file, matched by id.
    for (auto& incoming : report.attachments) {
      // An attachment that arrives with content is new or replaced, and is taken as sent.
      if (!incoming.content.empty()) continue;
      for (const auto& kept : stored->report.attachments) {
        if (kept.id != incoming.id) continue;
        // Kind, size and redacted flag come from the file together with the content, so they keep
        // describing the same bytes whatever the page sent.
        incoming.kind = kept.kind;
        incoming.bytes = kept.bytes;
        incoming.redacted = kept.redacted;
        incoming.content = kept.content;
        break;
      }
    }
    // Starting from the stored record carries over fields the page does not send, such as the
    // creation time. The move must come after the loop above, which still reads the stored
    // attachments.
    record = std::move(*stored);
    record.draft_id = std::move(draft_id);
    record.report = std::move(report);
  } else {
    record = new_stored_report(std::move(draft_id), protocol::now_rfc3339(), std::move(report));
  }
  return emptied(save_report_draft(q, std::move(record)));
}

// Moves a captured picture from its file into the draft. Surface, picture and draft are all
// checked before anything changes, so an early failure leaves both the draft and the picture file
// as they were.
Result<StoredReport> report_attach_capture(const ReportContext& ctx, std::string_view draft_id,
                                           std::string_view surface, std::string captured_at) {
  const Surface* s = find_surface(surface);
  if (!s) return fail(ErrorCode::Invalid, not_a_surface(surface));
  auto picture = base::read_whole_file(capture_file_path(ctx.state_dir, s->id));
  if (!picture)
    return fail(ErrorCode::NotFound, "that picture is no longer here. Take another one.");
  const fs::path q = queue(ctx);
  auto record = load_report_draft(q, draft_id);
  if (!record) return fail(ErrorCode::NotFound, "there is no report to attach this to");
  auto& r = record->report;
  // A report holds one screenshot at most: the old one goes before the new one is added under the
  // fixed id "screenshot".
  std::erase_if(r.attachments, [](const auto& a) { return a.kind == AttachmentKind::Screenshot; });
  // The size recorded is that of the raw picture, not of its base64 text: a 300-byte file is
  // listed as 300 although its content takes 400 characters.
  r.attachments.push_back({"screenshot", AttachmentKind::Screenshot, std::string(s->label),
                           picture->size(), false, base64_encode(*picture)});
  r.screenshot = ScreenshotConsent{std::string(s->label), true, std::move(captured_at)};
  r.screenshot_unavailable = false;
  auto saved = save_report_draft(q, std::move(*record));
  // The picture file is removed only once the draft holding it is saved, so a failed save can be
  // tried again. A failed removal is ignored because the picture is already in the draft.
  if (!saved) return saved;
  (void)remove_capture_file(ctx.state_dir, s->id);
  return empty_attachment_contents(std::move(*saved));
}

Result<void> report_discard_capture(const ReportContext& ctx, std::string_view surface) {
  return remove_capture_file(ctx.state_dir, surface);
}

Result<CaptureResult> report_capture(const ReportContext& ctx, std::string_view surface) {
  auto result = capture_window(ctx.capture, surface, ctx.state_dir, ctx.capture_timings);
  // The failure is logged as well as returned, so it shows up among the recent events even if the
  // page drops the message.
  if (!result)
    diag_event_log().record(new_diag_event(DiagEventKind::Error, "report", "capture.unavailable",
                                           "", result.error().message));
  return result;
}

// This and the four commands below share one shape: the store function decides whether the step is
// allowed and makes the change, and emptied strips the result or passes the refusal on.
Result<StoredReport> report_approve(const ReportContext& ctx, std::string_view draft_id) {
  return emptied(approve_report(queue(ctx), draft_id, protocol::now_rfc3339()));
}

Result<StoredReport> report_enqueue(const ReportContext& ctx, std::string_view draft_id) {
  return emptied(enqueue_report(queue(ctx), draft_id));
}

Result<StoredReport> report_cancel(const ReportContext& ctx, std::string_view draft_id) {
  return emptied(cancel_report(queue(ctx), draft_id));
}

Result<StoredReport> report_record_failure(const ReportContext& ctx, std::string_view draft_id,
                                           std::string message) {
  return emptied(record_report_failure(queue(ctx), draft_id, std::move(message)));
}

Result<StoredReport> report_accept(const ReportContext& ctx, std::string_view draft_id,
                                   ReportReceipt receipt) {
  return emptied(accept_report(queue(ctx), draft_id, std::move(receipt)));
}

std::vector<StoredReport> report_sendable(const ReportContext& ctx) {
  auto list = sendable_reports(queue(ctx));
  // The loop variable must be a reference; a copy would be emptied and the list returned with its
  // contents still in place.
  for (auto& r : list) empty_attachment_contents(r.report);
  return list;
}

Result<ReportEnvelope> report_envelope(const ReportContext& ctx, std::string_view draft_id) {
  auto record = load_report_draft(queue(ctx), draft_id);
  if (!record) return fail(ErrorCode::NotFound, std::string(kNoSuchReport));
  // The envelope is built from the full record and emptied afterwards. The other way round, its
  // payload hash would be taken from a report without its pictures.
  ReportEnvelope envelope =
      report_envelope_of(*record, protocol::now_rfc3339(), client_text(ctx.app_version));
  empty_attachment_contents(envelope.report);
  return envelope;
}

namespace {

// Whether `path` is `folder` or lies below it, links and ".." resolved as far
// as they exist.
bool inside_folder(const fs::path& path, const fs::path& folder) {
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec || f.empty()) return false;
  // Compares whole path elements, not characters. For folder /a/b, the path /a/b/c uses up every
  // folder element and is inside, while /a/bc stops at "b" against "bc" and is not.
  auto [fi, pi] = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
  // A trailing separator reads as an empty last element.
  return fi == f.end() || (std::next(fi) == f.end() && fi->empty());
}

}  // namespace

// Writes one stored report to a file the user chose and returns that path. The checks run in
// order: the draft exists, the path is absolute, it lies outside the state folder, and its parent
// folder exists. Nothing is written until all have passed.
Result<std::string> report_export(const ReportContext& ctx, std::string_view draft_id,
                                  std::string path) {
  auto record = load_report_draft(queue(ctx), draft_id);
  if (!record) return fail(ErrorCode::NotFound, std::string(kNoSuchReport));
  // Holds path by reference, so path must stay unmoved until the last use of this lambda.
  const auto could_not = [&](std::string_view why) {
    return fail(ErrorCode::Io, "could not write " + path + ": " + std::string(why));
  };
  // The pages take the path from the save dialog; a relative one would land
  // wherever the program happened to start.
  if (!fs::path(path).is_absolute()) return could_not("the path must be absolute");
  // The state folder holds the program's own files (settings, chat, keys); an
  // export must never replace one of them, whatever way the path takes there.
  if (inside_folder(path, ctx.state_dir))
    return could_not("that folder holds the program's own files; choose another folder");
  // The atomic write would make missing folders; an export goes only into a
  // folder the user picked.
  std::error_code ec;
  // With the error code overload a failed lookup does not throw; it counts as a missing folder.
  if (!fs::is_directory(fs::path(path).parent_path(), ec))
    return could_not(base::os_error_text(ENOENT));
  // The record is not emptied here, so the exporter works from the attachment contents too.
  const json::Value doc =
      export_report(*record, protocol::now_rfc3339(), client_text(ctx.app_version));
  auto written = base::atomic_write_file(path, json::write_pretty(doc));
  if (!written) return could_not(written.error().message);
  return path;
}

std::string report_endpoint(const ReportContext& ctx) {
  return reporting_destination(ctx.state_dir);
}

void report_record_event(DiagEventKind kind, std::string subsystem, std::string code,
                         std::string correlation_id, std::string detail) {
  // The texts go in as given; the log's record function redacts and shortens them.
  diag_event_log().record(new_diag_event(kind, std::move(subsystem), std::move(code),
                                         std::move(correlation_id), std::move(detail)));
}

std::vector<DiagEvent> report_events() {
  // The current time sets the end of the window, so old events drop out of the answer even when
  // nothing new was logged.
  return diag_event_log().recent(protocol::now_rfc3339());
}

json::Value report_diagnostics(const ReportContext& ctx, std::string subsystem,
                               std::string correlation_id) {
  return json::Value::object({{"app", ctx.app_version},
                              {"protocol", kProtocolVersion},
                              {"os", "linux"},
                              {"arch", build_arch()},
                              {"subsystem", std::move(subsystem)},
                              {"correlationId", std::move(correlation_id)},
                              {"capturedAt", protocol::now_rfc3339()}});
}

std::vector<CaptureSurface> report_surfaces(const ReportContext& ctx) {
  std::vector<CaptureSurface> out;
  for (const auto& s : kSurfaces) {
    bool available = false;
    // Without a capture backend every surface is listed as unavailable. Support is asked about
    // only once the window has been found.
    if (ctx.capture && ctx.capture->find_window(s.id)) available = ctx.capture->supported();
    out.push_back({std::string(s.id), std::string(s.label), std::string(s.caution), available});
  }
  return out;
}

// The envelope is first checked against the queue; a refusal there returns before anything is
// posted. The destination is read at the moment of sending, so a changed setting applies to the
// next submission.
Result<ReportSubmitReply> report_submit(const ReportContext& ctx, ReportEnvelope envelope) {
  auto prepared = prepare_submission(queue(ctx), std::move(envelope));
  if (!prepared) return std::unexpected(prepared.error());
  return post_report(reporting_destination(ctx.state_dir), *prepared, ctx.submit_timings);
}

}  // namespace corvalen::report
