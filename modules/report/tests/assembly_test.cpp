/*
 * Tests the base64 codec, report assembly and the attachment size limits. The assembly tests build
 * reports holding secrets, surplus events and unreadable attachments, then check both the cleaned
 * text and the tally of what was replaced. The limit tests work at the exact byte boundaries, with
 * contents made to decode to a chosen size.
 */
#include <gtest/gtest.h>

#include "corvalen/report/assembly.hpp"

namespace corvalen::report {
namespace {

// The size of 999 is wrong on purpose, so a test can tell that assembly worked out `bytes` from
// the content.
ReportAttachment attachment(AttachmentKind kind, std::string content, std::string label = "a") {
  return {"id-" + label, kind, label, 999, false, std::move(content)};
}

// Each three bytes take four characters and a remainder takes one padded group. Four bytes give
// "AAAA" plus "AA==", eight characters in all.
ReportAttachment sized(AttachmentKind kind, std::uint64_t bytes, std::string label) {
  // Only the content's length and padding count, so a run of "A" stands for the bytes.
  std::string content(bytes / 3 * 4, 'A');
  if (bytes % 3 == 1) content += "AA==";
  if (bytes % 3 == 2) content += "AAA=";
  return {label, kind, label, bytes, false, content};
}

TEST(Base64, Codec) {
  auto text = [](std::string_view s) -> std::optional<std::string> {
    auto d = base64_decode(s);
    if (!d) return std::nullopt;
    return std::string(d->begin(), d->end());
  };
  EXPECT_EQ(text("TWFu"), "Man");
  EXPECT_EQ(text("TWE="), "Ma");
  EXPECT_EQ(text("TQ=="), "M");
  EXPECT_EQ(text(""), "");
  // The cases cover a length that is not a multiple of four, padding in the middle, data after
  // padding, whitespace and too much padding.
  for (auto bad : {"TQ=", "T=Q=", "TQ==TQ==", "TW Fu", "TWF\n", "abc", "T==="})
    EXPECT_FALSE(text(bad)) << bad;
  EXPECT_EQ(base64_encode(std::string_view("Ma")), "TWE=");
}

TEST(Assembly, TextsEventsAndTally) {
  BugReport r{.title = "?token=abc", .what_happened = "w"};
  r.diagnostics = *json::parse(R"({"apiKey":"x","path":"/home/bob/y"})");
  for (int i = 0; i < 250; ++i)
    r.events.push_back({std::to_string(i), DiagEventKind::Error, "s", "c", "", "?sig=1"});
  // A leftover tally that assembly must replace, not add to.
  r.redactions = {{"stale", 7}};
  RedactionTally tally = assemble_bug_report(r);
  EXPECT_EQ(r.title, "?token=[redacted]");
  EXPECT_EQ(json::write_compact(r.diagnostics),
            R"({"apiKey":"[redacted]","path":"/home/[user]/y"})");
  // The newest 200 of the 250 events are kept, so the first one left is number 50.
  ASSERT_EQ(r.events.size(), 200u);
  EXPECT_EQ(r.events.front().at, "50");
  EXPECT_EQ(r.events.front().detail, "?sig=[redacted]");
  // Event cleaning is not counted.
  EXPECT_EQ(tally, (RedactionTally{{"key", 1}, {"queryParam", 1}, {"userPath", 1}}));
  EXPECT_EQ(r.redactions, tally);

  // Saving the assembled report again finds nothing new.
  assemble_bug_report(r);
  // The placeholders from the first pass are not counted as new findings, so the second tally is
  // empty.
  EXPECT_TRUE(r.redactions.empty());
}

TEST(Assembly, Attachments) {
  BugReport r{.title = "t", .what_happened = "w"};
  // "abc" is not valid base64 and the second log does not decode to UTF-8, so these two are the
  // unreadable attachments in the tally below.
  r.attachments = {
      attachment(AttachmentKind::Logs, "abc", "short"),
      attachment(AttachmentKind::Logs, base64_encode(std::string_view("\xff\xfe")), "not utf8"),
      attachment(AttachmentKind::Diagnostics,
                 base64_encode(std::string_view("Authorization: Bearer x\nok")), "diag"),
      attachment(AttachmentKind::Logs, base64_encode(std::string_view("plain")), "plain"),
      attachment(AttachmentKind::Screenshot, base64_encode(std::string_view("\xff\xd8")), "pic"),
  };
  // No consent: the picture goes and nothing is counted for it.
  BugReport without = r;
  assemble_bug_report(without);
  // Of the five, two are unreadable and the picture lacks consent, which leaves the diagnostics
  // and the plain log.
  EXPECT_EQ(without.attachments.size(), 2u);
  EXPECT_EQ(without.redactions, (RedactionTally{{"authHeader", 1}, {"unreadableAttachment", 2}}));

  r.screenshot = ScreenshotConsent{"Overlay", true, "t"};
  assemble_bug_report(r);
  ASSERT_EQ(r.attachments.size(), 3u);
  const auto& diag = r.attachments[0];
  EXPECT_EQ(diag.label, "diag");
  EXPECT_EQ(diag.content, base64_encode(std::string_view("Authorization: [redacted]\nok")));
  // "Authorization: " is 15 bytes, "[redacted]" 10, the newline 1 and "ok" 2, which makes 28.
  EXPECT_EQ(diag.bytes, 28u);
  EXPECT_TRUE(diag.redacted);
  EXPECT_TRUE(r.attachments[1].redacted);  // nothing replaced, still marked
  const auto& pic = r.attachments[2];
  EXPECT_EQ(pic.bytes, 2u);
  EXPECT_FALSE(pic.redacted);
  // Picture bytes are not text, so they must come through unchanged and unmarked.
  EXPECT_EQ(pic.content, base64_encode(std::string_view("\xff\xd8")));
}

// A size equal to a limit passes, both for one picture and for the whole report. One byte over
// 10,485,760 would print as 10.0 MB on both sides, so that message gives exact byte counts. In the
// 24.0 MB case each picture is within its own limit and only the sum is refused.
TEST(Assembly, Limits) {
  using K = AttachmentKind;
  struct Case {
    std::vector<ReportAttachment> attachments;
    std::optional<std::string> refusal;
  } cases[] = {
      {{sized(K::Screenshot, 10'485'760, "pic")}, std::nullopt},
      {{sized(K::Screenshot, 10'485'761, "pic")},
       "pic is 10,485,761 bytes and the limit for this kind of attachment is 10,485,760 bytes. "
       "Remove it or attach less."},
      {{sized(K::Logs, 6'291'456, "log")},
       "log is 6.0 MB and the limit for this kind of attachment is 5.0 MB. Remove it or attach "
       "less."},
      {{sized(K::Screenshot, 8'388'608, "a"), sized(K::Screenshot, 8'388'608, "b"),
        sized(K::Screenshot, 8'388'608, "c")},
       "the attachments come to 24.0 MB and the limit for one report is 20.0 MB. Remove one."},
      {{sized(K::Screenshot, 10'485'760, "a"), sized(K::Screenshot, 10'485'760, "b")},
       std::nullopt},
  };
  for (const auto& c : cases) {
    BugReport r{.title = "t", .what_happened = "w"};
    r.attachments = c.attachments;
    EXPECT_EQ(check_attachment_limits(r), c.refusal);
  }
  // One decimal rounds half to even: 0.25 MB and 0.75 MB.
  EXPECT_EQ(size_figures(262'144, 786'432),
            (std::pair<std::string, std::string>{"0.2 MB", "0.8 MB"}));
}

}  // namespace
}  // namespace corvalen::report
