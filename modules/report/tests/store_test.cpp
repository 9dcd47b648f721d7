/*
 * Takes reports through saving, approval, queueing, failures, cancelling and acceptance, using
 * real files in a temporary directory. The steps share nothing but those files, so their order
 * matters: a draft must be saved before it can be approved, and approved before it can be queued.
 * The tests check both the record a step returns and what a later load finds on disk. Refused
 * steps are checked by their exact message, and in some tests also by what they leave on disk.
 */
#include <gtest/gtest.h>

#include "corvalen/report/assembly.hpp"
#include "corvalen/report/payload_hash.hpp"
#include "corvalen/report/store.hpp"
#include "temp_dir.hpp"

namespace corvalen::report {
namespace {

using store::testing::TempDir;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test begins with its own directory and
// may reuse ids such as "d1".
class ReportStore : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path queue() const { return dir.path(); }

  StoredReport saved(std::string id, std::string title = "t", std::string created = "c") {
    auto r = save_report_draft(
        queue(), new_stored_report(id, created, BugReport{.title = title, .what_happened = "w"}));
    EXPECT_TRUE(r) << r.error().message;
    return *r;
  }
  // Saves the stored record again with a new title, as report_save_draft does.
  Result<StoredReport> resave(std::string id, std::string title) {
    // Dereferences the load without a check, so the draft must already exist. Starting from the
    // stored record carries its submission and approval into the save.
    auto r = *load_report_draft(queue(), id);
    r.report.title = title;
    return save_report_draft(queue(), r);
  }
  StoredReport queued(std::string id, std::string created = "c") {
    saved(id, "t", created);
    // Queueing is refused without an approval of the current content, so this has to come between
    // the save and the enqueue.
    EXPECT_TRUE(approve_report(queue(), id, "now"));
    auto r = enqueue_report(queue(), id);
    EXPECT_TRUE(r);
    return *r;
  }
};

TEST_F(ReportStore, SaveKeepsIdAndApprovalUntilTheContentChanges) {
  StoredReport first = saved("d1");
  const std::string hash = report_payload_hash(first.report);
  // The submission id is built from the draft id and the payload hash, so it stays the same for as
  // long as the content does.
  EXPECT_EQ(first.submission.submission_id, "sub_d1_" + hash);
  EXPECT_EQ(first.submission.payload_hash, hash);
  EXPECT_EQ(first.submission.state, ReportState::Draft);
  EXPECT_EQ(*load_report_draft(queue(), "d1"), first);

  ASSERT_TRUE(approve_report(queue(), "d1", "now"));
  // The title is "t" again, so the hash does not move and the approval given above still holds.
  auto same = resave("d1", "t");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->submission.submission_id, first.submission.submission_id);
  ASSERT_TRUE(same->approval);
  EXPECT_EQ(same->approval->payload_hash, hash);

  // Queued with failures: a changed save starts over as a draft without approval.
  ASSERT_TRUE(enqueue_report(queue(), "d1"));
  // Leaves one attempt and the error "boom" in the file, so that the checks below can tell a reset
  // from values that were never set.
  ASSERT_TRUE(record_report_failure(queue(), "d1", "boom"));
  auto changed = resave("d1", "t2");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->submission.submission_id, first.submission.submission_id);
  EXPECT_EQ(changed->submission.state, ReportState::Draft);
  EXPECT_EQ(changed->submission.attempts, 0u);
  EXPECT_EQ(changed->submission.last_error, "");
  EXPECT_FALSE(changed->approval);
  // Only the submission and the approval start over; the creation time stays with the draft.
  EXPECT_EQ(changed->created_at, "c");
}

TEST_F(ReportStore, RefusalsLeaveTheFileAlone) {
  saved("d1");
  const std::string before = store::testing::slurp(report_file_path(queue(), "d1"));
  // Nothing has approved this draft, and the refusal reads the same as for content changed after
  // approval.
  auto e = enqueue_report(queue(), "d1");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message, "this report has changed since it was reviewed");

  auto r = *load_report_draft(queue(), "d1");
  // The size comes from the content, not from the declared 0 bytes: 8,388,608 Base64 characters
  // stand for 6,291,456 bytes, which is 6.0 MB and over the limit of 5.0 MB.
  r.report.attachments.push_back(
      {"x", AttachmentKind::Logs, "big.log", 0, false, std::string(8'388'608, 'A')});
  auto over = save_report_draft(queue(), r);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "big.log is 6.0 MB and the limit for this kind of attachment is 5.0 MB. Remove it or "
            "attach less.");
  EXPECT_EQ(store::testing::slurp(report_file_path(queue(), "d1")), before);

  // The unary plus turns each lambda into a plain function pointer; without it the list would hold
  // three different types and would not compile.
  for (auto op : {+[](const fs::path& q) { return enqueue_report(q, "none"); },
                  +[](const fs::path& q) { return cancel_report(q, "none"); },
                  +[](const fs::path& q) { return approve_report(q, "none", "t"); }}) {
    auto missing = op(queue());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "no such report");
  }
}

