/*
 * Turns rows of the messaging database into protocol records. Columns are read by position, so a
 * SELECT must list them in the order its mapping expects. Text passes a UTF-8 check on the way,
 * and a bad column fails the whole record with a Corrupt error that names it. User lists are
 * stored as JSON text and converted by the last two functions.
 */
#include "corvalen/messaging/rows.hpp"

#include "corvalen/base/utf8.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::messaging {

namespace {

Error utf8_error(const Statement& row, int index) {
  return {ErrorCode::Corrupt, "invalid UTF-8 in column " + std::to_string(index) + " (" +
                                  std::string(row.column_name(index)) + ")"};
}

}  // namespace

// Returns a copy, which stays usable after the statement moves on.
Result<std::string> text_column(const Statement& row, int index) {
  auto text = text_column_view(row, index);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string(*text);
}

// The view points at memory the statement owns, so use it before the next step or copy it. A
// failed column read is passed on unchanged.
Result<std::string_view> text_column_view(const Statement& row, int index) {
  auto text = row.column_text_view(index);
  if (text && !base::is_valid_utf8(*text)) return std::unexpected(utf8_error(row, index));
  return text;
}

// Has three outcomes: an error, nothing for NULL, or checked text. The inner test keeps NULL away
// from the UTF-8 check.
Result<std::optional<std::string>> optional_text_column(const Statement& row, int index) {
  auto text = row.column_optional_text(index);
  if (text && *text && !base::is_valid_utf8(**text)) return std::unexpected(utf8_error(row, index));
  return text;
}

// Each mapping reads its columns in order and stops at the first bad one.
#define CORVALEN_COLUMN(target, expr)                                 \
  do {                                                                \
    auto column_ = (expr);                                            \
    if (!column_) return std::unexpected(std::move(column_.error())); \
    target = std::move(*column_);                                     \
  } while (false)

// An early return drops the partly filled record, so callers see a complete channel or an error.
Result<protocol::ChannelInfo> channel_from_row(const Statement& row) {
  protocol::ChannelInfo c;
  CORVALEN_COLUMN(c.id, text_column(row, 0));
  CORVALEN_COLUMN(c.workspace_id, text_column(row, 1));
  CORVALEN_COLUMN(c.name, text_column(row, 2));
  CORVALEN_COLUMN(c.created_at, text_column(row, 3));
  CORVALEN_COLUMN(c.category_id, optional_text_column(row, 4));
  CORVALEN_COLUMN(c.position, row.column_int64(5));
  CORVALEN_COLUMN(c.kind, text_column(row, 6));
  CORVALEN_COLUMN(c.topic, text_column(row, 7));
  return c;
}

// Fills only what the message row holds. Reactions and attachments come from rows of their own,
// through the mappings below.
Result<protocol::MessageInfo> message_from_row(const Statement& row) {
  protocol::MessageInfo m;
  CORVALEN_COLUMN(m.id, text_column(row, 0));
  CORVALEN_COLUMN(m.channel_id, text_column(row, 1));
  CORVALEN_COLUMN(m.author_id, text_column(row, 2));
  CORVALEN_COLUMN(m.body, text_column(row, 3));
  CORVALEN_COLUMN(m.sent_at, text_column(row, 4));
  CORVALEN_COLUMN(m.edited_at, optional_text_column(row, 5));
  CORVALEN_COLUMN(m.reply_to_id, optional_text_column(row, 6));
  return m;
}

Result<protocol::Reaction> reaction_from_row(const Statement& row) {
  protocol::Reaction r;
  CORVALEN_COLUMN(r.emoji, text_column(row, 0));
  std::string user_ids;
  CORVALEN_COLUMN(user_ids, text_column(row, 1));
  // An unreadable user list gives a reaction without users instead of an error, so one bad list
  // does not block the loading of its message.
  r.user_ids = user_ids_from_json(user_ids).value_or(std::vector<std::string>{});
  return r;
}

Result<protocol::Attachment> attachment_from_row(const Statement& row) {
  protocol::Attachment a;
  CORVALEN_COLUMN(a.id, text_column(row, 0));
  CORVALEN_COLUMN(a.name, text_column(row, 1));
  CORVALEN_COLUMN(a.mime, text_column(row, 2));
  // The column is a signed 64-bit integer, so a size of 2^63 is read as -2^63, and the cast turns
  // it back into 2^63.
  std::int64_t size = 0;
  CORVALEN_COLUMN(size, row.column_int64(3));
  a.size = static_cast<std::uint64_t>(size);  // sizes of 2^63 and more are kept as their bits
  CORVALEN_COLUMN(a.path, text_column(row, 4));
  return a;
}

// The order of the pair is that of the columns: column 0 becomes first, column 1 second.
Result<std::pair<std::string, std::string>> read_mark_from_row(const Statement& row) {
  std::pair<std::string, std::string> mark;
  CORVALEN_COLUMN(mark.first, text_column(row, 0));
  CORVALEN_COLUMN(mark.second, text_column(row, 1));
  return mark;
}

#undef CORVALEN_COLUMN

// Writes the form that user_ids_from_json reads; rows already stored depend on the two staying in
// step.
std::string user_ids_to_json(const std::vector<std::string>& user_ids) {
  return json::to_compact(user_ids);
}

// Gives nothing for text that is not a JSON list of strings, which differs from an empty list.
// Each caller decides what to make of that.
std::optional<std::vector<std::string>> user_ids_from_json(std::string_view text) {
  auto ids = json::from_text<std::vector<std::string>>(text);
  if (!ids) return std::nullopt;
  return std::move(*ids);
}

}  // namespace corvalen::messaging
