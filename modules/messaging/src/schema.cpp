/*
 * Holds the SQL that builds the messaging database and hands it out as an ordered list of
 * migrations. The baseline creates the plain tables, and the later batches alter or index those
 * tables, so they depend on it having run first. Each SQL text is wrapped in a callable that
 * executes it on the connection it is given and returns that result.
 */
#include "corvalen/messaging/schema.hpp"

#include <vector>

namespace corvalen::messaging {

// The statement texts land in sqlite_master as written.
const std::string_view kBaselineSql =
    "CREATE TABLE IF NOT EXISTS channels(\n"
    "  id TEXT PRIMARY KEY, workspace_id TEXT NOT NULL, name TEXT NOT NULL, created_at TEXT NOT "
    "NULL);\n"
    "    CREATE TABLE IF NOT EXISTS messages(\n"
    "  id TEXT PRIMARY KEY, channel_id TEXT NOT NULL, author_id TEXT NOT NULL,\n"
    "  body TEXT NOT NULL, sent_at TEXT NOT NULL, edited_at TEXT);\n"
    "    CREATE INDEX IF NOT EXISTS idx_messages_channel ON messages(channel_id, sent_at, id);\n"
    "    CREATE TABLE IF NOT EXISTS reactions(\n"
    "  message_id TEXT NOT NULL, emoji TEXT NOT NULL, user_ids TEXT NOT NULL,\n"
    "  PRIMARY KEY(message_id, emoji));\n"
    "    CREATE TABLE IF NOT EXISTS attachments(\n"
    "  id TEXT PRIMARY KEY, message_id TEXT NOT NULL, name TEXT NOT NULL,\n"
    "  mime TEXT NOT NULL, size INTEGER NOT NULL, path TEXT NOT NULL);\n"
    "    CREATE TABLE IF NOT EXISTS reads(channel_id TEXT PRIMARY KEY, last_read_at TEXT NOT "
    "NULL);\n"
    "    CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

// The index keeps no copy of the text: it points at messages by rowid. The INSERT ... SELECT
// indexes rows stored before this batch, and the triggers take over from there. The 'delete' rows
// must carry the old body, because FTS5 needs it to find which terms to remove.
const std::string_view kMessageFtsSql =
    "CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts              USING fts5(body, "
    "content='messages', content_rowid='rowid');\n"
    "    INSERT INTO messages_fts(rowid, body) SELECT rowid, body FROM messages;\n"
    "    CREATE TRIGGER IF NOT EXISTS messages_ai AFTER INSERT ON messages BEGIN\n"
    "           INSERT INTO messages_fts(rowid, body) VALUES (new.rowid, new.body);\n"
    "         END;\n"
    "    CREATE TRIGGER IF NOT EXISTS messages_ad AFTER DELETE ON messages BEGIN\n"
    "           INSERT INTO messages_fts(messages_fts, rowid, body) VALUES ('delete', "
    "old.rowid, old.body);\n"
    "         END;\n"
    "    CREATE TRIGGER IF NOT EXISTS messages_au AFTER UPDATE ON messages BEGIN\n"
    "           INSERT INTO messages_fts(messages_fts, rowid, body) VALUES ('delete', "
    "old.rowid, old.body);\n"
    "           INSERT INTO messages_fts(rowid, body) VALUES (new.rowid, new.body);\n"
    "         END;";

const std::string_view kMessageReplySql = "ALTER TABLE messages ADD COLUMN reply_to_id TEXT;";

// SQLite accepts a NOT NULL column on an existing table only with a non-null default, so channels
// already stored take position 0 and kind 'text'. ADD COLUMN has no IF NOT EXISTS form, so a
// second run on the same table fails.
const std::string_view kChannelsModelSql =
    "ALTER TABLE channels ADD COLUMN category_id TEXT;\n"
    "    ALTER TABLE channels ADD COLUMN position INTEGER NOT NULL DEFAULT 0;\n"
    "    ALTER TABLE channels ADD COLUMN kind TEXT NOT NULL DEFAULT 'text';\n"
    "    ALTER TABLE channels ADD COLUMN topic TEXT NOT NULL DEFAULT '';\n"
    "    CREATE TABLE IF NOT EXISTS categories(\n"
    "           id TEXT PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL DEFAULT 0);";

namespace {

db::Migration batch(std::uint32_t version, const char* name, std::string_view sql) {
  // The lambda copies the view, not the characters, so `sql` must refer to text that outlives the
  // list, as the constants above do.
  return {name, [sql](db::Connection& db) { return db.execute(sql); }, version};
}

}  // namespace

std::span<const db::Migration> messaging_migrations() {
  // Being static, the list is built once on the first call, and the returned span stays valid
  // after the function returns.
  static const std::vector<db::Migration> list{
      batch(1, "baseline", kBaselineSql),
      batch(2, "message_fts", kMessageFtsSql),
      batch(3, "message_reply", kMessageReplySql),
      batch(4, "channels_model", kChannelsModelSql),
  };
  return list;
}

}  // namespace corvalen::messaging
