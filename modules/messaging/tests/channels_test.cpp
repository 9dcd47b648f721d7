// Channels, read marks and the channel list with unread counts and previews.
#include <gtest/gtest.h>

#include "corvalen/messaging/channels.hpp"
#include "corvalen/messaging/messages.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using protocol::ChannelInfo;
using Strings = std::vector<std::string>;

class Channels : public test_support::StoreTest {};

TEST_F(Channels, CreateTrimsTheNameAndChecksIt) {
  auto made = create_stored_channel(folder() / "channels.json", "wks_9", "  General  ");
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(made->id.substr(0, 4), "chn_");
  EXPECT_EQ(made->workspace_id, "wks_9");
  EXPECT_EQ(made->name, "General");
  EXPECT_EQ((std::tuple{made->category_id, made->position, made->kind, made->topic}),
            (std::tuple{std::optional<std::string>(), std::int64_t{0}, std::string("text"),
                        std::string()}));
  EXPECT_EQ(list_channels(store()), std::vector<ChannelInfo>{*made});

  // Length is judged before trimming: one space and 50 letters make 51 and are refused, though the
  // trimmed name would fit. U+3000 counts as white space, and 51 spaces break both rules, with the
  // texts joined by "; ".
  const std::pair<std::string, std::string> refused[] = {
      {" " + std::string(50, 'n'), "name: must be <= 50 characters"},
      {" \t\u3000", "name: required"},
      {std::string(51, ' '), "name: required; name: must be <= 50 characters"},
  };
  for (const auto& [name, text] : refused)
    EXPECT_EQ(create_stored_channel(store(), "wks_9", name).error().message, text);
  // Exactly 50 characters is still allowed.
  EXPECT_TRUE(create_stored_channel(store(), "wks_9", std::string(50, 'n')));
}

TEST_F(Channels, ListedByPositionThenCreationThenId) {
  {
    // The inner scope closes this connection before the list is read. The rows go in as c, b, a,
    // z, so insertion order cannot pass for the expected one.
    Connection db = open();
    ASSERT_TRUE(db.execute(
        "INSERT INTO channels VALUES('chn_c','w','c','2026-01-02',NULL,0,'text','');"
        "INSERT INTO channels VALUES('chn_b','w','b','2026-01-01',NULL,0,'text','');"
        "INSERT INTO channels VALUES('chn_a','w','a','2026-01-02',NULL,0,'text','');"
        "INSERT INTO channels VALUES('chn_z','w','z','2026-01-09','cat',-1,'voice','t');"));
  }
  Strings ids;
  for (const auto& c : list_channels(store())) ids.push_back(c.id);
  // chn_z leads through position -1 despite the latest date, chn_b has the earlier date among the
  // zeros, and chn_a and chn_c share a date and fall back to the id.
  EXPECT_EQ(ids, (Strings{"chn_z", "chn_b", "chn_a", "chn_c"}));
}

TEST_F(Channels, MarkReadStoresNowAndReplacesTheEarlierMark) {
  // No such channel was created: a read mark is stored without checking that the channel exists.
  auto first = mark_channel_read(folder() / "reads.json", "chn_nowhere");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->channel_id, "chn_nowhere");
  EXPECT_EQ(first->last_read_at.back(), 'Z');
  auto second = mark_channel_read(folder() / "reads.json", "chn_nowhere");
  ASSERT_TRUE(second);
  // One entry with the second stamp: the new mark replaced the row instead of adding another.
  EXPECT_EQ(
      list_read_marks(store()),
      (std::vector<std::pair<std::string, std::string>>{{"chn_nowhere", second->last_read_at}}));
}

// Summaries read through the channel index and, once a stamp outside the clock's
// form was stored, from whole channels; both must agree.
class Summaries : public test_support::StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The created_at values '1', '2' and '3' fix the channel order, so the tests can address
  // summaries by position.
  void SetUp() override {
    Connection db = open();
    ASSERT_TRUE(
        db.execute("INSERT INTO channels VALUES('chn_1','w','one','1',NULL,0,'text','');"
                   "INSERT INTO channels VALUES('chn_2','w','two','2',NULL,0,'text','');"
                   "INSERT INTO channels VALUES('chn_3','w','three','3',NULL,0,'text','');"));
    std::vector<protocol::MessageInfo> messages{
        message("msg_1", "chn_1", "2026-01-01T00:00:01Z", "first"),
        message("msg_2", "chn_1", "2026-01-01T00:00:01.25Z", "second"),
        message("msg_3", "chn_1", "2026-01-01T00:00:01.5Z", "third"),
        message("msg_4", "chn_1", "2026-01-01T00:00:02Z", std::string(70, 'x')),
        message("msg_5", "chn_1", "2026-01-01T00:00:02.5Z", "🙂" + std::string(70, 'y')),
        message("msg_6", "chn_2", "1970-01-01T00:00:00.0005Z", "at zero"),
    };
    // This one stamp is what sends the reading down the other path. It sits in chn_3, so the
    // expected values for chn_1 and chn_2 are the same for both parameters.
    if (GetParam()) messages.push_back(message("msg_7", "chn_3", "not a time", "never unread"));
    put_messages(messages);
  }
  // Writes the row directly because mark_channel_read stores the present time, while the tests
  // need chosen and even unreadable marks. The texts go into the SQL as they are, so they must not
  // contain a quote.
  void mark(const std::string& channel, const std::string& at) const {
    Connection db = open();
    ASSERT_TRUE(db.execute("INSERT OR REPLACE INTO reads VALUES('" + channel + "','" + at + "')"));
  }
  // The counts in channel list order: index 0 is chn_1, index 1 is chn_2.
  std::vector<std::uint32_t> unread() const {
    std::vector<std::uint32_t> counts;
    for (const auto& s : channel_summaries(store())) counts.push_back(s.unread);
    return counts;
  }
};

