// Search: full-text hits in rank order with the channel and attachment filters, the
// listing of an empty query, and the substring search when the query is not valid
// full-text syntax.
#include <gtest/gtest.h>

#include "corvalen/messaging/search.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using Strings = std::vector<std::string>;

class Search : public test_support::StoreTest {
 protected:
  void SetUp() override {
    // Takes the message by value and returns the copy with one attachment, so msg_2 and msg_4 are
    // the only messages the attachment filter finds.
    auto with_file = [](protocol::MessageInfo m) {
      m.attachments = {{"att_" + m.id, "a.png", "image/png", 1, "attachments/a.png"}};
      return m;
    };
    // By send time the order is msg_5, msg_4, msg_1, msg_2, msg_3, which differs from the
    // insertion order, so the tests can tell the two apart.
    put_messages({
        message("msg_1", "chn_1", "2026-01-01T00:00:01Z", "an apple) among many other words here"),
        with_file(message("msg_2", "chn_2", "2026-01-01T00:00:02Z", "apple) apple")),
        message("msg_3", "chn_1", "2026-01-01T00:00:03Z", "apple apple) apple"),
        with_file(message("msg_4", "chn_1", "2026-01-01T00:00:00.5Z", "Hello World")),
        message("msg_5", "chn_1", "2026-01-01T00:00:00Z", R"(Say "HI" to ÀNNA)"),
    });
  }
  // Keeps only the ids, in the order the search returned them, so comparisons check order as well
  // as content.
  Strings find(std::string_view query, std::optional<std::string> channel = std::nullopt,
               std::optional<bool> has_attachment = std::nullopt) const {
    Strings ids;
    for (const auto& m : search_stored_messages(store(), query, channel, has_attachment))
      ids.push_back(m.id);
    return ids;
  }
};

TEST_F(Search, FullTextHitsComeBestRankFirst) {
  // msg_3 is nothing but three apples, msg_2 has two, and msg_1 has one among many other words.
  // This order is the reverse of the send order, so sorting by time would fail.
  EXPECT_EQ(find("apple"), (Strings{"msg_3", "msg_2", "msg_1"}));
  EXPECT_EQ(find(" apple ", "chn_1"), (Strings{"msg_3", "msg_1"}));
  EXPECT_EQ(find("apple", std::nullopt, true), Strings{"msg_2"});
  // False asks for messages without attachments; nullopt applies no filter at all.
  EXPECT_EQ(find("apple", "chn_1", false), (Strings{"msg_3", "msg_1"}));
  EXPECT_EQ(find("hello"), Strings{"msg_4"});
  // Valid full-text syntax that matches nothing does not fall back.
  EXPECT_EQ(find("LO WO"), Strings{});
  EXPECT_EQ(find("pear"), Strings{});
  auto hits = search_stored_messages(store(), "hello", std::nullopt, std::nullopt);
  ASSERT_EQ(hits.size(), 1u);
  // A hit must be the complete message, with its attachments loaded.
  EXPECT_EQ(hits[0].attachments.size(), 1u);
}

TEST_F(Search, EmptyQueryListsByAttachmentInSendOrder) {
  EXPECT_EQ(find("   "), Strings{});
  // A channel alone does not turn a blank query into a listing; the attachment filter has to be
  // given, as true or as false.
  EXPECT_EQ(find("", "chn_1"), Strings{});
  EXPECT_EQ(find(" ", std::nullopt, true), (Strings{"msg_4", "msg_2"}));
  EXPECT_EQ(find("", "chn_1", true), Strings{"msg_4"});
  EXPECT_EQ(find("", "chn_1", false), (Strings{"msg_5", "msg_1", "msg_3"}));
}

TEST_F(Search, QueryThatIsNotFullTextSyntaxSearchesSubstrings) {
  // The query is a lone opening quote and hi. The unclosed quote is a full-text syntax error, so
  // the text is searched literally, ignoring case, and matches "HI" with its quote.
  EXPECT_EQ(find(R"("hi)"), Strings{"msg_5"});
  EXPECT_EQ(find(R"(" to Àn)"), Strings{"msg_5"});                  // Unicode lower-casing
  // The unmatched bracket forces the substring search, which has no rank: the order is the reverse
  // of the full-text result for apple.
  EXPECT_EQ(find("APPLE)"), (Strings{"msg_1", "msg_2", "msg_3"}));  // in send order
  // The channel and attachment filters hold in the substring search too.
  EXPECT_EQ(find("apple)", "chn_1", false), (Strings{"msg_1", "msg_3"}));
  EXPECT_EQ(find("apple)", std::nullopt, true), Strings{"msg_2"});
  EXPECT_EQ(find("x:apple"), Strings{});  // no such column: nothing contains the text
}

TEST_F(Search, UnreadableDatabaseFindsNothing) {
  std::filesystem::remove_all(folder());
  std::filesystem::create_directories(folder().parent_path());
  // Puts an empty file where the workspace folder was, so the database can be neither opened nor
  // created anew. The search returns a plain list, so this failure looks like no hits.
  std::ofstream{folder()};
  EXPECT_EQ(find("apple"), Strings{});
  EXPECT_EQ(find("", std::nullopt, true), Strings{});
}

}  // namespace
}  // namespace corvalen::messaging
