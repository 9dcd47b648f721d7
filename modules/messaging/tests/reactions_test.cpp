// Toggling reactions: users on and off in the order they reacted, the emoji rules
// and the limit of distinct reactions, and nothing left behind by a refusal.
#include <gtest/gtest.h>

#include "corvalen/messaging/reactions.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using protocol::Reaction;
using Strings = std::vector<std::string>;

// Starts each test with one stored message, msg_1, so the reactions table is empty and its row
// counts come from the test's own toggles.
class Reactions : public test_support::StoreTest {
 protected:
  void SetUp() override { put_messages({message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "hi")}); }
  // The whole result is passed on, so a test can check either the updated message or the text of
  // the refusal.
  Result<protocol::MessageInfo> toggle(const std::string& user, const std::string& emoji) {
    return toggle_stored_reaction(store(), "msg_1", user, emoji);
  }
};

TEST_F(Reactions, UsersComeAndGoInTheOrderTheyReacted) {
  ASSERT_TRUE(toggle("usr_a", "👍"));
  auto both = toggle("usr_b", "👍");
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_EQ(both->reactions, (std::vector<Reaction>{{"👍", {"usr_a", "usr_b"}}}));
  auto b_only = toggle("usr_a", "👍");
  ASSERT_TRUE(b_only);
  // The second toggle by usr_a takes only that user out; usr_b keeps the reaction.
  EXPECT_EQ(b_only->reactions, (std::vector<Reaction>{{"👍", {"usr_b"}}}));
  auto none = toggle("usr_b", "👍");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->reactions.empty());
  // When the last user leaves, the row itself must go: a row with an empty user list would still
  // count towards the limit of distinct reactions.
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"0"});
  EXPECT_EQ(toggle_stored_reaction(store(), "msg_x", "usr_a", "👍").error().message,
            "message not found: msg_x");
}

TEST_F(Reactions, EmojiRules) {
  // 🙂 takes four bytes in UTF-8, so 60 + 4 reaches the limit with only 61 characters: the rule
  // counts bytes.
  const std::string bytes64 = std::string(60, 'e') + "🙂";  // 64 bytes
  // The blank text is reported as missing, not as containing whitespace. The third text is 30 + 1
  // + 33 = 64 bytes, so its length passes and only the inner space is refused. The last three hold
  // a no-break space, DEL and the control character U+0085, which a check for ASCII blanks alone
  // would let through.
  const std::pair<std::string, std::string> cases[] = {
      {" \t", "emoji: required"},
      {bytes64 + "e", "emoji: at most 64 bytes"},
      {std::string(30, 'e') + " " + std::string(33, 'e'),
       "emoji: must not contain whitespace or control characters"},
      {"a\u00a0b", "emoji: must not contain whitespace or control characters"},
      {"a\x7f", "emoji: must not contain whitespace or control characters"},
      {"a\u0085", "emoji: must not contain whitespace or control characters"},
  };
  for (const auto& [emoji, text] : cases)
    EXPECT_EQ(toggle("usr_a", emoji).error().message, text) << emoji;
  EXPECT_TRUE(toggle("usr_a", bytes64));
}

TEST_F(Reactions, AtMost32DistinctEmoji) {
  // Fills the limit with e0 to e31. Plain letters pass, since the rules look at length and at
  // forbidden characters, not at whether the text is a real emoji.
  for (int i = 0; i < 32; ++i) ASSERT_TRUE(toggle("usr_a", "e" + std::to_string(i)));
  EXPECT_EQ(toggle("usr_a", "e32").error().message,
            "reactions: a message holds at most 32 distinct reactions");
  // Joining e7 adds a user to an existing row, so a full message still accepts it; only a 33rd
  // distinct emoji is refused.
  auto joined = toggle("usr_b", "e7");
  ASSERT_TRUE(joined) << joined.error().message;
  EXPECT_EQ(column("SELECT user_ids FROM reactions WHERE emoji='e7'"),
            Strings{R"(["usr_a","usr_b"])"});
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"32"});
}

TEST_F(Reactions, StoredRowsThatBreakTheRules) {
  {
    // Direct inserts get past the emoji rules. The block closes this connection before the toggles
    // run.
    Connection db = open();
    ASSERT_TRUE(
        db.execute("INSERT INTO reactions VALUES('msg_1','two words','[\"usr_a\"]');"
                   "INSERT INTO reactions VALUES('msg_1','🔥','not json')"));
  }
  // An emoji that breaks the rules can lose its users but gains none.
  EXPECT_EQ(toggle("usr_b", "two words").error().message,
            "emoji: must not contain whitespace or control characters");
  // usr_a is already in the list, so this toggle removes, and the emoji rules must not stop it. As
  // the only user, usr_a takes the row along, which the last check of the test confirms.
  auto off = toggle("usr_a", "two words");
  ASSERT_TRUE(off) << off.error().message;
  // A user list that does not read counts as empty.
  auto mine = toggle("usr_b", "🔥");
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->reactions, (std::vector<Reaction>{{"🔥", {"usr_b"}}}));
  EXPECT_EQ(column("SELECT emoji FROM reactions"), Strings{"🔥"});
}

TEST_F(Reactions, RefusedToggleLeavesNothingAndNoTransaction) {
  {
    Connection db = open();
    // The first reaction with an emoji needs an insert, so the trigger makes the write fail inside
    // the toggle, and its RAISE text must come back as the error message.
    ASSERT_TRUE(
        db.execute("CREATE TRIGGER refuse BEFORE INSERT ON reactions "
                   "BEGIN SELECT RAISE(ABORT, 'no more reactions'); END;"));
  }
  EXPECT_EQ(toggle("usr_a", "👍").error().message, "no more reactions");
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"0"});
  // The write lock went with the rollback: another writer gets in at once.
  Connection db = open();
  ASSERT_TRUE(db.execute("DROP TRIGGER refuse"));
  // The same toggle now succeeds, so the earlier refusal left nothing that blocks a retry.
  EXPECT_TRUE(toggle("usr_a", "👍"));
}

}  // namespace
}  // namespace corvalen::messaging
