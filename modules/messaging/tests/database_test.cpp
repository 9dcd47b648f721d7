// Opening the messaging database: migrations with their backup, the baseline
// batch whenever a table is missing, the one-time import, and writing and reading messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "../src/message_list.hpp"
#include "corvalen/db/migrations.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/messaging/database.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "store_fixture.hpp"

namespace corvalen::messaging {
namespace {

using protocol::MessageInfo;
using test_support::slurp;
using Strings = std::vector<std::string>;

class Database : public test_support::StoreTest {};

TEST_F(Database, FirstOpenMigratesWithABackupAndLaterOpensChangeNothing) {
  { Connection db = open(); }
  EXPECT_EQ(column("SELECT version || ':' || name FROM schema_migrations ORDER BY version"),
            (Strings{"1:baseline", "2:message_fts", "3:message_reply", "4:channels_model"}));
  EXPECT_EQ(column("SELECT key || '=' || value FROM meta"), Strings{"json_import_done=1"});
  const auto backup = folder() / "messaging.db.bak";
  ASSERT_TRUE(std::filesystem::exists(backup));
  const std::string backup_bytes = slurp(backup);
  const auto schema = column("SELECT sql FROM sqlite_master ORDER BY name");
  EXPECT_EQ(column("SELECT name FROM pragma_table_info('channels')"),
            (Strings{"id", "workspace_id", "name", "created_at", "category_id", "position", "kind",
                     "topic"}));
  EXPECT_EQ(
      column("SELECT name FROM pragma_table_info('messages')"),
      (Strings{"id", "channel_id", "author_id", "body", "sent_at", "edited_at", "reply_to_id"}));
  EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type='trigger' ORDER BY name"),
            (Strings{"messages_ad", "messages_ai", "messages_au"}));

  { Connection db = open(); }
  EXPECT_EQ(slurp(backup), backup_bytes);
  EXPECT_EQ(column("SELECT sql FROM sqlite_master ORDER BY name"), schema);
  EXPECT_EQ(column("SELECT count(*) FROM schema_migrations"), Strings{"4"});
}

TEST_F(Database, FolderWithAQuoteAndNoFolderAtAll) {
  const auto quoted = folder() / "it's";
  auto db = open_messaging_db(quoted / "channels.json");
  ASSERT_TRUE(db) << db.error().message;
  EXPECT_TRUE(std::filesystem::exists(quoted / "messaging.db.bak"));
  EXPECT_EQ(store_folder("messages.json"), ".");
}

TEST_F(Database, FailuresCarryTheRunnersText) {
  std::filesystem::create_directories(folder().parent_path());
  std::ofstream{folder()};  // a file where the workspace folder should be
  auto db = open_messaging_db(store());
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message, "io: Not a directory (os error 20)");
}

TEST_F(Database, GapInRecordedVersionsGetsTheReplyColumn) {
  { Connection db = open(); }
  // A database recorded as {1, 2, 4} that never got version 3's column.
  {
    auto raw = db::Connection::open(db_file());
    ASSERT_TRUE(raw->execute(
        "DELETE FROM schema_migrations WHERE version=3;"
        "CREATE TABLE m2 AS SELECT id,channel_id,author_id,body,sent_at,edited_at FROM messages;"));
    ASSERT_TRUE(raw->execute(
        "DROP TABLE messages; CREATE TABLE messages(id TEXT PRIMARY KEY, channel_id TEXT NOT "
        "NULL, author_id TEXT NOT NULL, body TEXT NOT NULL, sent_at TEXT NOT NULL, edited_at "
        "TEXT); DROP TABLE m2;"));
  }
  Connection db = open();
  ASSERT_TRUE(insert_message_rows(db, message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "hi")));
  auto loaded = load_message(db, "msg_1");
  ASSERT_TRUE(loaded && *loaded) << loaded.error().message;
  EXPECT_EQ(column("SELECT count(*) FROM schema_migrations"), Strings{"4"});
}

