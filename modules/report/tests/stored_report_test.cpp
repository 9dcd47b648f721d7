/*
 * Checks the JSON form of a stored report in both directions: a full record must survive writing
 * and reading, and a minimal file must take defaults. Hand-made files then mark out what the
 * reader accepts, from number ranges to nesting depth. Two writers are covered, an indented one
 * for the file and a compact one on a single line. The last tests look at the separate JSON values
 * for approval and state, and at dropping attachment contents.
 */
#include <gtest/gtest.h>

#include "corvalen/report/stored_report.hpp"

namespace corvalen::report {
namespace {

// Fills the optional receipt and approval as well, so that the round trip covers them. The
// attachment's "YWJj" decodes to 3 bytes, matching its declared size.
StoredReport sample() {
  StoredReport r;
  r.draft_id = "d1";
  r.created_at = "2026-01-02T03:04:05Z";
  r.report.title = "t\n\"q\"";
  r.report.what_happened = "é\x01";
  r.report.attachments.push_back({"a", AttachmentKind::Logs, "log", 3, true, "YWJj"});
  r.report.diagnostics = json::Value::object({{"z", 1}, {"a", json::Value::array({true})}});
  r.submission = {"sub_d1_00", "00",   ReportState::Queued,
                  2,           "boom", ReportReceipt{"r", "t", "sub_d1_00", true}};
  r.approval = ReportApproval{"00", "2026-01-02T03:04:06Z"};
  return r;
}

TEST(StoredReportFile, RoundTripsToTheSameBytes) {
  const StoredReport r = sample();
  const std::string text = write_stored_report(r);
  EXPECT_TRUE(text.starts_with("{\n  \"draftId\": \"d1\",\n  \"createdAt\""));
  EXPECT_TRUE(text.ends_with("\n}"));
  EXPECT_NE(text.find(R"("title": "t\n\"q\"")"), std::string::npos);
  EXPECT_NE(text.find("\"whatHappened\": \"é\\u0001\""), std::string::npos);
  EXPECT_NE(text.find("\"attachments\": [\n      {\n        \"id\": \"a\","), std::string::npos);
  auto back = parse_stored_report(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, r);
  // Equal records alone would not prove a stable file; writing the parsed record again must also
  // give the same bytes.
  EXPECT_EQ(write_stored_report(*back), text);
  EXPECT_EQ(write_report_draft(r).find('\n'), std::string::npos);
}

TEST(StoredReportFile, MinimalFileTakesDefaults) {
  auto r = parse_stored_report(
      R"({"draftId":"d","createdAt":"c","report":{"title":"t","whatHappened":"w"},)"
      R"("submission":{"submissionId":"s","payloadHash":"h","state":"queued"}})");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->approval);
  EXPECT_EQ(r->submission.attempts, 0u);
  EXPECT_EQ(r->submission.last_error, "");
  EXPECT_FALSE(r->submission.receipt);
  // Members absent from the input are written out with their defaults, and an absent receipt,
  // approval or screenshot becomes an explicit null.
  EXPECT_EQ(write_report_draft(*r),
            R"({"draftId":"d","createdAt":"c","report":{"title":"t","whatHappened":"w",)"
            R"("expected":"","steps":"","contact":"","diagnostics":null,"attachments":[],)"
            R"("events":[],"screenshot":null,"redactions":{},"screenshotUnavailable":false},)"
            R"("submission":{"submissionId":"s","payloadHash":"h","state":"queued","attempts":0,)"
            R"("lastError":"","receipt":null},"approval":null})");
}

// The extra text goes in just before the submission member, so it must bring its own trailing
// comma.
std::string file_with(std::string_view submission, std::string_view extra = "") {
  return std::string(
             R"({"draftId":"d","createdAt":"c","report":{"title":"t","whatHappened":"w"},)") +
         std::string(extra) + R"("submission":)" + std::string(submission) + "}";
}

TEST(StoredReportFile, StrictReading) {
  // Left without its closing brace so that a case can append members before closing it.
  const std::string base = R"({"submissionId":"s","payloadHash":"h","state":"draft")";
  // Attempts must be an integer from 0 to 4294967295; one more, a negative number or even 2.0 is
  // refused. Null is fine for the optional receipt and approval but not for attempts or lastError.
  // A state may also be an object with the state as its key, and the submission an array in field
  // order. Unknown members are skipped, but a repeated known one is an error, as is anything but
  // white space after the end.
  struct Case {
    std::string text;
    bool reads;
  } cases[] = {
      {file_with(base + "}", R"("approval":null,)"), true},
      {file_with(base + R"(,"receipt":null})"), true},
      {file_with(base + R"(,"attempts":4294967295})"), true},
      {file_with(base + R"(,"attempts":4294967296})"), false},
      {file_with(base + R"(,"attempts":-1})"), false},
      {file_with(base + R"(,"attempts":2.0})"), false},
      {file_with(base + R"(,"attempts":null})"), false},
      {file_with(base + R"(,"lastError":null})"), false},
      {file_with("null"), false},
      {file_with(R"({"submissionId":"s","payloadHash":"h","state":"Queued"})"), false},
      {file_with(R"({"submissionId":"s","payloadHash":"h","state":{"queued":null}})"), true},
      {file_with(R"(["s","h","queued"])"), true},
      {file_with(base + "}", R"("draftId":"d",)"), false},
      {file_with(base + "}", R"("extra":{"deep":[[[[1]]]]},)"), true},
      {file_with(base + "}") + " \n\r\t", true},
      {file_with(base + "}") + " x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stored_report(c.text).has_value(), c.reads) << c.text;
}

TEST(StoredReportFile, NestingLimit) {
  // The top-level object and the report make two levels; the arrays the rest.
  const auto nested = [](std::size_t levels) {
    // For 127 levels this opens and closes 125 arrays, the deepest text that still reads; 128
    // levels are refused. The argument must be at least 2, since the unsigned subtraction would
    // wrap.
    std::string d = std::string(levels - 2, '[') + std::string(levels - 2, ']');
    return R"({"draftId":"d","createdAt":"c","report":{"title":"t","whatHappened":"w","diagnostics":)" +
           d + R"(},"submission":{"submissionId":"s","payloadHash":"h","state":"draft"}})";
  };
  EXPECT_TRUE(parse_stored_report(nested(127)));
  EXPECT_FALSE(parse_stored_report(nested(128)));
}

TEST(StoredReportFile, ValueForms) {
  // A JSON value lists its members sorted by name, so approvedAt comes first although the struct
  // takes the hash first.
  EXPECT_EQ(json::write_compact(report_approval_value(ReportApproval{"h", "t"})),
            R"({"approvedAt":"t","payloadHash":"h"})");
  EXPECT_TRUE(report_approval_value(std::nullopt).is_null());
  EXPECT_EQ(report_state_value(ReportState::Cancelled), json::Value("cancelled"));
}

TEST(StoredReportFile, EmptyingKeepsSizes) {
  StoredReport r = empty_attachment_contents(sample());
  EXPECT_EQ(r.report.attachments[0].content, "");
  // The size has to outlive the content, because it can no longer be worked out from an empty
  // string.
  EXPECT_EQ(r.report.attachments[0].bytes, 3u);
}

}  // namespace
}  // namespace corvalen::report
