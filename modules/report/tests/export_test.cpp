/*
 * Builds a stored report by hand and checks the document made from it for export: key order, which
 * parts of the record are written, and the hash that ties the report to the document.
 */
#include <gtest/gtest.h>

#include "corvalen/report/export.hpp"
#include "corvalen/report/payload_hash.hpp"

namespace corvalen::report {
namespace {

TEST(ReportExport, KeySortedDocument) {
  StoredReport r;
  r.draft_id = "d";
  r.created_at = "c";
  r.report = {.title = "t", .what_happened = "w"};
  r.report.attachments.push_back({"a", AttachmentKind::Logs, "l", 1, true, "YQ=="});
  // The 3 attempts and the "err" text are there so that the checks below can show they are left
  // out of the document.
  r.submission = {"sub", report_payload_hash(r.report), ReportState::Cancelled, 3, "err"};
  const json::Value doc = export_report(r, "now", "corvalen-desktop 1.0.0 (linux)");
  const std::string text = json::write_compact(doc);
  EXPECT_TRUE(text.starts_with(
      R"x({"approval":null,"client":"corvalen-desktop 1.0.0 (linux)","corvalenReportExport":1,)x"
      R"("createdAt":"c","draftId":"d","exported":"now","payloadHash":")"))
      << text;
  EXPECT_NE(text.find(R"("receipt":null,"report":{"attachments":[{"bytes":1,"content":"YQ==",)"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(R"("state":"cancelled","submissionId":"sub"})")) << text;
  EXPECT_EQ(text.find("attempts"), std::string::npos);
  EXPECT_EQ(text.find("lastError"), std::string::npos);
  // The hash can be recomputed from the "report" member alone, so a reader of the file can check
  // it without the rest of the document.
  EXPECT_EQ(doc.find("payloadHash")->as_string(), payload_hash(*doc.find("report")));

  r.approval = ReportApproval{"h", "at"};
  r.submission.receipt = ReportReceipt{"rep", "t", "sub", true};
  const json::Value with = export_report(r, "later", "x");
  // Approval and receipt were null above; once set, they are written as nested objects with sorted
  // keys. The approval's hash is copied as recorded, so "h" stays "h".
  EXPECT_EQ(json::write_compact(*with.find("approval")),
            R"({"approvedAt":"at","payloadHash":"h"})");
  EXPECT_EQ(json::write_compact(*with.find("receipt")),
            R"({"ownerNotified":true,"receivedAt":"t","reportId":"rep","submissionId":"sub"})");
}

}  // namespace
}  // namespace corvalen::report
