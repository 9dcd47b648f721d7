#include "corvalen/messaging/database.hpp"

#include <system_error>
#include <unordered_map>

#include "corvalen/json/json.hpp"

#include "corvalen/messaging/older_files.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/schema.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "corvalen/migrate/migrations.hpp"
#include "corvalen/protocol/record_timestamps.hpp"

namespace corvalen::messaging {

namespace {

constexpr int kBusyTimeoutMs = 3000;
constexpr std::string_view kImportDoneQuery = "SELECT value FROM meta WHERE key='json_import_done'";
constexpr std::string_view kMarkImportDone =
    "INSERT OR REPLACE INTO meta(key,value) VALUES('json_import_done','1')";
// Set before the first message with an irregular sentAt is written, and never
// cleared: from then on listings cannot trust the index order to the second.
constexpr std::string_view kIrregularStampsQuery =
    "SELECT 1 FROM meta WHERE key='irregular_sent_at'";
constexpr std::string_view kMarkIrregularStamps =
    "INSERT OR REPLACE INTO meta(key,value) VALUES('irregular_sent_at','1')";

constexpr std::string_view kInsertChannel =
    "INSERT OR REPLACE INTO channels(id,workspace_id,name,created_at,category_id,position,kind,"
    "topic) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
constexpr std::string_view kInsertMessage =
    "INSERT OR REPLACE INTO messages(id,channel_id,author_id,body,sent_at,edited_at,reply_to_id) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7)";
constexpr std::string_view kDeleteReactions = "DELETE FROM reactions WHERE message_id=?1";
constexpr std::string_view kInsertReaction =
    "INSERT OR REPLACE INTO reactions(message_id,emoji,user_ids) VALUES(?1,?2,?3)";
constexpr std::string_view kDeleteAttachments = "DELETE FROM attachments WHERE message_id=?1";
constexpr std::string_view kInsertAttachment =
    "INSERT OR REPLACE INTO attachments(id,message_id,name,mime,size,path) "
    "VALUES(?1,?2,?3,?4,?5,?6)";
// The attachment columns of Attachment, then the owning message, for every
// message whose id is in the JSON array ?1.
constexpr std::string_view kSelectAttachmentsOfMessages =
    "SELECT id,name,mime,size,path,message_id FROM attachments "
    "WHERE message_id IN (SELECT value FROM json_each(?1))";
constexpr std::string_view kInsertReadMark =
    "INSERT OR REPLACE INTO reads(channel_id,last_read_at) VALUES(?1,?2)";

// Prepares `sql`, binds `args` to ?1, ?2, ... and runs it to the end.
template <class... Args>
DbResult<void> run_statement(Connection& db, std::string_view sql, const Args&... args) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  int index = 0;
  DbResult<void> ok;
  auto bind_one = [&](const auto& arg) {
    if (!ok) return;
    ++index;
    using A = std::remove_cvref_t<decltype(arg)>;
    if constexpr (std::is_same_v<A, std::optional<std::string>>)
      ok = stmt->bind_optional(index, arg);
    else
      ok = stmt->bind(index, arg);
  };
  (bind_one(args), ...);
  if (!ok) return ok;
  return stmt->run();
}

DbResult<bool> has_row(Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return stmt->step();
}

DbResult<void> import_older_files(Connection& db, const std::filesystem::path& folder) {
  if (auto channels = read_older_chat_file<protocol::ChannelInfo>(folder / "channels.json")) {
    for (auto& c : *channels) {
      protocol::normalize_channel_timestamps(c);
      auto ok = run_statement(db, kInsertChannel, std::string_view(c.id),
                              std::string_view(c.workspace_id), std::string_view(c.name),
                              std::string_view(c.created_at), c.category_id, c.position,
                              std::string_view(c.kind), std::string_view(c.topic));
      if (!ok) return ok;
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
      auto ok = run_statement(db, kInsertReadMark, std::string_view(r.channel_id),
                              std::string_view(r.last_read_at));
      if (!ok) return ok;
    }
  }
  return db.execute(kMarkImportDone);
}

}  // namespace

