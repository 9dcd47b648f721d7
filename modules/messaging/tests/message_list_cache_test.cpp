// The list a delete answers with, put together from the list kept since the
// last read: after any mix of writes, through the store, through other
// connections or in another journal mode, it must be the list read afresh,
// byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "corvalen/messaging/channels.hpp"
#include "corvalen/messaging/messages.hpp"
#include "corvalen/messaging/reactions.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using protocol::MessageInfo;

class KeptList : public test_support::StoreTest {
 protected:
  // A second workspace beside the first, so that answers of one database
  // cannot pass for the other's.
  std::filesystem::path other_store() const {
    return folder().parent_path() / "wks_2" / "messages.json";
  }

  static std::string fresh(const std::filesystem::path& store) {
    auto db = open_messaging_db(store);
    EXPECT_TRUE(db);
    auto text = all_messages_json(*db);
    EXPECT_TRUE(text) << text.error().message;
    return text.value_or("");
  }

  static std::vector<std::string> ids(const std::filesystem::path& store) {
    auto db = open_messaging_db(store);
    std::vector<std::string> out;
    const auto messages = load_all_messages(*db).value();
    for (const auto& m : messages) out.push_back(m.id);
    return out;
  }

  // Raw SQL on a connection of its own, as another program would write.
  static void raw(const std::filesystem::path& store, const std::string& sql) {
    auto db = db::Connection::open(store_folder(store) / kDatabaseFile);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->set_busy_timeout(5000));
    auto ok = db->execute(sql);
    ASSERT_TRUE(ok) << sql << ": " << ok.error().message;
  }

  // Messages stored against send order, some with irregular stamps, with
  // reactions, attachments and texts that need escapes.
  void seed(const std::filesystem::path& store, int count) {
    auto db = open_messaging_db(store);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->execute("BEGIN"));
    for (int i = 0; i < count; ++i) {
      MessageInfo m;
      m.id = "msg_" + std::to_string(i);
      m.channel_id = "chn_" + std::to_string(i % 3);
      m.author_id = "usr_" + std::to_string(i % 4);
      m.body = "body " + std::to_string(i) + (i % 5 == 0 ? " \"quoted\"\n\ttab 👍" : "");
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "2026-01-01T00:%02d:%02d%sZ", (count - i) / 60,
                    (count - i) % 60, i % 2 ? ".5" : "");
      m.sent_at = i % 7 == 3 ? "2026-01-01T01:00:00+02:00" : stamp;
      if (i % 4 == 0) m.reactions = {{"👍", {"usr_1"}}};
      if (i % 6 == 0)
        m.attachments = {{"att_" + m.id, "a.png", "image/png", 3, "attachments/a.png"}};
      if (i % 9 == 0) m.reply_to_id = "msg_0";
      ASSERT_TRUE(insert_message_rows(*db, m));
    }
    ASSERT_TRUE(db->execute("COMMIT"));
  }

  void run_random_writes(unsigned seed_value, const std::string& journal_mode) {
    seed(store(), 60);
    seed(other_store(), 20);
    raw(store(), "PRAGMA journal_mode=" + journal_mode);
    std::mt19937 random(seed_value);
    auto pick = [&](std::size_t n) {
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int sent = 0;
    for (int step = 0; step < 120; ++step) {
      const auto& target = pick(4) == 0 ? other_store() : store();
      const auto left = ids(target);
      ASSERT_FALSE(left.empty());
      const std::string some = left[pick(left.size())];
      SCOPED_TRACE("step " + std::to_string(step) + " on " +
                   target.parent_path().filename().string());
      switch (pick(12)) {
        case 0:
          ASSERT_TRUE(send_stored_message(target, "chn_1", "usr_2",
                                          "sent " + std::to_string(++sent) + " \\ \x01", {}));
          break;
        case 1:
          ASSERT_TRUE(edit_stored_message(target, some, "edited \"" + std::to_string(step)));
          break;
        case 2:
          ASSERT_TRUE(toggle_stored_reaction(target, some, "usr_" + std::to_string(pick(3)),
                                             pick(2) ? "🚀" : "x"));
          break;
        case 3:
          raw(target, "UPDATE messages SET body='raw " + std::to_string(step) + "' WHERE id='" +
                          some + "'");
          break;
        case 4:
          raw(target, "INSERT OR REPLACE INTO attachments VALUES('att_r" + std::to_string(step) +
                          "','" + some + "','r.txt','text/plain',1,'attachments/r.txt')");
          break;
        case 5: {
          // Written back as the store writes, one statement at a time.
          Connection db = open(target);
          ASSERT_TRUE(insert_message_rows(db, message("msg_back" + std::to_string(step), "chn_0",
                                                      "2026-01-01T00:00:30.25Z", "back")));
          break;
        }
        case 6:
          raw(target, "BEGIN; DELETE FROM messages WHERE id='" + some + "'; ROLLBACK");
          break;
        case 7:
          ASSERT_TRUE(mark_channel_read(target, "chn_" + std::to_string(pick(3))));
          break;
        case 8:
          ASSERT_TRUE(create_stored_channel(target, "wks_1", "room " + std::to_string(step)));
          break;
        default: {
          // Deletes come most often, several in a row, as they do when a
          // user tidies a channel.
          auto answer = delete_stored_message_json(target, store_folder(target), some);
          ASSERT_TRUE(answer) << answer.error().message;
          ASSERT_EQ(answer->text, fresh(target));
          break;
        }
      }
    }
    EXPECT_EQ(delete_stored_message_json(store(), folder(), "msg_missing").error().message,
              "message not found: msg_missing");
    auto answer = delete_stored_message_json(store(), folder(), ids(store()).front());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, fresh(store()));
  }

  static Connection open(const std::filesystem::path& store) {
    auto db = open_messaging_db(store);
    EXPECT_TRUE(db);
    return db ? std::move(*db) : Connection();
  }
};

// Each journal mode with a mix of its own; WAL keeps no change counter, so its
// answers are always read afresh.
TEST_F(KeptList, DeleteAnswersTheFreshListAfterAnyMixOfWrites) {
  unsigned seed_value = 0;
  for (const char* mode : {"DELETE", "TRUNCATE", "WAL"}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(folder().parent_path());
    run_random_writes(++seed_value, mode);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace corvalen::messaging
