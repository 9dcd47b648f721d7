#pragma once

// The statements that change the messaging database, kept in one place, and the
// helper that runs one with its parameters.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "corvalen/db/sqlite.hpp"

namespace corvalen::messaging::sql {

inline constexpr std::string_view kInsertChannel =
    "INSERT OR REPLACE INTO channels(id,workspace_id,name,created_at,category_id,position,kind,"
    "topic) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";
inline constexpr std::string_view kInsertMessage =
    "INSERT OR REPLACE INTO messages(id,channel_id,author_id,body,sent_at,edited_at,reply_to_id) "
    "VALUES(?1,?2,?3,?4,?5,?6,?7)";
inline constexpr std::string_view kEditMessage =
    "UPDATE messages SET body=?1, edited_at=?2 WHERE id=?3";
inline constexpr std::string_view kDeleteMessage = "DELETE FROM messages WHERE id=?1";
inline constexpr std::string_view kInsertReaction =
    "INSERT OR REPLACE INTO reactions(message_id,emoji,user_ids) VALUES(?1,?2,?3)";
inline constexpr std::string_view kDeleteReactions = "DELETE FROM reactions WHERE message_id=?1";
inline constexpr std::string_view kDeleteReaction =
    "DELETE FROM reactions WHERE message_id=?1 AND emoji=?2";
inline constexpr std::string_view kInsertAttachment =
    "INSERT OR REPLACE INTO attachments(id,message_id,name,mime,size,path) "
    "VALUES(?1,?2,?3,?4,?5,?6)";
inline constexpr std::string_view kDeleteAttachments =
    "DELETE FROM attachments WHERE message_id=?1";
inline constexpr std::string_view kInsertReadMark =
    "INSERT OR REPLACE INTO reads(channel_id,last_read_at) VALUES(?1,?2)";
inline constexpr std::string_view kMarkImportDone =
    "INSERT OR REPLACE INTO meta(key,value) VALUES('json_import_done','1')";
// Set before the first message with an irregular sentAt is written, and never
// cleared: from then on listings cannot trust the index order to the second.
inline constexpr std::string_view kMarkIrregularStamps =
    "INSERT OR REPLACE INTO meta(key,value) VALUES('irregular_sent_at','1')";

// Prepares `text`, binds `args` to ?1, ?2, ... (texts as TEXT, integers as INTEGER,
// an absent optional text as NULL) and runs it to the end.
template <class... Args>
Result<void> run(db::Connection& db, std::string_view text, const Args&... args) {
  auto stmt = db.prepare(text);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  int index = 0;
  Result<void> ok;
  auto bind_one = [&](const auto& arg) {
    if (!ok) return;
    ++index;
    using A = std::remove_cvref_t<decltype(arg)>;
    if constexpr (std::is_same_v<A, std::optional<std::string>>)
      ok = stmt->bind_optional(index, arg);
    else if constexpr (std::is_integral_v<A>)
      ok = stmt->bind(index, static_cast<std::int64_t>(arg));
    else
      ok = stmt->bind(index, std::string_view(arg));
  };
  (bind_one(args), ...);
  if (!ok) return ok;
  return stmt->run();
}

}  // namespace corvalen::messaging::sql