// Later opens skip the full check only when nothing is missing: a lost table
// or a lost import flag sends the open through it again.
TEST_F(Database, LaterOpenRestoresALostBaselineTableAndImportFlag) {
  { Connection db = open(); }
  {
    auto raw = db::Connection::open(db_file());
    ASSERT_TRUE(raw->execute("DROP TABLE reads; DELETE FROM meta;"));
  }
  { Connection db = open(); }
  EXPECT_EQ(column("SELECT count(*) FROM sqlite_master WHERE name='reads'"), Strings{"1"});
  EXPECT_EQ(column("SELECT key || '=' || value FROM meta"), Strings{"json_import_done=1"});
}

TEST_F(Database, MessageRowsRoundTripWithReactionsAndAttachments) {
  Connection db = open();
  MessageInfo m = message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "hello");
  m.edited_at = "2026-01-01T00:01:00Z";
  m.reply_to_id = "msg_0";
  m.reactions = {{"👍", {"usr_\"q\"", "usr_\nline"}}, {"👍", {"usr_2"}}, {"🎉", {}}};
  m.attachments = {{"att_1", "a.png", "image/png", 1ull << 63, "attachments/a.png"}};
  ASSERT_TRUE(insert_message_rows(db, m));
  auto loaded = load_message(db, "msg_1");
  ASSERT_TRUE(loaded && *loaded);
  // Two reactions with one emoji leave the later one.
  m.reactions.erase(m.reactions.begin());
  std::ranges::sort(loaded->value().reactions, {}, &protocol::Reaction::emoji);
  std::ranges::sort(m.reactions, {}, &protocol::Reaction::emoji);
  EXPECT_EQ(**loaded, m);
  EXPECT_EQ(column("SELECT size FROM attachments"), Strings{"-9223372036854775808"});

  MessageInfo plain = message("msg_2", "chn_1", "2026-01-01T00:00:01Z", "plain");
  ASSERT_TRUE(insert_message_rows(db, plain));
  EXPECT_EQ(load_message(db, "msg_2").value(), plain);
  EXPECT_EQ(load_message(db, "missing").value(), std::nullopt);
}

TEST_F(Database, ReplacingAMessageReplacesItsRowsAndItsIndexEntry) {
  Connection db = open();
  MessageInfo m = message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "first words");
  m.reactions = {{"👍", {"usr_1"}}};
  m.attachments = {{"att_1", "a.png", "image/png", 3, "attachments/a.png"}};
  ASSERT_TRUE(insert_message_rows(db, m));
  m.body = "second words";
  m.reactions.clear();
  m.attachments = {{"att_2", "b.png", "image/png", 4, "attachments/b.png"}};
  ASSERT_TRUE(insert_message_rows(db, m));
  EXPECT_EQ(load_message(db, "msg_1").value(), m);
  EXPECT_EQ(column("SELECT count(*) FROM reactions"), Strings{"0"});
  EXPECT_EQ(column("SELECT id FROM attachments"), Strings{"att_2"});
  EXPECT_EQ(column("SELECT count(*) FROM messages_fts WHERE messages_fts MATCH 'first'"),
            Strings{"0"});
  expect_intact();
}

TEST_F(Database, ReadersListInSendOrder) {
  Connection db = open();
  // As texts these sort c, b, a, d; as instants a, b, c, with d (same instant as
  // c) after it by id.
  ASSERT_TRUE(insert_message_rows(db, message("msg_a", "chn_1", "2026-01-01T10:00:00+02:00", "")));
  ASSERT_TRUE(insert_message_rows(db, message("msg_b", "chn_1", "2026-01-01T09:00:00.5Z", "")));
  ASSERT_TRUE(insert_message_rows(db, message("msg_c", "chn_1", "2026-01-01T09:00:00.75Z", "")));
  ASSERT_TRUE(insert_message_rows(db, message("msg_d", "chn_1", "2026-01-01T09:00:00.750Z", "")));
  for (auto loaded : {load_channel_messages(db, "chn_1"), load_all_messages(db)}) {
    ASSERT_TRUE(loaded);
    Strings ids;
    for (const auto& m : *loaded) ids.push_back(m.id);
    EXPECT_EQ(ids, (Strings{"msg_a", "msg_b", "msg_c", "msg_d"}));
  }
}

