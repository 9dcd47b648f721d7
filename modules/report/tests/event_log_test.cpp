/*
 * Checks the log of diagnostic events: how many it keeps, how texts are redacted and cut before
 * they are kept, and how the recent window is chosen. An event passes through sanitizing when it
 * is recorded, and recent() then filters by time. A reference time that cannot be parsed switches
 * the filter off, which several tests use to read the whole log.
 */
#include <gtest/gtest.h>

#include "corvalen/report/event_log.hpp"

namespace corvalen::report {
namespace {

// Leaves the correlation id empty and takes only the two fields the tests vary: the time and the
// detail.
DiagEvent event(std::string at, std::string detail = "") {
  return DiagEvent{std::move(at), DiagEventKind::Error, "s", "c", "", std::move(detail)};
}

TEST(DiagEventLog, KeepsTheNewest200) {
  DiagEventLog log;
  // One event more than the log holds, so "0" is dropped and "1" becomes the oldest.
  for (int i = 0; i < 201; ++i) log.record(event("", std::to_string(i)));
  auto all = log.recent("not a time");
  ASSERT_EQ(all.size(), 200u);
  EXPECT_EQ(all.front().detail, "1");
  EXPECT_EQ(all.back().detail, "200");
}

TEST(DiagEventLog, DetailIsRedactedThenCutByCharacters) {
  // Two bytes in UTF-8 but one character. 400 of them take 800 bytes and must stay whole, which a
  // limit counted in bytes would cut.
  const std::string e_acute = "\xc3\xa9";
  std::string exact, over;
  for (int i = 0; i < 400; ++i) exact += e_acute;
  over = exact + e_acute;
  EXPECT_EQ(sanitize_diag_event(event("", exact)).detail, exact);
  EXPECT_EQ(sanitize_diag_event(event("", over)).detail, exact + "\u2026 (truncated)");

  // Redaction runs first and can bring a detail under the limit.
  std::string long_path = "/home/" + std::string(500, 'a');
  // The path has 506 characters and would be cut if length were checked first. Redacted it has 12,
  // so no truncation mark appears.
  EXPECT_EQ(sanitize_diag_event(event("", long_path)).detail, "/home/[user]");

  DiagEvent e = event("", "see ?token=abc");
  e.correlation_id = "?token=abc";
  e.subsystem = "C:\\Users\\bob\\x";
  DiagEvent clean = sanitize_diag_event(e);
  EXPECT_EQ(clean.detail, "see ?token=[redacted]");
  // The correlation id is kept as written, since only the detail and the subsystem are redacted
  // here.
  EXPECT_EQ(clean.correlation_id, "?token=abc");
  EXPECT_EQ(clean.subsystem, "C:\\Users\\[user]\\x");
}

TEST(DiagEventLog, EveryTextIsCutAsTheDetailIs) {
  const std::string exact(400, 'k'), cut = exact + "\u2026 (truncated)";
  DiagEvent e = event("", std::string(100000, 'd'));
  e.subsystem = std::string(100000, 'k');
  // 401 characters, one over the limit, so the last one gives way to the mark.
  e.code = exact + "k";
  e.correlation_id = std::string(100000, 'k');
  DiagEventLog log;
  // Goes through record() to show that the log stores the shortened texts and not the originals.
  log.record(e);
  const auto kept = log.recent("not a time").at(0);
  EXPECT_EQ(kept.subsystem, cut);
  EXPECT_EQ(kept.code, cut);
  EXPECT_EQ(kept.correlation_id, cut);
  EXPECT_EQ(kept.detail, std::string(400, 'd') + "\u2026 (truncated)");
  // 400 of them stay whole.
  e.subsystem = e.code = e.correlation_id = exact;
  const DiagEvent whole = sanitize_diag_event(e);
  EXPECT_EQ(whole.subsystem, exact);
  EXPECT_EQ(whole.code, exact);
  EXPECT_EQ(whole.correlation_id, exact);
}

// Fractions are cut to whole milliseconds, so .123456 gives 123. A zone suffix does not shift the
// result: "+02:00" yields the same value as "Z". Text that is too short or has a non-digit in a
// number gives no time.
TEST(DiagEventLog, EventTimes) {
  const std::int64_t base = 1704164645000;  // 2024-01-02T03:04:05Z
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"2024-01-02T03:04:05", base},
      {"2024-01-02T03:04:05Z", base},
      {"2024-01-02T03:04:05+02:00", base},
      {"2024-01-02T03:04:05.5Z", base + 500},
      {"2024-01-02T03:04:05.123456Z", base + 123},
      {"2024-01-02T03:04:05.Z", base},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1000},
      {"2024-01-02T03:04:0", std::nullopt},
      {"2024-0a-02T03:04:05Z", std::nullopt},
      {"2024-01-\xc3\xa9T03:04:05Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_event_time(c.text), c.ms) << c.text;
}

TEST(DiagEventLog, RecentWindow) {
  DiagEventLog log;
  log.record(event("2024-01-02T03:14:05Z", "eleven"));
  log.record(event("2024-01-02T03:15:05Z", "ten exactly"));
  log.record(event("2024-01-02T03:15:04.999Z", "just over ten"));
  log.record(event("", "no time"));
  log.record(event("2024-01-02T04:00:00Z", "later"));
  std::vector<std::string> kept;
  // Ten minutes before the reference is 03:15:05, and that instant still counts, while
  // 03:15:04.999 does not. Events without a time are kept, and so are those later than the
  // reference.
  for (const auto& e : log.recent("2024-01-02T03:25:05Z")) kept.push_back(e.detail);
  EXPECT_EQ(kept, (std::vector<std::string>{"ten exactly", "no time", "later"}));
}

}  // namespace
}  // namespace corvalen::report
