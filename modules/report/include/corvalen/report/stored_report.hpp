#pragma once

// One report draft as its file holds it: the draft's id and creation time, the
// report as last saved, its sending state and the user's approval. The file is
// pretty JSON read back strictly; the pages get the same record as compact JSON
// (the draft view).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/json/json.hpp"
#include "corvalen/report/records.hpp"

namespace corvalen::report {

enum class ReportState : std::uint8_t { Draft, Queued, Accepted, Cancelled, Failed };

struct ReportSubmission {
  std::string submission_id;
  std::string payload_hash;
  ReportState state = ReportState::Draft;
  std::uint32_t attempts = 0;
  std::string last_error;
  std::optional<ReportReceipt> receipt;

  friend bool operator==(const ReportSubmission&, const ReportSubmission&) = default;
};

struct ReportApproval {
  std::string payload_hash;
  std::string approved_at;

  friend bool operator==(const ReportApproval&, const ReportApproval&) = default;
};

struct StoredReport {
  std::string draft_id;
  std::string created_at;
  BugReport report;
  ReportSubmission submission;
  std::optional<ReportApproval> approval;

  friend bool operator==(const StoredReport&, const StoredReport&) = default;
};

// The file text: pretty, two spaces per level, nothing after the closing brace.
std::string write_stored_report(const StoredReport& record);

// The file's bytes as a record, or the reader's message (shown nowhere: a file
// that does not read counts as absent).
std::expected<StoredReport, json::Error> parse_stored_report(std::string_view bytes);

// The draft view: the same record as compact JSON.
std::string write_report_draft(const StoredReport& record);

// The record with every attachment's content emptied, as the pages receive it.
StoredReport empty_attachment_contents(StoredReport record);
void empty_attachment_contents(BugReport& report);

std::string_view report_state_text(ReportState state);
json::Value report_state_value(ReportState state);
json::Value report_approval_value(const std::optional<ReportApproval>& approval);

}  // namespace corvalen::report

namespace corvalen::json {

template <>
struct Enum<report::ReportState> {
  static constexpr std::string_view name = "ReportState";
  static constexpr std::array<std::string_view, 5> variants{"draft", "queued", "accepted",
                                                            "cancelled", "failed"};
};

template <>
struct Record<report::ReportSubmission> {
  using R = report::ReportSubmission;
  static constexpr std::string_view name = "ReportSubmission";
  static constexpr auto fields = std::tuple{
      required("submissionId", &R::submission_id),
      required("payloadHash", &R::payload_hash),
      required("state", &R::state),
      defaulted("attempts", &R::attempts),
      defaulted("lastError", &R::last_error),
      optional("receipt", &R::receipt),
  };
};

template <>
struct Record<report::ReportApproval> {
  using R = report::ReportApproval;
  static constexpr std::string_view name = "ReportApproval";
  static constexpr auto fields = std::tuple{
      required("payloadHash", &R::payload_hash),
      required("approvedAt", &R::approved_at),
  };
};

template <>
struct Record<report::StoredReport> {
  using R = report::StoredReport;
  static constexpr std::string_view name = "StoredReport";
  static constexpr auto fields = std::tuple{
      required("draftId", &R::draft_id),  required("createdAt", &R::created_at),
      required("report", &R::report),     required("submission", &R::submission),
      optional("approval", &R::approval),
  };
};

}  // namespace corvalen::json