// The list written straight as JSON must be the text the list of records writes:
// the same send order, and each message with its own reactions and files only.
TEST_F(Database, EveryMessageAsJsonIsTheListItWrites) {
  Connection db = open();
  EXPECT_EQ(all_messages_json(db).value(), "[]");
  MessageInfo later = message("msg_a", "chn_2", "2026-01-01T10:00:00+02:00", "\"quoted\"\n");
  later.reactions = {{"👍", {"usr_1", "usr_2"}}, {"🚀", {}}};
  later.attachments = {{"att_1", "a.png", "image/png", 3, "attachments/a.png"},
                       {"att_2", "b.png", "image/png", 4, "attachments/b.png"}};
  later.reply_to_id = "msg_c";
  MessageInfo first = message("msg_c", "chn_1", "2026-01-01T09:00:00Z", "plain");
  first.edited_at = "2026-01-01T09:05:00Z";
  first.attachments = {{"att_3", "c.txt", "text/plain", 1, "attachments/c.txt"}};
  // Stored against send order, so that the table's own order cannot pass for it.
  for (const auto& m : {message("msg_b", "chn_1", "2026-01-01T09:00:00.5Z", ""), first, later})
    ASSERT_TRUE(insert_message_rows(db, m));
  // A reaction whose message is gone belongs to nobody in the list.
  ASSERT_TRUE(db.execute("INSERT INTO reactions VALUES('msg_gone','x','[]')"));
  // An attachment stored apart from its message's others still follows them.
  ASSERT_TRUE(db.execute(
      "INSERT INTO attachments VALUES('att_4','msg_c','d.txt','text/plain',2,'attachments/d')"));

  const auto records = load_all_messages(db).value();
  EXPECT_EQ(records.front().id, "msg_a");  // 08:00Z, last as a text
  EXPECT_EQ(all_messages_json(db).value(), json::to_compact(records));
  // Inside a transaction of its own caller too.
  ASSERT_TRUE(db.execute("BEGIN"));
  EXPECT_EQ(all_messages_json(db).value(), json::to_compact(records));
  ASSERT_TRUE(db.execute("COMMIT"));
  // Stored in send order after all: the text as written is the list.
  ASSERT_TRUE(
      db.execute("DELETE FROM messages WHERE id='msg_b';"
                 "UPDATE messages SET sent_at='2026-01-01T11:00:00Z' WHERE id='msg_a'"));
  EXPECT_EQ(all_messages_json(db).value(), json::to_compact(load_all_messages(db).value()));

  ASSERT_TRUE(db.execute("UPDATE attachments SET name=X'FF' WHERE id='att_2'"));
  EXPECT_EQ(all_messages_json(db).error().message,
            "invalid column type BLOB at index 1 (name), expected TEXT");
  EXPECT_TRUE(db.autocommit());
}

// Texts whose escapes fall inside and across eight-byte runs, stored user lists
// that are not in the form the store writes, more messages with reactions than
// the lookup starts with room for, and more rows than a few batches of the
// list's reading hold.
TEST_F(Database, EveryMessageAsJsonMatchesTheRecordsForAwkwardTexts) {
  Connection db = open();
  const Strings bodies = {"",
                          "seven77",
                          "eight888",
                          "a\"b\\c\x01"
                          "d\te\nf\x1fg",
                          "exactly8\"",
                          "\x7f tail without escapes",
                          "Grüße 👍 \r\n\b\f",
                          std::string(40, 'x') + "\"" + std::string(40, 'y')};
  const Strings user_lists = {R"(["usr_1","usr_2"])",  // as written by the store
                              R"([ "usr_1" ])",
                              R"(["us\"r"])",
                              R"(["\u0075sr"])",
                              "not json",
                              "[1,2]",
                              R"(["a",])",
                              "[]"};
  ASSERT_TRUE(db.execute("BEGIN"));
  for (std::size_t i = 0; i < 2'500; ++i) {
    const std::string id = "msg_" + std::to_string(i);
    MessageInfo m = message(id, "chn_1", "2026-01-01T09:00:00Z", bodies[i % bodies.size()]);
    if (i % 3 == 0) m.attachments = {{"att_" + id, "a\"b.png", "image/png", 7, "attachments/x"}};
    ASSERT_TRUE(insert_message_rows(db, m));
    const std::string users = user_lists[i % user_lists.size()];
    ASSERT_TRUE(db.execute("INSERT INTO reactions VALUES('" + id + "','👍','" + users + "')"));
  }
  ASSERT_TRUE(db.execute("COMMIT"));
  EXPECT_EQ(all_messages_json(db).value(), json::to_compact(load_all_messages(db).value()));
}