TEST_F(ReportStore, FailuresCountAndTheFifthFails) {
  queued("d1");
  for (int i = 1; i <= 4; ++i) {
    auto r = record_report_failure(queue(), "d1", "e" + std::to_string(i));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->submission.state, ReportState::Queued);
  }
  auto fifth = record_report_failure(queue(), "d1", "e5");
  EXPECT_EQ(fifth->submission.state, ReportState::Failed);
  EXPECT_EQ(fifth->submission.attempts, 5u);
  EXPECT_EQ(fifth->submission.last_error, "e5");
  // Queueing a failed report again keeps its 5 attempts, so the very next failure, the sixth,
  // fails it at once instead of granting five more tries.
  auto again = enqueue_report(queue(), "d1");
  EXPECT_EQ(again->submission.state, ReportState::Queued);
  EXPECT_EQ(again->submission.attempts, 5u);
  EXPECT_EQ(record_report_failure(queue(), "d1", "e6")->submission.state, ReportState::Failed);
}

TEST_F(ReportStore, SettledReportsStaySettledUnderFailures) {
  queued("c1");
  ASSERT_TRUE(cancel_report(queue(), "c1"));
  queued("a1");
  ASSERT_TRUE(accept_report(queue(), "a1", {"rep-1", "t", "s"}));
  // Six rounds go past the fifth failure, which would turn a queued report into a failed one. Here
  // the attempts still count up to 6, but the state does not move.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(record_report_failure(queue(), "c1", "x"));
    ASSERT_TRUE(record_report_failure(queue(), "a1", "x"));
  }
  EXPECT_EQ(load_report_draft(queue(), "c1")->submission.state, ReportState::Cancelled);
  EXPECT_EQ(load_report_draft(queue(), "a1")->submission.state, ReportState::Accepted);
  EXPECT_EQ(load_report_draft(queue(), "c1")->submission.attempts, 6u);
}

TEST_F(ReportStore, AcceptAndCancel) {
  saved("d1");
  auto accepted = accept_report(queue(), "d1", {"rep-1", "t", "s", true});  // from draft
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->submission.state, ReportState::Accepted);
  // A second acceptance is no error: its receipt replaces the first, which is why the refusals
  // below name rep-2.
  auto twice = accept_report(queue(), "d1", {"rep-2", "t", "s"});
  EXPECT_EQ(twice->submission.receipt->report_id, "rep-2");
  for (auto op : {+[](const fs::path& q) { return cancel_report(q, "d1"); },
                  +[](const fs::path& q) { return approve_report(q, "d1", "t"); },
                  +[](const fs::path& q) {
                    auto r = *load_report_draft(q, "d1");
                    r.report.title = "changed";
                    return save_report_draft(q, r);
                  }}) {
    auto refused = op(queue());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "already accepted as rep-2");
  }

  saved("d2");
  ASSERT_TRUE(cancel_report(queue(), "d2"));
  // Cancelling twice succeeds, so a caller may repeat it.
  EXPECT_TRUE(cancel_report(queue(), "d2"));
  EXPECT_EQ(approve_report(queue(), "d2", "t").error().message, "this report was cancelled");
  // The acceptance is refused but its receipt is still stored, so the record shows both that the
  // report was cancelled and that a copy arrived.
  auto late = accept_report(queue(), "d2", {"rep-9", "t", "s"});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message,
            "cancelled, but a copy had already reached the receiver as rep-9");
  auto stored = load_report_draft(queue(), "d2");
  EXPECT_EQ(stored->submission.state, ReportState::Cancelled);
  EXPECT_EQ(stored->submission.receipt->report_id, "rep-9");
}

// The order is by creation time, then by draft id: "z" is oldest and comes first, and "a" precedes
// "b" on equal times although "b" was queued first. The unqueued draft, the unreadable file and
// the text file are left out without failing the call.
TEST_F(ReportStore, SendableOrderSkipsBrokenFiles) {
  queued("b", "2026-01-01");
  queued("a", "2026-01-01");
  queued("z", "2025-12-31");
  saved("draft-only");
  store::testing::put(queue() / "reports" / "broken.json", "{not json");
  store::testing::put(queue() / "reports" / "notes.txt", "x");
  std::vector<std::string> ids;
  for (const auto& r : sendable_reports(queue())) ids.push_back(r.draft_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"z", "a", "b"}));

  TempDir empty;
  EXPECT_TRUE(sendable_reports(empty.path()).empty());

  auto a = *load_report_draft(queue(), "a");
  EXPECT_EQ(find_report_by_submission(queue(), a.submission.submission_id)->draft_id, "a");
  EXPECT_FALSE(find_report_by_submission(queue(), ""));
  EXPECT_FALSE(find_report_by_submission(queue(), "sub_nothing"));
}

TEST_F(ReportStore, UnsafeDraftIdsTouchNothing) {
  // Lists the directory tree at the moment it is called; it is not a snapshot taken here.
  const auto before = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      all.push_back(e.path().string());
    return all;
  };
  // This directory is never created by the test, so a call that merely made it before refusing the
  // id would show up in the listing.
  const fs::path queue_dir = dir.path() / "q";
  // The last id is one character over the limit; 128 characters are accepted below.
  for (std::string id : std::vector<std::string>{"../x", "a/b", "", "a.b", std::string(129, 'a')}) {
    auto r = save_report_draft(queue_dir,
                               new_stored_report(id, "c", {.title = "t", .what_happened = "w"}));
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().message, "no such report");
    EXPECT_FALSE(load_report_draft(queue_dir, id));
    EXPECT_FALSE(cancel_report(queue_dir, id));
  }
  EXPECT_TRUE(before().empty());
  EXPECT_TRUE(is_valid_draft_id(std::string(128, 'a')));
  EXPECT_TRUE(is_valid_draft_id("draft_01-AB"));
}

}  // namespace
}  // namespace corvalen::report