std::filesystem::path store_folder(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

StoreResult<Connection> open_messaging_db(const std::filesystem::path& path) {
  const auto folder = store_folder(path);
  std::error_code ignored;  // the runner reports a folder that cannot be made
  std::filesystem::create_directories(folder, ignored);
  const auto db_path = folder / kDatabaseFile;

  auto migrated = migrate::run_migrations(db_path, messaging_migrations(), kMigrationCount);
  if (!migrated) return std::unexpected(migrated.error().text());

  auto opened = Connection::open(db_path);
  if (!opened) return std::unexpected(std::move(opened.error().message));
  Connection db = std::move(*opened);
  auto fail = [](DbError e) { return std::unexpected(std::move(e.message)); };
  if (auto ok = db.set_busy_timeout(kBusyTimeoutMs); !ok) return fail(ok.error());
  // Without it, the REPLACE of a stored message would leave the old row's
  // full-text entry behind; not every SQLite build turns it on.
  if (auto ok = db.execute("PRAGMA recursive_triggers=ON"); !ok) return fail(ok.error());
  if (auto ok = db.execute(kBaselineSql); !ok) return fail(ok.error());

  auto imported = has_row(db, kImportDoneQuery);
  if (!imported) return fail(imported.error());
  if (!*imported) {
    if (auto ok = import_older_files(db, folder); !ok) return fail(ok.error());
  }
  return db;
}

DbResult<void> insert_message_rows(Connection& db, const protocol::MessageInfo& m) {
  if (!is_regular_stamp(m.sent_at)) {
    if (auto ok = db.execute(kMarkIrregularStamps); !ok) return ok;
  }
  auto ok =
      run_statement(db, kInsertMessage, std::string_view(m.id), std::string_view(m.channel_id),
                    std::string_view(m.author_id), std::string_view(m.body),
                    std::string_view(m.sent_at), m.edited_at, m.reply_to_id);
  if (ok) ok = run_statement(db, kDeleteReactions, std::string_view(m.id));
  for (const auto& r : m.reactions) {
    if (!ok) return ok;
    ok = run_statement(db, kInsertReaction, std::string_view(m.id), std::string_view(r.emoji),
                       std::string_view(user_ids_to_json(r.user_ids)));
  }
  if (ok) ok = run_statement(db, kDeleteAttachments, std::string_view(m.id));
  for (const auto& a : m.attachments) {
    if (!ok) return ok;
    ok = run_statement(db, kInsertAttachment, std::string_view(a.id), std::string_view(m.id),
                       std::string_view(a.name), std::string_view(a.mime),
                       static_cast<std::int64_t>(a.size), std::string_view(a.path));
  }
  return ok;
}

DbResult<std::vector<protocol::MessageInfo>> hydrate_messages(
    Connection& db, std::vector<protocol::MessageInfo> messages) {
  if (messages.empty()) return messages;
  // Reactions are found through their key, one message at a time.
  auto reactions = db.prepare(kSelectReactions);
  if (!reactions) return std::unexpected(std::move(reactions.error()));
  for (auto& m : messages) {
    reactions->reset();
    if (auto ok = reactions->bind(1, std::string_view(m.id)); !ok)
      return std::unexpected(std::move(ok.error()));
    auto rows = collect_rows(*reactions, reaction_from_row);
    if (!rows) return std::unexpected(std::move(rows.error()));
    m.reactions = std::move(*rows);
  }
  // Attachments have no index by message, so each lookup reads the whole table:
  // one pass serves every message of the list.
  std::vector<std::string> ids;
  ids.reserve(messages.size());
  std::unordered_map<std::string_view, std::vector<protocol::MessageInfo*>> by_id;
  for (auto& m : messages) {
    ids.push_back(m.id);
    by_id[m.id].push_back(&m);
  }
  auto attachments = db.prepare(kSelectAttachmentsOfMessages);
  if (!attachments) return std::unexpected(std::move(attachments.error()));
  if (auto ok = attachments->bind(1, json::to_compact(ids)); !ok)
    return std::unexpected(std::move(ok.error()));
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
  return messages;
}

namespace {

// Runs a message select (with the parameter, when given), maps its rows and
// fills them in.
DbResult<std::vector<protocol::MessageInfo>> load_messages(Connection& db, std::string_view sql,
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

DbResult<std::optional<protocol::MessageInfo>> load_message(Connection& db, std::string_view id) {
  auto found = load_messages(db, kSelectMessageById, id);
  if (!found) return std::unexpected(std::move(found.error()));
  if (found->empty()) return std::optional<protocol::MessageInfo>();
  return std::optional<protocol::MessageInfo>(std::move(found->front()));
}

DbResult<std::vector<protocol::MessageInfo>> load_channel_messages(Connection& db,
                                                                   std::string_view channel_id) {
  auto messages = load_messages(db, kSelectChannelMessages, channel_id);
  if (messages) sort_in_send_order(*messages);
  return messages;
}

DbResult<std::vector<protocol::MessageInfo>> load_all_messages(Connection& db) {
  auto messages = load_messages(db, kSelectAllMessages, std::nullopt);
  if (messages) sort_in_send_order(*messages);
  return messages;
}

DbResult<bool> has_irregular_stamps(Connection& db) {
  return has_row(db, kIrregularStampsQuery);
}

}  // namespace corvalen::messaging
