#pragma once

// The report store: one file per draft in the folder "reports" of the queue
// directory, changed by reading it, changing the record and replacing the file
// atomically. It keeps nothing between calls and takes no lock; of two changes
// of one draft the last write wins.
//
// A draft id becomes a file name, so only [A-Za-z0-9_-]{1,128} is accepted;
// any other id names no report and touches no file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/base/error.hpp"
#include "corvalen/report/stored_report.hpp"

namespace corvalen::report {

inline constexpr std::string_view kNoSuchReport = "no such report";

bool is_valid_draft_id(std::string_view draft_id);

// <queue>/reports/<draft id>.json
std::filesystem::path report_file_path(const std::filesystem::path& queue_dir,
                                       std::string_view draft_id);

// The record in a file, or nothing when it is missing, unreadable or broken.
std::optional<StoredReport> load_stored_report(const std::filesystem::path& file);
std::optional<StoredReport> load_report_draft(const std::filesystem::path& queue_dir,
                                              std::string_view draft_id);

// A fresh record for the first save of a draft.
StoredReport new_stored_report(std::string draft_id, std::string created_at, BugReport report);

// Errors carry the sentence the pages are shown: NotFound "no such report", Io
// with the file system's text, Cancelled, Conflict (already accepted, changed
// since review, cancelled after a receipt) and Invalid (over an attachment
// limit).
Result<StoredReport> save_report_draft(const std::filesystem::path& queue_dir, StoredReport record);
Result<StoredReport> approve_report(const std::filesystem::path& queue_dir,
                                    std::string_view draft_id, std::string approved_at);
Result<StoredReport> enqueue_report(const std::filesystem::path& queue_dir,
                                    std::string_view draft_id);
Result<StoredReport> record_report_failure(const std::filesystem::path& queue_dir,
                                           std::string_view draft_id, std::string message);
Result<StoredReport> accept_report(const std::filesystem::path& queue_dir,
                                   std::string_view draft_id, ReportReceipt receipt);
Result<StoredReport> cancel_report(const std::filesystem::path& queue_dir,
                                   std::string_view draft_id);

// Queued drafts by createdAt, then draftId; files that do not read are skipped.
std::vector<StoredReport> sendable_reports(const std::filesystem::path& queue_dir);

std::optional<StoredReport> find_report_by_submission(const std::filesystem::path& queue_dir,
                                                      std::string_view submission_id);

ReportEnvelope report_envelope_of(const StoredReport& record, std::string sent_at,
                                  std::string client);

}  // namespace corvalen::report
