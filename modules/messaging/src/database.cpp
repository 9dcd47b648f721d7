#include "corvalen/messaging/database.hpp"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <unordered_map>

#include "corvalen/base/private_paths.hpp"
#include "corvalen/json/json.hpp"

#include "corvalen/db/migrations.hpp"
#include "corvalen/messaging/older_files.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/schema.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "corvalen/protocol/record_timestamps.hpp"
#include "message_list_cache.hpp"
#include "statements.hpp"

namespace corvalen::messaging {

namespace {

constexpr int kBusyTimeoutMs = 3000;
constexpr std::string_view kImportDoneQuery = "SELECT value FROM meta WHERE key='json_import_done'";
constexpr std::string_view kIrregularStampsQuery =
    "SELECT 1 FROM meta WHERE key='irregular_sent_at'";
// The attachment columns of Attachment, then the owning message, for every
// message whose id is in the JSON array ?1.
constexpr std::string_view kSelectReactionsOfMessages =
    "SELECT emoji, user_ids, message_id FROM reactions "
    "WHERE message_id IN (SELECT value FROM json_each(?1)) ORDER BY message_id, emoji";
constexpr std::string_view kCountMessages = "SELECT COUNT(*) FROM messages";
constexpr std::string_view kSelectAttachmentsOfMessages =
    "SELECT id,name,mime,size,path,message_id FROM attachments "
    "WHERE message_id IN (SELECT value FROM json_each(?1))";

// A database every command before this one has already brought up to date:
// each migration recorded, the baseline's tables there and the import done.
// The question costs one statement where the full check costs a second
// connection, the bookkeeping reads and the baseline's statements.
constexpr std::string_view kReadyQuery =
    "SELECT (SELECT COUNT(*) FROM schema_migrations WHERE version BETWEEN 1 AND ?1) = ?1 "
    "AND (SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name IN "
    "('channels','messages','reactions','attachments','reads','meta')) = 6 "
    "AND EXISTS(SELECT 1 FROM meta WHERE key='json_import_done')";

Result<bool> has_row(Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return stmt->step();
}

Result<void> import_older_files(Connection& db, const std::filesystem::path& folder) {
  if (auto channels = read_older_chat_file<protocol::ChannelInfo>(folder / "channels.json")) {
    for (auto& c : *channels) {
      protocol::normalize_channel_timestamps(c);
      if (auto ok = insert_channel_row(db, c); !ok) return ok;
    }
  }
  if (auto messages = read_older_chat_file<protocol::MessageInfo>(folder / "messages.json")) {
    for (auto& m : *messages) {
      protocol::normalize_message_timestamps(m);
      if (auto ok = insert_message_rows(db, m); !ok) return ok;
    }
  }
  if (auto reads = read_older_chat_file<protocol::ChannelRead>(folder / "reads.json")) {
    for (auto& r : *reads) {
      protocol::normalize_read_timestamp(r);
      if (auto ok = insert_read_mark_row(db, r); !ok) return ok;
    }
  }
  return db.execute(sql::kMarkImportDone);
}

}  // namespace

std::filesystem::path store_folder(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

namespace {

Result<void> prepare_connection(Connection& db) {
  if (auto ok = db.set_busy_timeout(kBusyTimeoutMs); !ok) return ok;
  // Without it, the REPLACE of a stored message would leave the old row's
  // full-text entry behind; not every SQLite build turns it on.
  return db.execute("PRAGMA recursive_triggers=ON");
}

// The connection to an existing database that needs neither migration nor
// import; nothing when it does (or is missing, or cannot be asked), so that
// the full open decides.
std::optional<Connection> open_ready(const std::filesystem::path& db_path) {
  auto opened = Connection::open(db_path, db::kOpenExistingFlags);
  if (!opened || !prepare_connection(*opened)) return std::nullopt;
  auto ready = opened->prepare(kReadyQuery);
  if (!ready || !ready->bind(1, static_cast<std::int64_t>(kMigrationCount))) return std::nullopt;
  auto row = ready->step();
  if (!row || !*row) return std::nullopt;
  auto yes = ready->column_int64(0);
  if (!yes || *yes != 1) return std::nullopt;
  return std::move(*opened);
}

}  // namespace

Result<Connection> open_messaging_db(const std::filesystem::path& path) {
  const auto folder = store_folder(path);
  if (auto ready = open_ready(folder / kDatabaseFile)) return std::move(*ready);
  forget_message_list();
  std::error_code ignored;  // the runner reports a folder that cannot be made
  base::create_private_folders(folder, ignored);
  const auto db_path = folder / kDatabaseFile;

  auto migrated = db::run_migrations(db_path, messaging_migrations(), kMigrationCount);
  if (!migrated) return std::unexpected(std::move(migrated.error()));

  auto opened = Connection::open(db_path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  Connection db = std::move(*opened);
  auto fail = [](Error e) { return std::unexpected(std::move(e)); };
  if (auto ok = prepare_connection(db); !ok) return fail(ok.error());
  if (auto ok = db.execute(kBaselineSql); !ok) return fail(ok.error());

  auto imported = has_row(db, kImportDoneQuery);
  if (!imported) return fail(imported.error());
  if (!*imported) {
    if (auto ok = import_older_files(db, folder); !ok) return fail(ok.error());
  }
  return db;
}

Result<void> insert_channel_row(Connection& db, const protocol::ChannelInfo& c) {
  return sql::run(db, sql::kInsertChannel, c.id, c.workspace_id, c.name, c.created_at,
                  c.category_id, c.position, c.kind, c.topic);
}

Result<void> insert_read_mark_row(Connection& db, const protocol::ChannelRead& r) {
  return sql::run(db, sql::kInsertReadMark, r.channel_id, r.last_read_at);
}

Result<void> insert_message_rows(Connection& db, const protocol::MessageInfo& m) {
  if (!is_regular_stamp(m.sent_at)) {
    if (auto ok = db.execute(sql::kMarkIrregularStamps); !ok) return ok;
  }
  auto ok = sql::run(db, sql::kInsertMessage, m.id, m.channel_id, m.author_id, m.body, m.sent_at,
                     m.edited_at, m.reply_to_id);
  if (ok) ok = sql::run(db, sql::kDeleteReactions, m.id);
  for (const auto& r : m.reactions) {
    if (!ok) return ok;
    ok = sql::run(db, sql::kInsertReaction, m.id, r.emoji, user_ids_to_json(r.user_ids));
  }
  if (ok) ok = sql::run(db, sql::kDeleteAttachments, m.id);
  for (const auto& a : m.attachments) {
    if (!ok) return ok;
    // Sizes of 2^63 and more keep their bits as a negative INTEGER.
    ok = sql::run(db, sql::kInsertAttachment, a.id, m.id, a.name, a.mime,
                  static_cast<std::int64_t>(a.size), a.path);
  }
  return ok;
}

namespace {

// Fills in reactions and attachments; `every_message` says the list holds every
// message of the database, so the two tables are read whole, unfiltered.
Result<std::vector<protocol::MessageInfo>> hydrate(Connection& db,
                                                   std::vector<protocol::MessageInfo> messages,
                                                   bool every_message) {
  if (messages.empty()) return messages;
  // One read transaction for the whole list: outside one, every statement
  // takes and drops the file's shared lock, which cost more than the reading
  // itself once a list reached thousands of messages (a delete answers all).
  std::optional<db::Transaction> read;
  if (db.autocommit()) {
    auto begun = db::Transaction::begin(db, "BEGIN DEFERRED");
    if (!begun) return std::unexpected(std::move(begun.error()));
    read.emplace(std::move(*begun));
  }
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  std::unordered_map<std::string_view, std::vector<protocol::MessageInfo*>> by_id;
  for (auto& m : messages) {
    ids.push_back(m.id);
    by_id[m.id].push_back(&m);
  }
  const std::string id_list = every_message ? std::string() : json::to_compact(ids);
  // Reactions and attachments each in one pass over the list; reactions in
  // the order of their key, as a lookup by message gives them. Attachments
  // have no index by message, so a lookup per message would read the whole
  // table each time.
  auto reactions = db.prepare(every_message ? kSelectEveryReaction : kSelectReactionsOfMessages);
  if (!reactions) return std::unexpected(std::move(reactions.error()));
  if (!every_message) {
    if (auto ok = reactions->bind(1, id_list); !ok) return std::unexpected(std::move(ok.error()));
  }
  for (;;) {
    auto row = reactions->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    auto r = reaction_from_row(*reactions);
    if (!r) return std::unexpected(std::move(r.error()));
    auto owner = text_column(*reactions, 2);
    if (!owner) return std::unexpected(std::move(owner.error()));
    if (auto it = by_id.find(*owner); it != by_id.end())
      for (auto* m : it->second) m->reactions.push_back(*r);
  }
  auto attachments =
      db.prepare(every_message ? kSelectEveryAttachment : kSelectAttachmentsOfMessages);
  if (!attachments) return std::unexpected(std::move(attachments.error()));
  if (!every_message) {
    if (auto ok = attachments->bind(1, id_list); !ok) return std::unexpected(std::move(ok.error()));
  }
  for (;;) {
    auto row = attachments->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    auto a = attachment_from_row(*attachments);
    if (!a) return std::unexpected(std::move(a.error()));
    auto owner = text_column(*attachments, 5);
    if (!owner) return std::unexpected(std::move(owner.error()));
    if (auto it = by_id.find(*owner); it != by_id.end())
      for (auto* m : it->second) m->attachments.push_back(*a);
  }
  if (read) {
    if (auto ok = read->commit(); !ok) return std::unexpected(std::move(ok.error()));
  }
  return messages;
}

}  // namespace

Result<std::vector<protocol::MessageInfo>> hydrate_messages(
    Connection& db, std::vector<protocol::MessageInfo> messages) {
  return hydrate(db, std::move(messages), false);
}

namespace {

// Runs a message select (with the parameter, when given), maps its rows and
// fills them in.
Result<std::vector<protocol::MessageInfo>> load_messages(Connection& db, std::string_view sql,
                                                         std::optional<std::string_view> param) {
  auto select = db.prepare(sql);
  if (!select) return std::unexpected(std::move(select.error()));
  if (param) {
    if (auto ok = select->bind(1, *param); !ok) return std::unexpected(std::move(ok.error()));
  }
  auto rows = collect_rows(*select, message_from_row);
  if (!rows) return std::unexpected(std::move(rows.error()));
  return hydrate_messages(db, std::move(*rows));
}

}  // namespace

Result<std::optional<protocol::MessageInfo>> load_message(Connection& db, std::string_view id) {
  auto found = load_messages(db, kSelectMessageById, id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (found->empty()) return std::optional<protocol::MessageInfo>();
  return std::optional<protocol::MessageInfo>(std::move(found->front()));
}

Result<std::vector<protocol::MessageInfo>> load_channel_messages(Connection& db,
                                                                 std::string_view channel_id) {
  auto messages = load_messages(db, kSelectChannelMessages, channel_id);
  if (messages) sort_in_send_order(*messages);
  return messages;
}

Result<std::vector<protocol::MessageInfo>> load_all_messages(Connection& db) {
  // The count first, only as room to make: a list of 100 000 messages grown by
  // doubling was moved whole seventeen times on its way there.
  auto count = db.prepare(kCountMessages);
  if (!count) return std::unexpected(std::move(count.error()));
  if (auto row = count->step(); !row) return std::unexpected(std::move(row.error()));
  auto total = count->column_int64(0);
  if (!total) return std::unexpected(std::move(total.error()));
  // Every row, unordered: the send order below is the one that counts.
  auto select = db.prepare(kSelectEveryMessage);
  if (!select) return std::unexpected(std::move(select.error()));
  auto rows = collect_rows(*select, message_from_row,
                           static_cast<std::size_t>(std::max<std::int64_t>(*total, 0)));
  if (!rows) return std::unexpected(std::move(rows.error()));
  auto messages = hydrate(db, std::move(*rows), true);
  if (messages) sort_in_send_order(*messages);
  return messages;
}

Result<bool> has_irregular_stamps(Connection& db) {
  return has_row(db, kIrregularStampsQuery);
}

}  // namespace corvalen::messaging