// The whole list read in ranges of row ids by several readers is the list one
// reader reads, whether the row ids are dense, spread to both ends of what
// SQLite allows, or fewer than the ranges; a bad row in the last range, or a
// bad reaction or attachment, fails it as it fails the records.
TEST_F(Database, EveryMessageReadInRangesIsTheListOneReaderReads) {
  Connection db = open();
  ASSERT_TRUE(db.execute("BEGIN"));
  for (int i = 0; i < 40; ++i) {
    char sent_at[32];
    std::snprintf(sent_at, sizeof sent_at, "2026-01-01T09:00:%02dZ", 40 - i);  // against row order
    MessageInfo m =
        message("msg_" + std::to_string(i), "chn_1", sent_at, std::string("body \"") + sent_at);
    if (i % 3 == 0) m.reactions = {{"👍", {"usr_1"}}};
    if (i % 4 == 0) m.attachments = {{"att_" + m.id, "a.png", "image/png", 3, "attachments/a"}};
    ASSERT_TRUE(insert_message_rows(db, m));
  }
  ASSERT_TRUE(db.execute("COMMIT"));
  const Strings layouts = {"",
                           "UPDATE messages SET rowid = -rowid * 3;"
                           "UPDATE messages SET rowid = -9223372036854775808 WHERE id = 'msg_5';"
                           "UPDATE messages SET rowid = 9223372036854775807 WHERE id = 'msg_7'",
                           "DELETE FROM messages WHERE id <> 'msg_7'", "DELETE FROM messages"};
  for (const auto& layout : layouts) {
    if (!layout.empty()) {
      ASSERT_TRUE(db.execute(layout));
    }
    const std::string expected = json::to_compact(load_all_messages(db).value());
    for (unsigned readers : {1U, 2U, 3U, 16U}) {
      WholeListReading reading{readers};
      auto list = build_message_list(db, std::nullopt, {}, &reading);
      ASSERT_TRUE(list) << list.error().message;
      EXPECT_EQ(take_joined(std::move(*list)), expected) << layout << ", readers " << readers;
      EXPECT_EQ(reading.in_ranges, readers > 1);
    }
    if (layout.starts_with("DELETE")) continue;
    // A bad message row (the last one by row id), attachment or reaction.
    const std::pair<std::string, std::string> spoiled[] = {
        {"UPDATE messages SET body=X'FF' WHERE id='msg_7'",
         "UPDATE messages SET body='fine' WHERE id='msg_7'"},
        {"UPDATE attachments SET name=X'FF' WHERE id='att_msg_8'",
         "UPDATE attachments SET name='a.png' WHERE id='att_msg_8'"},
        {"UPDATE reactions SET user_ids=X'FF' WHERE message_id='msg_9'",
         "UPDATE reactions SET user_ids='[\"usr_1\"]' WHERE message_id='msg_9'"}};
    for (const auto& spoil_and_mend : spoiled) {
      ASSERT_TRUE(db.execute(spoil_and_mend.first));
      const auto records = load_all_messages(db);
      ASSERT_FALSE(records) << spoil_and_mend.first;
      for (unsigned readers : {2U, 16U}) {
        WholeListReading reading{readers};
        auto list = build_message_list(db, std::nullopt, {}, &reading);
        ASSERT_FALSE(list) << spoil_and_mend.first;
        EXPECT_EQ(list.error().message, records.error().message);
      }
      ASSERT_TRUE(db.execute(spoil_and_mend.second));
    }
  }
  EXPECT_TRUE(db.autocommit());
}

