// Messages: the paged history in send order, sending, editing and deleting with
// their texts, and the removal of attachment files no message names any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "corvalen/messaging/messages.hpp"
#include "corvalen/messaging/search.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using protocol::Attachment;
using protocol::MessageInfo;
using Strings = std::vector<std::string>;

Strings ids_of(const std::vector<MessageInfo>& messages) {
  Strings ids;
  for (const auto& m : messages) ids.push_back(m.id);
  return ids;
}

// Message k (1 to 120) of the paging channel. Three a second, at .0, .25 and .5:
// as texts ".25Z" < ".5Z" < "Z", so text order would put each second's first
// message last. Ids run against send order so that no id order can pass for it.
std::string paging_id(int k) {
  // Message 1 gets msg_999 and message 120 gets msg_880. The number keeps three digits throughout,
  // so comparing ids as text gives exactly the reverse of send order.
  std::string n = std::to_string(1000 - k);
  return "msg_" + n;
}
std::string paging_stamp(int k) {
  // Message 3 falls on 00:00:01Z, message 4 on 00:00:01.25Z and message 5 on 00:00:01.5Z. Counting
  // starts at 1, so second 0 holds just messages 1 and 2, and message 120 falls on second 40.
  const int second = k / 3;
  static const char* kFractions[] = {"", ".25", ".5"};
  char text[32];
  std::snprintf(text, sizeof text, "2026-01-01T00:%02d:%02d%sZ", second / 60, second % 60,
                kFractions[k % 3]);
  return text;
}
// Both ends are included: paging_ids(71, 120) gives 50 ids.
Strings paging_ids(int first, int last) {
  Strings ids;
  for (int k = first; k <= last; ++k) ids.push_back(paging_id(k));
  return ids;
}

// The page as the whole channel in send order defines it.
MessagePage reference_page(std::vector<MessageInfo> all, std::uint64_t limit,
                           const std::optional<std::string>& before) {
  // end is the index just past the page. It stays at the end of the channel when before is unset
  // or names no message in the list, so an unknown id gives the newest page.
  std::size_t end = all.size();
  if (before)
    if (auto it = std::ranges::find(all, *before, &MessageInfo::id); it != all.end())
      end = static_cast<std::size_t>(it - all.begin());
  // The sizes are unsigned, so subtracting a limit larger than end would wrap around to a huge
  // index. With end 70 and limit 50 the page is indexes 20 to 69, and has_more is true because 70
  // > 50.
  const std::size_t start = limit >= end ? 0 : end - limit;
  return {{all.begin() + static_cast<std::ptrdiff_t>(start),
           all.begin() + static_cast<std::ptrdiff_t>(end)},
          end > limit};
}

// Both ways a page is read: through the channel index, and (once a stamp outside
// the clock's form was stored) from the whole channel.
class Paging : public test_support::StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Runs before each case and fills a new store with 120 messages in chn_p and one in chn_o that
  // falls in the same stretch of time, so a page that ignored the channel would show it.
  void SetUp() override {
    std::vector<MessageInfo> messages;
    for (int k = 1; k <= 120; ++k)
      messages.push_back(message(paging_id(k), "chn_p", paging_stamp(k)));
    messages.push_back(message("msg_other", "chn_o", "2026-01-01T00:00:30Z"));
    // This one stamp with an offset is enough to change how pages are read, even for chn_p, which
    // does not hold it. The expected pages stay the same for both ways.
    if (GetParam()) messages.push_back(message("msg_offset", "chn_o", "2026-01-01T02:00:00+02:00"));
    // Stored out of send order, so that row order cannot pass for it either. The fixed seed makes
    // a failure repeatable.
    std::ranges::shuffle(messages, std::mt19937(7));
    put_messages(messages);
  }
};

