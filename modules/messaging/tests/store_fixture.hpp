#pragma once

// A workspace folder in a fresh temporary directory, with helpers to write the
// older chat files and to look into the database directly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "temp_dir.hpp"

namespace corvalen::messaging::test_support {

using corvalen::testing::slurp;

class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_.path() / "workspaces" / "wks_1"; }
  // The path the command layer hands over: a file in the workspace folder.
  std::filesystem::path store() const { return folder() / "messages.json"; }
  std::filesystem::path db_file() const { return folder() / "messaging.db"; }

  void write_file(const std::string& name, const std::string& text) const {
    corvalen::testing::put(folder() / name, text);
  }

  // A message of the channel, written straight to the database.
  static protocol::MessageInfo message(std::string id, std::string channel_id, std::string sent_at,
                                       std::string body = "") {
    protocol::MessageInfo m;
    m.id = std::move(id);
    m.channel_id = std::move(channel_id);
    m.author_id = "usr_1";
    m.body = std::move(body);
    m.sent_at = std::move(sent_at);
    return m;
  }
  void put_messages(const std::vector<protocol::MessageInfo>& messages) const {
    Connection db = open();
    auto tx = db::Transaction::begin(db, "BEGIN");  // one commit: tests stay fast
    ASSERT_TRUE(tx);
    for (const auto& m : messages) {
      auto ok = insert_message_rows(db, m);
      ASSERT_TRUE(ok) << ok.error().message;
    }
    ASSERT_TRUE(tx->commit());
  }

  Connection open() const {
    auto db = open_messaging_db(store());
    EXPECT_TRUE(db) << db.error().message;
    return db ? std::move(*db) : Connection();
  }

  // Column 0 of every row of `sql` as text ("NULL" for null).
  std::vector<std::string> column(const std::string& sql) const {
    auto db = db::Connection::open(db_file());
    std::vector<std::string> out;
    auto s = db->prepare(sql);
    EXPECT_TRUE(s) << s.error().message;
    while (s && s->step().value_or(false)) {
      if (auto n = s->column_int64(0)) {
        out.push_back(std::to_string(*n));
        continue;
      }
      auto t = s->column_optional_text(0);
      out.push_back(t && *t ? **t : "NULL");
    }
    return out;
  }

  // Both integrity checks: the b-tree and the full-text index against its content.
  void expect_intact() const {
    EXPECT_EQ(column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    auto db = db::Connection::open(db_file());
    auto fts =
        db->execute("INSERT INTO messages_fts(messages_fts, rank) VALUES('integrity-check', 1)");
    EXPECT_TRUE(fts) << fts.error().message;
  }

 private:
  corvalen::testing::TempDir dir_;
};

}  // namespace corvalen::messaging::test_support