// Another connection keeps committing pairs of messages, one below the lowest
// row id and one above the highest, while the list is read in ranges: every
// list holds both of a pair or neither, and is the list one reader reads in
// the same transaction.
TEST_F(Database, EveryMessageReadInRangesSeesOneStateOfTheFile) {
  std::vector<MessageInfo> seed;
  for (int i = 0; i < 40; ++i)
    seed.push_back(message("msg_" + std::to_string(i), "chn_1", "2026-01-01T09:00:00Z", "seed"));
  put_messages(seed);
  constexpr int kPairs = 25;
  std::atomic<int> committed = 0;
  std::thread writer([&] {
    auto other = db::Connection::open(store_folder(store()) / kDatabaseFile);
    EXPECT_TRUE(other && other->set_busy_timeout(10'000));
    for (int k = 0; other && k < kPairs; ++k) {
      const std::string n = std::to_string(k);
      auto ok = other->execute(
          "BEGIN IMMEDIATE;"
          "INSERT INTO messages VALUES('low_" +
          n +
          "','chn_1','usr_1','pair','2026-01-01T08:00:00Z',NULL,NULL);"
          "UPDATE messages SET rowid=-1-" +
          n + " WHERE id='low_" + n +
          "';"
          "INSERT INTO messages VALUES('high_" +
          n +
          "','chn_1','usr_1','pair','2026-01-01T10:00:00Z',NULL,NULL);"
          "COMMIT");
      EXPECT_TRUE(ok) << ok.error().message;
      if (!ok) break;
      ++committed;
    }
    committed = kPairs;
  });
  Connection db = open();
  for (int lists = 0; committed.load() < kPairs || lists < 2; ++lists) {
    ASSERT_TRUE(db.execute("BEGIN"));
    WholeListReading in_ranges{4}, alone{1};
    auto list = build_message_list(db, std::nullopt, {}, &in_ranges);
    auto one_reader = build_message_list(db, std::nullopt, {}, &alone);
    ASSERT_TRUE(db.execute("COMMIT"));
    if (!list || !one_reader) {
      ADD_FAILURE() << (list ? one_reader.error().message : list.error().message);
      break;
    }
    EXPECT_TRUE(in_ranges.in_ranges);
    std::set<std::string> low, high;
    for (const auto& m : list->messages) {
      const std::string_view id = list->key(m).id;
      if (id.starts_with("low_")) low.emplace(id.substr(4));
      if (id.starts_with("high_")) high.emplace(id.substr(5));
    }
    EXPECT_EQ(low, high);
    EXPECT_EQ(take_joined(std::move(*list)), take_joined(std::move(*one_reader)));
  }
  writer.join();
}

TEST_F(Database, BadColumnFailsTheWholeQuery) {
  Connection db = open();
  ASSERT_TRUE(insert_message_rows(db, message("msg_1", "chn_1", "2026-01-01T00:00:00Z", "fine")));
  ASSERT_TRUE(
      db.execute("INSERT INTO messages VALUES('msg_2','chn_1','usr_1',X'00','t',NULL,NULL);"
                 "INSERT INTO messages VALUES('msg_3','chn_1','usr_1',X'FF','t',NULL,NULL);"
                 "UPDATE messages SET body=CAST(body AS TEXT) WHERE id='msg_3'"));
  auto all = load_all_messages(db);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().message, "invalid column type BLOB at index 3 (body), expected TEXT");
  EXPECT_EQ(all_messages_json(db).error().message, all.error().message);
  ASSERT_TRUE(db.execute("DELETE FROM messages WHERE id='msg_2'"));
  auto utf8 = load_message(db, "msg_3");
  ASSERT_FALSE(utf8);
  EXPECT_EQ(utf8.error().message, "invalid UTF-8 in column 3 (body)");
  EXPECT_EQ(all_messages_json(db).error().message, utf8.error().message);
}

}  // namespace
}  // namespace corvalen::messaging
