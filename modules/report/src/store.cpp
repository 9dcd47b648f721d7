/*
 * Keeps each bug report draft as one JSON file in the reports folder of the queue directory and
 * moves it between the draft, queued, accepted, failed and cancelled states. A change to a stored
 * draft loads the file, checks and edits the record in memory, then writes the whole record back,
 * so nothing is held between calls. The payload hash ties the steps together: saving computes it,
 * approving copies it, and queueing goes ahead only while the two agree. A new record therefore
 * has to be saved, approved and enqueued in that order.
 */
#include "corvalen/report/store.hpp"

#include <algorithm>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/io.hpp"
#include "corvalen/report/assembly.hpp"
#include "corvalen/report/payload_hash.hpp"

namespace corvalen::report {
namespace {

namespace fs = std::filesystem;

// The id becomes a file name, so its length is bounded: with ".json" added, a name has at most 133
// characters.
constexpr std::size_t kMaxDraftIdLength = 128;

std::unexpected<Error> no_such_report() {
  return fail(ErrorCode::NotFound, std::string(kNoSuchReport));
}

std::unexpected<Error> cancelled() {
  return fail(ErrorCode::Cancelled, "this report was cancelled");
}

std::unexpected<Error> already_accepted(const ReportReceipt& receipt) {
  return fail(ErrorCode::Conflict, "already accepted as " + receipt.report_id);
}

// Callers dereference the receipt as soon as this returns true, so testing the state alone would
// not be enough.
bool is_accepted_with_receipt(const StoredReport& r) {
  return r.submission.state == ReportState::Accepted && r.submission.receipt.has_value();
}

// The record comes back to the caller only once the file write has succeeded; otherwise the write
// error is returned in its place.
Result<StoredReport> write(const fs::path& queue_dir, StoredReport record) {
  auto written = base::atomic_write_file(report_file_path(queue_dir, record.draft_id),
                                         write_stored_report(record));
  if (!written) return std::unexpected(std::move(written.error()));
  return record;
}

// Loads a draft, lets `change` check and change it, and writes it back.
template <class F>
Result<StoredReport> change_draft(const fs::path& queue_dir, std::string_view draft_id, F change) {
  // A malformed id, a missing file and an unparseable file all come back empty, so all three are
  // reported as NotFound.
  auto record = load_report_draft(queue_dir, draft_id);
  if (!record) return no_such_report();
  // A refusal returns before the write, so edits already made to the loaded copy are dropped and
  // the file stays as it was.
  if (auto refused = change(*record); !refused) return std::unexpected(refused.error());
  return write(queue_dir, std::move(*record));
}

}  // namespace

// The id is put into a path, and leaving out dots and slashes stops one like "../x" from pointing
// outside the reports folder.
bool is_valid_draft_id(std::string_view draft_id) {
  if (draft_id.empty() || draft_id.size() > kMaxDraftIdLength) return false;
  return std::all_of(draft_id.begin(), draft_id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// Joins the id without checking it; load_report_draft and save_report_draft validate it first.
fs::path report_file_path(const fs::path& queue_dir, std::string_view draft_id) {
  return queue_dir / "reports" / (std::string(draft_id) + ".json");
}

// Any read or parse failure gives nullopt, which lets for_each_stored pass over a stray file
// instead of stopping at it.
std::optional<StoredReport> load_stored_report(const fs::path& file) {
  auto bytes = base::read_whole_file(file);
  if (!bytes) return std::nullopt;
  auto record = parse_stored_report(*bytes);
  if (!record) return std::nullopt;
  return std::move(*record);
}

std::optional<StoredReport> load_report_draft(const fs::path& queue_dir,
                                              std::string_view draft_id) {
  if (!is_valid_draft_id(draft_id)) return std::nullopt;
  return load_stored_report(report_file_path(queue_dir, draft_id));
}

// Writes nothing to disk. The submission keeps its defaults until save_report_draft fills in the
// hash and submission id.
StoredReport new_stored_report(std::string draft_id, std::string created_at, BugReport report) {
  StoredReport record;
  record.draft_id = std::move(draft_id);
  record.created_at = std::move(created_at);
  record.report = std::move(report);
  return record;
}

Result<StoredReport> save_report_draft(const fs::path& queue_dir, StoredReport record) {
  if (!is_valid_draft_id(record.draft_id)) return no_such_report();
  auto& sub = record.submission;
  if (sub.state == ReportState::Cancelled) return cancelled();
  if (is_accepted_with_receipt(record)) return already_accepted(*sub.receipt);

  // Assembly can rewrite texts and drop attachments, so it must come before the limit check and
  // the hash. A hash taken earlier would not match the stored report when prepare_submission
  // computes it again.
  assemble_bug_report(record.report);
  if (auto refusal = check_attachment_limits(record.report))
    return fail(ErrorCode::Invalid, std::move(*refusal));

  const std::string hash = report_payload_hash(record.report);
  // The submission id is built from the draft id and the hash, so saving unchanged content keeps
  // it. If the hash of draft "d1" goes from "ab" to "cd", the id goes from sub_d1_ab to sub_d1_cd.
  if (hash != sub.payload_hash || sub.submission_id.empty()) {
    // Past attempts, the last error and the receipt belong to the old payload, so changed content
    // puts a report that was queued or tried back to Draft with a zero count.
    const bool untouched = sub.state == ReportState::Draft && sub.attempts == 0;
    sub.submission_id = "sub_" + record.draft_id + "_" + hash;
    sub.payload_hash = hash;
    if (!untouched) {
      sub.last_error.clear();
      sub.receipt.reset();
      sub.attempts = 0;
      sub.state = ReportState::Draft;
    }
  }
  // An approval covers only the content it was given for. An edit removes it, while saving the
  // same content again keeps it.
  if (record.approval && record.approval->payload_hash != sub.payload_hash) record.approval.reset();
  return write(queue_dir, std::move(record));
}

Result<StoredReport> approve_report(const fs::path& queue_dir, std::string_view draft_id,
                                    std::string approved_at) {
  return change_draft(queue_dir, draft_id, [&](StoredReport& r) -> Result<void> {
    if (r.submission.state == ReportState::Cancelled) return cancelled();
    if (is_accepted_with_receipt(r)) return already_accepted(*r.submission.receipt);
    // Stores the hash from the last save, which enqueue_report and prepare_submission later
    // compare against.
    r.approval = ReportApproval{r.submission.payload_hash, std::move(approved_at)};
    return {};
  });
}

Result<StoredReport> enqueue_report(const fs::path& queue_dir, std::string_view draft_id) {
  return change_draft(queue_dir, draft_id, [&](StoredReport& r) -> Result<void> {
    auto& sub = r.submission;
    if (!r.approval || r.approval->payload_hash != sub.payload_hash)
      return fail(ErrorCode::Conflict, "this report has changed since it was reviewed");
    // An accepted record may lack a receipt, so one is built around the submission id rather than
    // dereferencing an empty optional.
    if (sub.state == ReportState::Accepted)
      return already_accepted(sub.receipt.value_or(ReportReceipt{"", "", sub.submission_id}));
    if (sub.state == ReportState::Cancelled) return cancelled();
    // A Failed report can be queued again this way. Its attempt count is kept, so after five
    // failures a single further one marks it Failed again.
    sub.state = ReportState::Queued;
    return {};
  });
}

// A failure recorded against a cancelled or accepted report is counted but
// leaves the state alone: turning it into "failed" would make a cancelled
// report sendable again, or an accepted one sendable a second time.
Result<StoredReport> record_report_failure(const fs::path& queue_dir, std::string_view draft_id,
                                           std::string message) {
  return change_draft(queue_dir, draft_id, [&](StoredReport& r) -> Result<void> {
    auto& sub = r.submission;
    // Stops at the maximum, because wrapping to 0 would start the count towards Failed over again.
    if (sub.attempts < UINT32_MAX) ++sub.attempts;
    sub.last_error = std::move(message);
    const bool settled = sub.state == ReportState::Cancelled || sub.state == ReportState::Accepted;
    // The first four failures leave a Queued report queued, so sendable_reports still lists it;
    // the fifth (5 > 4) makes it Failed.
    if (sub.attempts > 4 && !settled) sub.state = ReportState::Failed;
    return {};
  });
}

// Does not use change_draft, because the cancelled case must write the receipt and still return an
// error, and change_draft skips the write on an error.
Result<StoredReport> accept_report(const fs::path& queue_dir, std::string_view draft_id,
                                   ReportReceipt receipt) {
  auto record = load_report_draft(queue_dir, draft_id);
  if (!record) return no_such_report();
  auto& sub = record->submission;
  if (sub.state != ReportState::Cancelled) {
    sub.state = ReportState::Accepted;
    sub.receipt = std::move(receipt);
    sub.last_error.clear();
    return write(queue_dir, std::move(*record));
  }
  // Copied now because the receipt is moved away on the next line and the message below still
  // needs the id.
  const std::string report_id = receipt.report_id;
  sub.receipt = std::move(receipt);
  auto written = write(queue_dir, std::move(*record));
  if (!written) return written;
  return fail(ErrorCode::Conflict,
              "cancelled, but a copy had already reached the receiver as " + report_id);
}

Result<StoredReport> cancel_report(const fs::path& queue_dir, std::string_view draft_id) {
  return change_draft(queue_dir, draft_id, [&](StoredReport& r) -> Result<void> {
    if (is_accepted_with_receipt(r)) return already_accepted(*r.submission.receipt);
    r.submission.state = ReportState::Cancelled;
    return {};
  });
}

namespace {

// Visits records in directory order, which is unspecified, until `visit` returns false. A missing
// reports folder counts as an empty queue.
template <class F>
void for_each_stored(const fs::path& queue_dir, F visit) {
  std::error_code ec;
  fs::directory_iterator it(queue_dir / "reports", ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    auto record = load_stored_report(it->path());
    if (record && !visit(std::move(*record))) return;
  }
}

}  // namespace

std::vector<StoredReport> sendable_reports(const fs::path& queue_dir) {
  std::vector<StoredReport> out;
  for_each_stored(queue_dir, [&](StoredReport r) {
    if (r.submission.state == ReportState::Queued) out.push_back(std::move(r));
    return true;
  });
  // Puts the smallest created_at first and breaks ties by draft id, so the result does not depend
  // on directory order.
  std::stable_sort(out.begin(), out.end(), [](const StoredReport& a, const StoredReport& b) {
    if (a.created_at != b.created_at) return a.created_at < b.created_at;
    return a.draft_id < b.draft_id;
  });
  return out;
}

std::optional<StoredReport> find_report_by_submission(const fs::path& queue_dir,
                                                      std::string_view submission_id) {
  // An empty id would otherwise match any stored record whose submission id was never filled in.
  if (submission_id.empty()) return std::nullopt;
  std::optional<StoredReport> found;
  for_each_stored(queue_dir, [&](StoredReport r) {
    if (r.submission.submission_id != submission_id) return true;
    found = std::move(r);
    return false;
  });
  return found;
}

ReportEnvelope report_envelope_of(const StoredReport& record, std::string sent_at,
                                  std::string client) {
  return ReportEnvelope{record.submission.submission_id, record.submission.payload_hash,
                        std::move(sent_at), std::move(client), record.report};
}

}  // namespace corvalen::report