TEST_P(Paging, PagesOfAChannelOf120) {
  struct Case {
    std::uint64_t limit;
    std::optional<std::string> before;
    Strings ids;
    bool has_more;
  };
  // The first three cases walk back through the channel: 71 to 120, then 21 to 70, then the 20
  // that are left, which is where has_more turns false. A limit of 0 gives no messages but still
  // tells whether older ones exist: yes from the end, no before message 1. A before id that is not
  // in this channel counts as none.
  const Case cases[] = {
      {50, std::nullopt, paging_ids(71, 120), true},
      {50, paging_id(71), paging_ids(21, 70), true},
      {50, paging_id(21), paging_ids(1, 20), false},
      {50, paging_id(1), {}, false},
      {0, std::nullopt, {}, true},
      {0, paging_id(1), {}, false},
      {200, std::nullopt, paging_ids(1, 120), false},
      {50, "msg_other", paging_ids(71, 120), true},  // another channel's message
      {50, "msg_gone", paging_ids(71, 120), true},
      {2, paging_id(4), paging_ids(2, 3), true},  // mid-second boundaries
      {1, paging_id(3), paging_ids(2, 2), true},
  };
  for (const auto& c : cases) {
    MessagePage page = page_messages(store(), "chn_p", c.limit, c.before);
    EXPECT_EQ(ids_of(page.messages), c.ids) << c.limit << " " << c.before.value_or("-");
    EXPECT_EQ(page.has_more, c.has_more) << c.limit << " " << c.before.value_or("-");
  }
  // A channel without messages gives an empty page with has_more false, not an error.
  EXPECT_EQ(page_messages(store(), "chn_empty", 50, std::nullopt), MessagePage{});
}

// false leaves out the offset stamp and gives the suffix Index; true stores it and gives
// WholeChannel.
INSTANTIATE_TEST_SUITE_P(Messages, Paging, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "WholeChannel" : "Index";
                         });

class Messages : public test_support::StoreTest {};

TEST_F(Messages, PagesThroughTheIndexMatchTheWholeChannelOrder) {
  // Crowded seconds, fractions of every length, equal milliseconds, whole seconds.
  std::mt19937 random(11);
  std::vector<MessageInfo> messages;
  for (int i = 0; i < 150; ++i) {
    // 150 messages share four seconds, so page borders keep falling inside a second, where the
    // fraction decides the order.
    std::string stamp = "2026-03-04T05:06:0" + std::to_string(random() % 4);
    const int digits = static_cast<int>(random() % 6);
    if (digits > 0) {
      stamp += '.';
      // With just the digits 0 to 2, many fractions agree in their first three places and differ
      // later or not at all.
      for (int d = 0; d < digits; ++d) stamp += static_cast<char>('0' + random() % 3);
      // No fraction may end in 0, as the clock's form drops trailing zeros: .020 becomes .021
      // here. A stamp in another form would move the reads away from the index, which is the path
      // under test.
      if (stamp.back() == '0') stamp.back() = '1';
    }
    messages.push_back(message("msg_" + std::to_string(random() % 100000), "chn_1", stamp + "Z"));
  }
  put_messages(messages);
  Connection db = open();
  // The whole channel as loaded here is the measure for the pages. The test therefore shows that
  // both reads agree, not that this order is right; the Paging cases check the order against known
  // ids.
  const auto all = load_channel_messages(db, "chn_1").value();
  for (int q = 0; q < 60; ++q) {
    const std::uint64_t limit = random() % 40;
    std::optional<std::string> before;
    // Every fourth query, starting with the first, has no before and asks for the newest page. The
    // others start from a message picked at random.
    if (q % 4 != 0) before = all[random() % all.size()].id;
    EXPECT_EQ(page_messages(store(), "chn_1", limit, before), reference_page(all, limit, before))
        << limit << " " << before.value_or("-");
  }
}

