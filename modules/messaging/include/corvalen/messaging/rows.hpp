#pragma once

// How rows of the messaging database become chat records and back. Text columns
// must hold TEXT in valid UTF-8 and integer columns INTEGER; a value stored with
// another class fails the row with an error naming the index, the column and the
// class, and the query that produced it fails as a whole.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvalen/db/sqlite.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

using db::Statement;

inline constexpr std::string_view kSelectChannels =
    "SELECT id,workspace_id,name,created_at,category_id,position,kind,topic FROM channels ORDER "
    "BY position ASC, created_at ASC, id ASC";
inline constexpr std::string_view kSelectMessageById =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages WHERE id=?1";
inline constexpr std::string_view kSelectChannelMessages =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages WHERE "
    "channel_id=?1 ORDER BY sent_at ASC, id ASC";
inline constexpr std::string_view kSelectAllMessages =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages ORDER BY "
    "sent_at ASC, id ASC";
inline constexpr std::string_view kSelectReactions =
    "SELECT emoji, user_ids FROM reactions WHERE message_id=?1";
inline constexpr std::string_view kSelectAttachments =
    "SELECT id,name,mime,size,path FROM attachments WHERE message_id=?1";
inline constexpr std::string_view kSelectReadMarks = "SELECT channel_id,last_read_at FROM reads";
// Whole tables, for the lists of every message: reactions in the order of their
// key, as a lookup by message gives them; attachments and messages in table order.
inline constexpr std::string_view kSelectEveryReaction =
    "SELECT emoji, user_ids, message_id FROM reactions ORDER BY message_id, emoji";
inline constexpr std::string_view kSelectEveryAttachment =
    "SELECT id,name,mime,size,path,message_id FROM attachments";
inline constexpr std::string_view kSelectEveryMessage =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages";

// A text column: TEXT in valid UTF-8.
Result<std::string> text_column(const Statement& row, int index);
// The same, NULL giving absent.
Result<std::optional<std::string>> optional_text_column(const Statement& row, int index);
// text_column without the copy, valid until the row moves on.
Result<std::string_view> text_column_view(const Statement& row, int index);

Result<protocol::ChannelInfo> channel_from_row(const Statement& row);
// The message with empty reactions and attachments; the readers fill them in.
Result<protocol::MessageInfo> message_from_row(const Statement& row);
// Never fails on the content of user_ids: text that does not parse reads as no users.
Result<protocol::Reaction> reaction_from_row(const Statement& row);
Result<protocol::Attachment> attachment_from_row(const Statement& row);
// (channel id, last-read time).
Result<std::pair<std::string, std::string>> read_mark_from_row(const Statement& row);

// The user_ids column: a compact JSON array of strings.
std::string user_ids_to_json(const std::vector<std::string>& user_ids);
// No list when the text is not one JSON array of strings; callers take that as empty.
std::optional<std::vector<std::string>> user_ids_from_json(std::string_view text);

// Steps through a query's rows and maps each with `map`; the first failing row
// ends it with that row's error. `expected` rows are room made up front: a
// list of large records grown by doubling moves every record it already holds.
template <class Map>
auto collect_rows(Statement& query, Map map, std::size_t expected = 0)
    -> Result<std::vector<typename std::invoke_result_t<Map, const Statement&>::value_type>> {
  using Record = typename std::invoke_result_t<Map, const Statement&>::value_type;
  std::vector<Record> out;
  out.reserve(expected);
  for (;;) {
    auto row = query.step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return out;
    auto record = map(query);
    if (!record) {
      query.reset();
      return std::unexpected(std::move(record.error()));
    }
    out.push_back(std::move(*record));
  }
}

}  // namespace corvalen::messaging