TEST_P(Summaries, UnreadCountsAndPreviews) {
  auto summaries = channel_summaries(store());
  ASSERT_EQ(summaries.size(), 3u);
  // Without a mark all five messages are unread. The last body has 71 characters and the preview
  // keeps 60, counting the emoji as one: the emoji and 59 letters.
  EXPECT_EQ(summaries[0], (ChannelSummary{"chn_1", "one", 5, "🙂" + std::string(59, 'y'),
                                          "2026-01-01T00:00:02.5Z"}));
  // Half a millisecond after 1970 reads as millisecond 0, and a missing mark counts as 0 too. A
  // message must be later than the mark to be unread, so the count is 0.
  EXPECT_EQ(summaries[1],
            (ChannelSummary{"chn_2", "two", 0, "at zero", "1970-01-01T00:00:00.0005Z"}));
  // The message with the unreadable stamp supplies a preview but is not counted as unread.
  EXPECT_EQ(summaries[2].unread, 0u);
  EXPECT_EQ(summaries[2].last_preview.has_value(), GetParam());

  // Marks in the middle of a second, with an offset, as milliseconds, unreadable.
  const std::pair<std::string, std::uint32_t> marks[] = {
      {"2026-01-01T00:00:01.3Z", 3},
      {"2026-01-01T00:00:01.2Z", 4},
      {"2026-01-01T02:00:01+02:00", 4},
      {"1767225601499", 3},
      {"2026-01-01T00:00:02.5Z", 0},
      {"9999-12-31T23:59:59Z", 0},
      {"-5", 5},
      {"yesterday", 5},
  };
  // The messages lie at seconds 1, 1.25, 1.5, 2 and 2.5. A mark at 1.3 leaves three later ones,
  // and one at 1.2 leaves four. 02:00:01+02:00 is second 1 in UTC, so msg_1 is read and four
  // remain. 1767225601499 is 1.499 in milliseconds, leaving three. "yesterday" acts like no mark
  // at all.
  for (const auto& [at, count] : marks) {
    mark("chn_1", at);
    EXPECT_EQ(unread()[0], count) << at;
  }
  // One millisecond before zero is enough to make the message at 0 unread.
  mark("chn_2", "-1");
  EXPECT_EQ(unread()[1], 1u);
}

INSTANTIATE_TEST_SUITE_P(Channels, Summaries, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           // Gives the two runs readable names in place of the numbers 0 and 1.
                           return param_info.param ? "WholeChannel" : "Index";
                         });

TEST_F(Channels, MarkReadThenSummariesShowNothingUnread) {
  ASSERT_TRUE(create_stored_channel(store(), "w", "general"));
  const auto channel = list_channels(store()).front().id;
  ASSERT_TRUE(send_stored_message(store(), channel, "usr_1", "hello", {}));
  EXPECT_EQ(channel_summaries(store()).front().unread, 1u);
  ASSERT_TRUE(mark_channel_read(store(), channel));
  // The mark is taken after the send, so its time is the same or later, and an equal time also
  // counts as read.
  EXPECT_EQ(channel_summaries(store()).front().unread, 0u);
}

TEST_F(Channels, UnreadableDatabaseListsNothing) {
  std::filesystem::create_directories(folder().parent_path());
  // An empty file takes the place of the workspace folder, so the database inside it cannot be
  // opened.
  std::ofstream{folder()};
  EXPECT_TRUE(list_channels(store()).empty());
  EXPECT_TRUE(channel_summaries(store()).empty());
  // The listings above turn the failure into an empty list, while the calls that write report it
  // to the caller.
  EXPECT_EQ(create_stored_channel(store(), "w", "x").error().message,
            "io: Not a directory (os error 20)");
  EXPECT_EQ(mark_channel_read(store(), "c").error().message, "io: Not a directory (os error 20)");
}

}  // namespace
}  // namespace corvalen::messaging