TEST_F(Messages, SendChecksBodyAndAttachments) {
  const Attachment good{"att_1", "a.png", "image/png", 10, "attachments/att_1_a.png"};
  // Three spaces would be refused as a body on their own, but an attachment makes the message
  // valid. The body is then stored as given, not trimmed.
  auto sent = send_stored_message(store(), "chn_1", "usr_1", "   ", {good});
  ASSERT_TRUE(sent) << sent.error().message;
  EXPECT_EQ(sent->body, "   ");
  EXPECT_EQ(sent->id.substr(0, 4), "msg_");
  EXPECT_EQ(sent->attachments, std::vector<Attachment>{good});
  EXPECT_EQ(sent->reply_to_id, std::nullopt);
  Connection db = open();
  // The answer of a send has to equal the row read back, so a caller can show it without loading
  // the message again.
  EXPECT_EQ(load_message(db, sent->id).value(), *sent);

  // Exactly 4000 characters is still allowed; the same text with one more is refused below.
  const std::string limit_body(4000, 'x');
  EXPECT_TRUE(send_stored_message(store(), "chn_1", "usr_1", limit_body, {}));

  // Four fields are broken at once to show that the refusal lists all the faults instead of
  // stopping at the first.
  Attachment bad = good;
  bad.id = " ";
  bad.size = 0;
  bad.mime = "image/PNG";
  bad.path = "attachments/../x";
  // The last case pairs a good attachment with the bad one: a single bad attachment refuses the
  // whole message.
  const std::pair<std::string, std::vector<Attachment>> refused[] = {
      {"   ", {}},
      {limit_body + "y", {}},
      {"hi", {good, bad}},
  };
  // Texts pair with the refused cases by index. The order of the faults, size, type, id, path, is
  // part of what is checked.
  const Strings texts = {
      "message: body or attachment required",
      "body: must be <= 4000 characters",
      "attachment rejected: size: file is empty; type: image/PNG is not an allowed attachment "
      "type; id: required; path: must be a workspace-relative attachments/<file> path",
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    auto r = send_stored_message(store(), "chn_1", "usr_1", refused[i].first, refused[i].second);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, texts[i]);
  }
  // Just the two accepted messages are stored; the three refusals left no row.
  EXPECT_EQ(column("SELECT count(*) FROM messages"), Strings{"2"});
}

TEST_F(Messages, EditReplacesTheBodyAndItsIndexEntry) {
  auto sent = send_stored_message(store(), "chn_1", "usr_1", "old words", {});
  ASSERT_TRUE(sent);
  auto edited = edit_stored_message(store(), sent->id, " new words ");
  ASSERT_TRUE(edited) << edited.error().message;
  EXPECT_EQ(edited->body, " new words ");
  ASSERT_TRUE(edited->edited_at);
  // Editing sets edited_at and leaves the send time alone, so the message keeps its place in the
  // history.
  EXPECT_EQ(edited->sent_at, sent->sent_at);
  // Both searches are needed: the first shows that the old words left the index, the second that
  // the new ones went in.
  EXPECT_TRUE(search_stored_messages(store(), "old", std::nullopt, std::nullopt).empty());
  EXPECT_EQ(search_stored_messages(store(), "new", std::nullopt, std::nullopt).size(), 1u);

  const Attachment a{"att_1", "a.png", "image/png", 10, "attachments/att_1_a.png"};
  auto with_file = send_stored_message(store(), "chn_1", "usr_1", "", {a});
  // An attachment allows an empty body when sending but not when editing: a blank edit is refused
  // even though this message has a file.
  EXPECT_EQ(edit_stored_message(store(), with_file->id, " ").error().message, "body: required");
  EXPECT_EQ(edit_stored_message(store(), "msg_none", "x").error().message,
            "message not found: msg_none");
  EXPECT_EQ(edit_stored_message(store(), sent->id, std::string(4001, 'x')).error().message,
            "body: must be <= 4000 characters");
  expect_intact();
}

TEST_F(Messages, DeleteRemovesFilesNoMessageNamesAnyMore) {
  const Attachment shared{"att_1", "a.txt", "text/plain", 2, "attachments/att_1_a.txt"};
  // A different attachment id with the same path, so two messages share one file on disk. Whether
  // the file may go depends on the path, not on the attachment id.
  const Attachment shared_too{"att_2", "a.txt", "text/plain", 2, "attachments/att_1_a.txt"};
  // Came in with the older files, never checked: it must not reach outside.
  const Attachment climbing{"att_3", "x", "text/plain", 2, "attachments/../../outside.txt"};
  corvalen::testing::put(folder() / "attachments" / "att_1_a.txt", "hi");
  corvalen::testing::put(folder().parent_path().parent_path() / "outside.txt", "keep");
  MessageInfo first = message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "one");
  first.attachments = {shared};
  first.reactions = {{"👍", {"usr_1"}}};
  MessageInfo second = message("msg_2", "chn_2", "2026-01-01T00:00:01Z", "two");
  second.attachments = {shared_too};
  MessageInfo third = message("msg_3", "chn_1", "2026-01-01T00:00:02Z", "three");
  third.attachments = {climbing};
  put_messages({first, second, third});

  auto left = delete_stored_message(store(), folder(), "msg_1");
  ASSERT_TRUE(left) << left.error().message;
  // The answer lists what is left in the whole store, so msg_2 from chn_2 is in it although the
  // deleted message was in chn_1.
  EXPECT_EQ(ids_of(*left), (Strings{"msg_2", "msg_3"}));  // every channel
  // msg_2 still names this path, so the file outlives msg_1. Removing it with the first message
  // would leave msg_2 with a dead attachment.
  EXPECT_TRUE(std::filesystem::exists(folder() / "attachments" / "att_1_a.txt"));
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"0"});

  ASSERT_TRUE(delete_stored_message(store(), folder(), "msg_2"));
  // msg_2 was the last message to name the path, so this time the file goes too.
  EXPECT_FALSE(std::filesystem::exists(folder() / "attachments" / "att_1_a.txt"));
  left = delete_stored_message(store(), folder(), "msg_3");
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->empty());
  EXPECT_TRUE(std::filesystem::exists(folder().parent_path().parent_path() / "outside.txt"));
  // Deleting the same id twice is an error, not a quiet success with the list unchanged.
  EXPECT_EQ(delete_stored_message(store(), folder(), "msg_3").error().message,
            "message not found: msg_3");
  EXPECT_EQ(column("SELECT count(*) FROM attachments"), Strings{"0"});
  expect_intact();
}

