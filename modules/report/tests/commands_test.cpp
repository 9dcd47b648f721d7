/*
 * Runs the report commands against real files in a temporary state folder and, for submission,
 * against an HTTP receiver the test starts itself. A report moves from saved draft to approved to
 * queued; an envelope is then built from it and handed to the submit command, which goes back to
 * the stored file for the attachment contents. Pages get records with those contents blanked, so
 * several tests compare what a command returns with what the file, the request body or the export
 * holds. Destinations and the queue folder come from process-wide environment variables, which the
 * fixture clears so that tests do not affect each other.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "corvalen/report/assembly.hpp"
#include "corvalen/report/commands.hpp"
#include "corvalen/report/event_log.hpp"
#include "corvalen/report/payload_hash.hpp"
#include "corvalen/report/store.hpp"
#include "temp_dir.hpp"
#include "test_receiver.hpp"

namespace corvalen::report {
namespace {

using namespace std::chrono_literals;
using store::testing::TempDir;
using testing::TestReceiver;

// Each test gets its own state folder, and the context passed to the commands points at it. The
// helpers build the one report that the tests share and take it as far as the queue.
class ReportCommands : public ::testing::Test {
 protected:
  TempDir state;
  ReportContext ctx;

  // Both variables are cleared first because a value inherited from the shell or left by another
  // test would send reports to a different folder or address.
  void SetUp() override {
    ::unsetenv(kQueueDirVariable);
    ::unsetenv(kEndpointVariable);
    ctx.state_dir = state.path();
    ctx.app_version = "1.2.3-beta.1";
  }
  // Tests set the endpoint to a receiver that is gone once they end, so it must not outlive them.
  void TearDown() override { ::unsetenv(kEndpointVariable); }

  BugReport with_log() {
    BugReport r{.title = "t", .what_happened = "w"};
    // The byte count is given as 0 on purpose: the content decodes to 9 bytes, and the tests
    // expect 9 back, which shows that the count is worked out from the content when the report is
    // saved.
    r.attachments.push_back({"log", AttachmentKind::Logs, "app.log", 0, false,
                             base64_encode(std::string_view("line one\n"))});
    return r;
  }
  // Takes a report through the whole consent path in the order the commands require: save,
  // approve, enqueue. The envelope is built last, so it matches the queued submission; saving the
  // same id again afterwards makes it stale.
  ReportEnvelope queued_envelope(std::string id) {
    EXPECT_TRUE(report_save_draft(ctx, id, with_log()));
    EXPECT_TRUE(report_approve(ctx, id));
    EXPECT_TRUE(report_enqueue(ctx, id));
    return *report_envelope(ctx, id);
  }
};

// A page gets attachment sizes but no contents, and may save such a record back. The test follows
// the contents of one attachment through save, blank, save again and envelope.
TEST_F(ReportCommands, RecordsReachThePagesWithoutContents) {
  auto saved = report_save_draft(ctx, "d1", with_log());
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->report.attachments[0].content, "");
  EXPECT_EQ(saved->report.attachments[0].bytes, 9u);
  EXPECT_FALSE(report_load(ctx, "missing"));
  EXPECT_EQ(report_envelope(ctx, "missing").error().message, "no such report");

  // Saving the emptied record back keeps the stored contents.
  BugReport back = saved->report;
  // This attachment has no stored counterpart, so its empty content has nothing to be restored
  // from and must stay empty.
  back.attachments.push_back({"new", AttachmentKind::Logs, "empty", 0, false, ""});
  auto again = report_save_draft(ctx, "d1", back);
  ASSERT_TRUE(again);
  // The draft is read straight from the queue folder because the commands blank the contents in
  // what they return, which would hide a lost attachment.
  auto stored = load_report_draft(report_queue_dir(state.path()), "d1");
  EXPECT_EQ(stored->report.attachments[0].content, base64_encode(std::string_view("line one\n")));
  EXPECT_EQ(stored->report.attachments[1].content, "");

  auto envelope = report_envelope(ctx, "d1");
  // The client text combines the version from the context with the platform name, so this
  // expectation holds on Linux only.
  EXPECT_EQ(envelope->client, "corvalen-desktop 1.2.3-beta.1 (linux)");
  EXPECT_EQ(envelope->report.attachments[0].content, "");
}

// Checks the whole exchange: the address the request goes to, the body built from the stored
// report, and the reply handed back as parsed JSON.
TEST_F(ReportCommands, SubmitSendsTheStoredReportSortedByKey) {
  TestReceiver receiver({.status = 201, .body = R"({"reportId":"rep-1","receivedAt":"t"})"});
  ::setenv(kEndpointVariable, (receiver.url() + "/api//").c_str(), 1);
  const ReportEnvelope envelope = queued_envelope("d1");
  auto reply = report_submit(ctx, envelope);
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply->status, 201);
  // The receiver sent reportId first; the parsed value writes its keys in ascending order, so
  // receivedAt comes first here.
  EXPECT_EQ(json::write_compact(reply->json), R"({"receivedAt":"t","reportId":"rep-1"})");
  const auto requests = receiver.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The configured address ended in "/api//". The trailing slashes are dropped before "/report" is
  // added, which gives "/api/report" and not "/api///report".
  EXPECT_TRUE(requests[0].first.starts_with("POST /api/report HTTP/1.1")) << requests[0].first;
  EXPECT_NE(requests[0].first.find("Content-Type: application/json"), std::string::npos);
  const std::string& body = requests[0].second;
  EXPECT_TRUE(
      body.starts_with(R"x({"client":"corvalen-desktop 1.2.3-beta.1 (linux)","payloadHash":)x"))
      << body;
  // Envelopes reach the page without contents, so finding the encoded log in the body shows that
  // submit took it from the stored report.
  EXPECT_NE(body.find(base64_encode(std::string_view("line one\n"))), std::string::npos);
  auto sent = json::from_value<ReportEnvelope>(*json::parse(body));
  // Hashing the report as it was received must give the hash in the envelope, so the receiver can
  // check that it got what was approved.
  EXPECT_EQ(report_payload_hash(sent->report), envelope.payload_hash);
}

// Walks through five refusals, each with its own message, and at the end checks that none of them
// reached the receiver.
TEST_F(ReportCommands, ConsentIsCheckedBeforeAnythingIsSent) {
  TestReceiver receiver({});
  ::setenv(kEndpointVariable, receiver.url().c_str(), 1);
  // Turns the outcome into one string, so an unexpected success shows up as "sent" in the failure
  // text.
  const auto refusal = [&](const ReportEnvelope& e) {
    auto r = report_submit(ctx, e);
    return r ? std::string("sent") : r.error().message;
  };

  // Saved but never approved or queued.
  ASSERT_TRUE(report_save_draft(ctx, "unapproved", with_log()));
  // The same envelope is tried twice. Before approval the missing approval is reported; after it
  // the report is still not queued, so the next check in line refuses.
  auto unapproved = *report_envelope(ctx, "unapproved");
  EXPECT_EQ(refusal(unapproved), "this report has not been approved, so it was not sent");
  ASSERT_TRUE(report_approve(ctx, "unapproved"));
  EXPECT_EQ(refusal(unapproved), "this report is not queued, so it was not sent");

  // Changed after its envelope was built: a new submission id.
  auto changed = queued_envelope("changed");
  // Saving different content under the same id replaces the queued submission, so the envelope
  // held by the page no longer names anything that can be sent.
  BugReport edited = with_log();
  edited.title = "edited";
  ASSERT_TRUE(report_save_draft(ctx, "changed", edited));
  EXPECT_EQ(refusal(changed),
            "this report is no longer in the queue, so its attachments could not be sent");

  // Cancelled, and a page that altered the envelope's hash.
  auto cancelled = queued_envelope("cancelled");
  ASSERT_TRUE(report_cancel(ctx, "cancelled"));
  EXPECT_EQ(refusal(cancelled), "this report was cancelled, so it was not sent");
  auto altered = queued_envelope("altered");
  // Only the hash is changed. The submission id still matches the queue, so the refusal has to
  // come from comparing hashes.
  altered.payload_hash = "0000000000000000";
  EXPECT_EQ(refusal(altered),
            "this report changed after it was prepared for sending. Review it again.");

  EXPECT_TRUE(receiver.requests().empty());
}

// Covers a receiver that answers with something other than JSON and one that does not answer at
// all. One queued envelope serves both, since a failed submission leaves the report in the queue.
TEST_F(ReportCommands, ReceiverAnswers) {
  const ReportEnvelope envelope = queued_envelope("d1");
  {
    TestReceiver html({.status = 404, .content_type = "text/html", .body = "<h1>nope</h1>"});
    ::setenv(kEndpointVariable, html.url().c_str(), 1);
    auto reply = report_submit(ctx, envelope);
    ASSERT_TRUE(reply) << reply.error().message;
    // An HTTP error status still counts as a reply, not as a failed command. The HTML body cannot
    // be parsed as JSON, so the reply carries a default value next to the 404.
    EXPECT_EQ(*reply, (ReportSubmitReply{404, json::Value()}));
  }
  // A receiver that never answers: the submission ends at its short deadline.
  // Should it miss the deadline, the bound below fails the test, and the
  // receiver's end then ends the exchange.
  ctx.submit_timings.total = 300ms;
  // Declared outside the block so that the receiver is destroyed first. The destructor of a future
  // from std::async waits for its task; inside the block, after the receiver, it would wait on a
  // missed deadline while the receiver still held the connection open.
  std::future<Result<ReportSubmitReply>> submitting;
  {
    TestReceiver silent({.silent = true});
    ::setenv(kEndpointVariable, silent.url().c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    submitting = std::async(std::launch::async, [&] { return report_submit(ctx, envelope); });
    // The 60 seconds only stop a hang from blocking the run. They are far above the 300 ms
    // deadline so that a slow machine does not fail the test.
    ASSERT_EQ(submitting.wait_for(60s), std::future_status::ready) << "the deadline was missed";
    // The lower bound shows that the submission really waited for its deadline and did not fail
    // early for another reason, such as a refused connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, ctx.submit_timings.total);
  }
  auto reply = submitting.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().code, ErrorCode::Timeout);
  EXPECT_TRUE(reply.error().message.ends_with(": the receiver did not answer in time"))
      << reply.error().message;
  // The report file is never changed by a submission.
  EXPECT_EQ(load_report_draft(report_queue_dir(state.path()), "d1")->submission.attempts, 0u);
}

// Each row pairs a configured destination with either the request path it yields or the message
// that refuses it. Trailing slashes are trimmed before "/report" is added, the scheme must be in
// lower case, and plain http is accepted only for the loopback forms listed.
TEST_F(ReportCommands, Destinations) {
  struct Case {
    std::string_view destination;
    std::string_view outcome;  // target, or the refusal
  } cases[] = {
      {"https://reports.example.org/", "/report"},
      {"https://reports.example.org:8443/x///", "/x/report"},
      {"http://127.0.0.1:9/a", "/a/report"},
      {"http://[::1]:9", "/report"},
      {"http://localhost", "/report"},
      {"", "no reporting destination is configured"},
      {"HTTPS://x.org", "HTTPS://x.org is not an http(s) destination"},
      {"ftp://x.org", "ftp://x.org is not an http(s) destination"},
      {"http://example.org",
       "http://example.org is not an https destination; plain http reaches only this computer"},
      {"https://user@x.org", "https://user@x.org is not a usable destination"},
      {"https://:443", "https://:443 is not a usable destination"},
  };
  for (const auto& c : cases) {
    auto d = parse_destination(c.destination);
    // One column serves both results: the target when parsing succeeds, the error message when it
    // does not.
    EXPECT_EQ(d ? d->target : d.error().message, c.outcome) << c.destination;
  }
}

// Attaching moves a captured picture from its file into a saved draft. The failures come first,
// each missing one condition: a known surface, a picture file, and a saved report.
TEST_F(ReportCommands, AttachCaptureTwiceKeepsOnePicture) {
  ASSERT_TRUE(report_save_draft(ctx, "d1", with_log()));
  // Surface ids are matched with their case, so "Main" is refused although "main" exists.
  EXPECT_EQ(report_attach_capture(ctx, "d1", "Main", "t").error().message,
            "Main is not a Corvalen surface");
  EXPECT_EQ(report_attach_capture(ctx, "d1", "main", "t").error().message,
            "that picture is no longer here. Take another one.");
  store::testing::put(capture_file_path(state.path(), "overlay"), "png bytes");
  EXPECT_EQ(report_attach_capture(ctx, "never-saved", "overlay", "t").error().message,
            "there is no report to attach this to");
  // A refused attach must leave the picture where it is, so that it can still be attached once
  // there is a report.
  EXPECT_TRUE(std::filesystem::exists(capture_file_path(state.path(), "overlay")));

  ASSERT_TRUE(report_attach_capture(ctx, "d1", "overlay", "t1"));
  store::testing::put(capture_file_path(state.path(), "main"), "other png");
  // The draft already holds the overlay picture, so this second attach has to replace it and not
  // add another.
  auto r = report_attach_capture(ctx, "d1", "main", "t2");
  ASSERT_TRUE(r) << r.error().message;
  int pictures = 0;
  for (const auto& a : r->report.attachments)
    if (a.kind == AttachmentKind::Screenshot) {
      ++pictures;
      EXPECT_EQ(a.label, "Corvalen window");
      // Both test pictures are 9 bytes long, so the size cannot tell them apart; the label checked
      // above shows that the later one was kept.
      EXPECT_EQ(a.bytes, 9u);
    }
  EXPECT_EQ(pictures, 1);
  // The consent record follows the replacement: it names the main window and carries the second
  // time, not "t1".
  EXPECT_EQ(r->report.screenshot, (ScreenshotConsent{"Corvalen window", true, "t2"}));
  // A successful attach uses up the capture file, so the two discards below find nothing to delete
  // and must succeed all the same.
  EXPECT_FALSE(std::filesystem::exists(capture_file_path(state.path(), "main")));
  EXPECT_TRUE(report_discard_capture(ctx, "main"));
  EXPECT_TRUE(report_discard_capture(ctx, "main"));
}

// Unlike the records given to pages, an export carries the attachment contents. It goes to an
// absolute path the caller picks, and the command returns that path.
TEST_F(ReportCommands, ExportWritesTheKeySortedDocument) {
  ASSERT_TRUE(report_save_draft(ctx, "d1", with_log()));
  TempDir elsewhere;
  const std::string path = (elsewhere.path() / "out.json").string();
  EXPECT_EQ(report_export(ctx, "d1", path), path);
  const std::string text = store::testing::slurp(path);
  // The document is indented by two spaces with its keys in ascending order, so "approval" comes
  // first and is written as null for a draft nobody has approved.
  EXPECT_TRUE(text.starts_with("{\n  \"approval\": null,\n  \"client\": ")) << text;
  EXPECT_NE(text.find(base64_encode(std::string_view("line one\n"))), std::string::npos);
  EXPECT_FALSE(text.ends_with("\n"));
  EXPECT_EQ(report_export(ctx, "d1", "relative.json").error().message,
            "could not write relative.json: the path must be absolute");
  // The parent folder does not exist. Export does not create it and passes on the system's own
  // error text.
  const std::string nowhere = (elsewhere.path() / "no" / "x.json").string();
  EXPECT_EQ(report_export(ctx, "d1", nowhere).error().message,
            "could not write " + nowhere + ": No such file or directory (os error 2)");
  EXPECT_EQ(report_export(ctx, "missing", path).error().message, "no such report");
}

// An export must not overwrite or add to the program's own files, however the path to them is
// spelled.
TEST_F(ReportCommands, ExportNeverWritesIntoTheStateFolder) {
  ASSERT_TRUE(report_save_draft(ctx, "d1", with_log()));
  store::testing::put(state.path() / "settings.json", "{}");
  TempDir elsewhere;
  std::filesystem::create_directory_symlink(state.path(), elsewhere.path() / "link");
  const std::string refusal = ": that folder holds the program's own files; choose another folder";
  // Four spellings of the same folder: an existing file, a new file, a detour through "..", and a
  // symbolic link. Comparing path text alone would miss the last two. The ".." form relies on both
  // temporary folders having the same parent.
  for (const std::string& path :
       {(state.path() / "settings.json").string(), (state.path() / "new.json").string(),
        (elsewhere.path() / ".." / state.path().filename() / "x.json").string(),
        (elsewhere.path() / "link" / "settings.json").string()}) {
    EXPECT_EQ(report_export(ctx, "d1", path).error().message, "could not write " + path + refusal);
  }
  EXPECT_EQ(store::testing::slurp(state.path() / "settings.json"), "{}");
  // A sibling whose name only begins like the state folder's is elsewhere.
  const std::filesystem::path sibling = state.path().string() + "-exports";
  // Comparing strings by prefix would refuse this folder as well, so the check has to work on
  // whole path components.
  std::filesystem::create_directory(sibling);
  EXPECT_TRUE(report_export(ctx, "d1", (sibling / "r.json").string()));
  // The sibling lies outside the temporary folder and has to be removed by hand.
  std::filesystem::remove_all(sibling);
}

TEST_F(ReportCommands, DiagnosticsEndpointAndQueue) {
  const std::string a = json::write_compact(report_diagnostics(ctx, "", ""));
  EXPECT_TRUE(a.starts_with(R"({"app":"1.2.3-beta.1","arch":")")) << a;
  const json::Value v = report_diagnostics(ctx, "chat", "c-1");
  // The keys are collected in the order the object yields them, so this checks the ascending order
  // as well as the names.
  std::vector<std::string> keys;
  for (const auto& [k, _] : v.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "arch", "capturedAt", "correlationId", "os",
                                            "protocol", "subsystem"}));
  EXPECT_EQ(v.find("os")->as_string(), "linux");
  EXPECT_EQ(v.find("protocol")->as_string(), "0.1.0");

  // The address is looked up in steps: empty with nothing configured, then the text file, then the
  // environment variable, which wins over the file. Surrounding whitespace is trimmed from both
  // sources.
  EXPECT_EQ(report_endpoint(ctx), "");
  store::testing::put(state.path() / "report-endpoint.txt", "https://r.example.org\n");
  EXPECT_EQ(report_endpoint(ctx), "https://r.example.org");
  ::setenv(kEndpointVariable, "  https://env.example.org ", 1);
  EXPECT_EQ(report_endpoint(ctx), "https://env.example.org");

  ::setenv(kQueueDirVariable, " \t", 1);
  // A queue folder made only of whitespace counts as unset, so the state folder is used.
  EXPECT_EQ(report_queue_dir(state.path()), state.path());
  ::setenv(kQueueDirVariable, (state.path() / "q").c_str(), 1);
  ASSERT_TRUE(report_save_draft(ctx, "d1", with_log()));
  // With the variable set, drafts go to a "reports" folder below the given path, which the save
  // creates.
  EXPECT_TRUE(std::filesystem::exists(state.path() / "q" / "reports" / "d1.json"));
  ::unsetenv(kQueueDirVariable);
}

TEST_F(ReportCommands, EventsAndSurfaces) {
  // The event log takes no context and is shared by the whole process. Other tests may have added
  // to it, so the checks look at the newest entry only.
  report_record_event(DiagEventKind::Connection, "net", "lost", "c-1", "?token=abc");
  const auto events = report_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().detail, "?token=[redacted]");

  EXPECT_EQ(report_capture(ctx, "main").error().message, kCaptureUnsupported);
  const auto after = report_events();
  // The refused capture records an event of its own, so the failure can later be seen in a report
  // as well as in the returned error.
  EXPECT_EQ(after.back().code, "capture.unavailable");
  EXPECT_EQ(after.back().subsystem, "report");
  EXPECT_EQ(after.back().detail, kCaptureUnsupported);

  const auto surfaces = report_surfaces(ctx);
  ASSERT_EQ(surfaces.size(), 2u);
  EXPECT_EQ(surfaces[0].id, "main");
  EXPECT_EQ(surfaces[1].label, "Overlay");
  EXPECT_FALSE(surfaces[0].available);
}

}  // namespace
}  // namespace corvalen::report
