#pragma once

// The records a bug report travels in: the report body with its attachments,
// recorded events and picture consent, the envelope it is sent in and the
// receipt the receiver answers with. Each is declared once as a field table;
// the table gives the object and positional forms from text and from a parsed
// value, and the compact and pretty writers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::report {

enum class AttachmentKind : std::uint8_t { Logs, Diagnostics, Screenshot };

struct ReportAttachment {
  std::string id;
  AttachmentKind kind = AttachmentKind::Logs;
  std::string label;
  std::uint64_t bytes = 0;
  bool redacted = false;
  std::string content;  // standard Base64 with padding; empty for no content

  friend bool operator==(const ReportAttachment&, const ReportAttachment&) = default;
};

struct ScreenshotConsent {
  std::string surface;  // the surface's label, shown to the user
  bool included = false;
  std::string captured_at;

  friend bool operator==(const ScreenshotConsent&, const ScreenshotConsent&) = default;
};

enum class DiagEventKind : std::uint8_t { Error, Connection, Subsystem, Lifecycle };

struct DiagEvent {
  std::string at;
  DiagEventKind kind = DiagEventKind::Error;
  std::string subsystem;
  std::string code;
  std::string correlation_id;
  std::string detail;

  friend bool operator==(const DiagEvent&, const DiagEvent&) = default;
};

// Counts of replacements by kind name, in byte order of the names.
using RedactionTally = std::map<std::string, std::uint32_t>;

struct BugReport {
  std::string title;
  std::string what_happened;
  std::string expected;
  std::string steps;
  std::string contact;
  json::Value diagnostics;  // any JSON value, null when missing
  std::vector<ReportAttachment> attachments;
  std::vector<DiagEvent> events;
  std::optional<ScreenshotConsent> screenshot;
  RedactionTally redactions;
  bool screenshot_unavailable = false;

  friend bool operator==(const BugReport&, const BugReport&) = default;
};

struct ReportEnvelope {
  std::string submission_id;
  std::string payload_hash;
  std::string sent_at;
  std::string client;
  BugReport report;

  friend bool operator==(const ReportEnvelope&, const ReportEnvelope&) = default;
};

struct ReportReceipt {
  std::string report_id;
  std::string received_at;
  std::string submission_id;
  bool owner_notified = false;

  friend bool operator==(const ReportReceipt&, const ReportReceipt&) = default;
};

// A record as a JSON value: objects at every depth in byte order of their keys,
// which is the order the payload hash, the export and the submission body need.
template <class T>
json::Value to_value(const T& record) {
  return *json::parse(json::to_compact(record));
}

}  // namespace corvalen::report

namespace corvalen::json {

template <>
struct Enum<report::AttachmentKind> {
  static constexpr std::string_view name = "AttachmentKind";
  static constexpr std::array<std::string_view, 3> variants{"logs", "diagnostics", "screenshot"};
};

template <>
struct Enum<report::DiagEventKind> {
  static constexpr std::string_view name = "DiagEventKind";
  static constexpr std::array<std::string_view, 4> variants{"error", "connection", "subsystem",
                                                            "lifecycle"};
};

template <>
struct Record<report::ReportAttachment> {
  using R = report::ReportAttachment;
  static constexpr std::string_view name = "ReportAttachment";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("kind", &R::kind),
      required("label", &R::label),
      required("bytes", &R::bytes),
      defaulted("redacted", &R::redacted),
      defaulted("content", &R::content),
  };
};

template <>
struct Record<report::ScreenshotConsent> {
  using R = report::ScreenshotConsent;
  static constexpr std::string_view name = "ScreenshotConsent";
  static constexpr auto fields = std::tuple{
      required("surface", &R::surface),
      required("included", &R::included),
      required("capturedAt", &R::captured_at),
  };
};

template <>
struct Record<report::DiagEvent> {
  using R = report::DiagEvent;
  static constexpr std::string_view name = "DiagEvent";
  static constexpr auto fields = std::tuple{
      required("at", &R::at),
      required("kind", &R::kind),
      required("subsystem", &R::subsystem),
      required("code", &R::code),
      defaulted("correlationId", &R::correlation_id),
      defaulted("detail", &R::detail),
  };
};

template <>
struct Record<report::BugReport> {
  using R = report::BugReport;
  static constexpr std::string_view name = "BugReport";
  static constexpr auto fields = std::tuple{
      required("title", &R::title),
      required("whatHappened", &R::what_happened),
      defaulted("expected", &R::expected),
      defaulted("steps", &R::steps),
      defaulted("contact", &R::contact),
      defaulted("diagnostics", &R::diagnostics),
      defaulted("attachments", &R::attachments),
      defaulted("events", &R::events),
      optional("screenshot", &R::screenshot),
      defaulted("redactions", &R::redactions),
      defaulted("screenshotUnavailable", &R::screenshot_unavailable),
  };
};

template <>
struct Record<report::ReportEnvelope> {
  using R = report::ReportEnvelope;
  static constexpr std::string_view name = "ReportEnvelope";
  static constexpr auto fields = std::tuple{
      required("submissionId", &R::submission_id),
      required("payloadHash", &R::payload_hash),
      required("sentAt", &R::sent_at),
      defaulted("client", &R::client),
      required("report", &R::report),
  };
};

template <>
struct Record<report::ReportReceipt> {
  using R = report::ReportReceipt;
  static constexpr std::string_view name = "ReportReceipt";
  static constexpr auto fields = std::tuple{
      required("reportId", &R::report_id),
      required("receivedAt", &R::received_at),
      required("submissionId", &R::submission_id),
      defaulted("ownerNotified", &R::owner_notified),
  };
};

}  // namespace corvalen::json