// A statement that fails late must not leave the earlier ones behind: a message
// without its attachments, or one that stays without its reactions.
TEST_F(Messages, SendAndDeleteChangeAllOrNothing) {
  MessageInfo kept = message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "one");
  kept.attachments = {{"att_1", "a.txt", "text/plain", 2, "attachments/att_1_a.txt"}};
  kept.reactions = {{"👍", {"usr_1"}}};
  put_messages({kept});
  {
    Connection db = open();
    // The triggers make one statement of each operation fail: the attachment insert of a send and
    // the message delete of a delete. Rows written or removed before that point have to come back.
    ASSERT_TRUE(
        db.execute("CREATE TRIGGER no_files BEFORE INSERT ON attachments "
                   "BEGIN SELECT RAISE(ABORT, 'no more files'); END;"
                   "CREATE TRIGGER no_deletes BEFORE DELETE ON messages "
                   "BEGIN SELECT RAISE(ABORT, 'no deletes'); END;"));
  }
  const Attachment a{"att_2", "b.png", "image/png", 10, "attachments/att_2_b.png"};
  EXPECT_EQ(send_stored_message(store(), "chn_1", "usr_1", "hi", {a}).error().message,
            "no more files");
  EXPECT_EQ(delete_stored_message(store(), folder(), "msg_1").error().message, "no deletes");

  // The refused send left no message row behind, even though it was the attachment that failed.
  EXPECT_EQ(column("SELECT id FROM messages"), Strings{"msg_1"});
  Connection db = open();
  // Comparing the whole message also covers its attachment and reaction, which a half-done delete
  // could have removed while the row itself stayed.
  EXPECT_EQ(load_message(db, "msg_1").value(), kept);
  expect_intact();
  // Nothing was left open: the next writer gets in at once.
  ASSERT_TRUE(db.execute("DROP TRIGGER no_files; DROP TRIGGER no_deletes"));
  // The same two calls now succeed, so the triggers alone were what stopped them. The connection
  // db is still open here but idle, and does not block these writes.
  EXPECT_TRUE(send_stored_message(store(), "chn_1", "usr_1", "hi", {a}));
  EXPECT_TRUE(delete_stored_message(store(), folder(), "msg_1"));
}

TEST_F(Messages, FailuresToOpenReachTheCaller) {
  std::filesystem::create_directories(folder().parent_path());
  // A plain file now stands where the workspace folder should be, so nothing can be created or
  // opened below it. The braces matter: with parentheses this line would declare something called
  // folder instead of creating a file.
  std::ofstream{folder()};
  // Error 20 is ENOTDIR, what the system reports when a part of a path is not a folder.
  EXPECT_EQ(send_stored_message(store(), "c", "u", "hi", {}).error().message,
            "io: Not a directory (os error 20)");
  // The two reads have no error in their result, so a store that cannot be opened looks the same
  // as an empty one.
  EXPECT_EQ(page_messages(store(), "c", 50, std::nullopt), MessagePage{});
  EXPECT_TRUE(read_all_messages(store()).empty());
}

}  // namespace
}  // namespace corvalen::messaging
