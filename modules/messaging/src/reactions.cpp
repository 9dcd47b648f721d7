/*
 * Switches one user's reaction to a message on or off. A reaction is a row for a message and an
 * emoji that holds its users as a JSON list, so a toggle reads the list, changes it and writes it
 * back. All of that happens under one write lock, followed by the commit, the update of the kept
 * message list and a fresh load of the message for the caller.
 */
#include "corvalen/messaging/reactions.hpp"

#include <algorithm>
#include <optional>

#include "corvalen/messaging/rows.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "message_list_cache.hpp"
#include "statements.hpp"

namespace corvalen::messaging {

namespace {

constexpr std::string_view kSelectUserIds =
    "SELECT user_ids FROM reactions WHERE message_id=?1 AND emoji=?2";
constexpr std::string_view kCountReactions = "SELECT COUNT(*) FROM reactions WHERE message_id=?1";

// Covers U+0000 to U+001F and U+007F to U+009F: a line feed (0x0A) and 0x85 count, while 0xA0 does
// not.
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The one problem of an emoji that is to gain a user, the byte limit first.
std::optional<std::string> emoji_problem(std::string_view emoji) {
  if (emoji.size() > kEmojiByteLimit)
    return "emoji: at most " + std::to_string(kEmojiByteLimit) + " bytes";
  // The loop has no step of its own because decode_utf8 moves i past each character.
  for (std::size_t i = 0; i < emoji.size();) {
    bool valid;
    const char32_t c = protocol::decode_utf8(emoji, i, valid);
    if (protocol::is_white_space(c) || is_control(c))
      return "emoji: must not contain whitespace or control characters";
  }
  return std::nullopt;
}

std::string unknown_message(std::string_view id) {
  return "message not found: " + std::string(id);
}

// Carries an error into a Result of another value type. The error is moved out, so r must not be
// used for it again.
template <class T>
std::unexpected<Error> forward_error(Result<T>& r) {
  return std::unexpected(std::move(r.error()));
}

// Everything between BEGIN IMMEDIATE and COMMIT.
Result<void> toggle_in_transaction(Connection& db, std::string_view message_id,
                                   std::string_view user_id, std::string_view emoji) {
  // Loaded only to make sure the message exists before a reaction row is written for it.
  auto message = load_message(db, message_id);
  if (!message) return forward_error(message);
  if (!*message) return fail(ErrorCode::NotFound, unknown_message(message_id));

  auto select = db.prepare(kSelectUserIds);
  if (!select) return forward_error(select);
  Result<void> bound = select->bind(1, message_id);
  if (bound) bound = select->bind(2, emoji);
  if (!bound) return forward_error(bound);
  auto row = select->step();
  if (!row) return forward_error(row);
  std::optional<std::vector<std::string>> stored;  // parsed list; nothing when unreadable
  // Together with `stored` this tells three cases apart: no row, a row with a readable list, and a
  // row whose list cannot be parsed.
  bool exists = *row;
  if (exists) {
    auto text = text_column(*select, 0);
    if (!text) return forward_error(text);
    stored = user_ids_from_json(*text);
  }

  auto mine = [&](const std::vector<std::string>& ids) {
    return std::ranges::find(ids, user_id) != ids.end();
  };
  // A reaction whose emoji breaks the rules (stored earlier or imported) can lose
  // its users one by one, but gains none.
  if (auto problem = emoji_problem(emoji); problem && !(stored && mine(*stored)))
    return fail(ErrorCode::Invalid, std::move(*problem));

  std::vector<std::string> users;
  if (exists) {
    // An unreadable list is treated as empty, so the toggle replaces it with a list of just this
    // user.
    users = stored.value_or(std::vector<std::string>{});
    if (auto it = std::ranges::find(users, user_id); it != users.end())
      users.erase(it);
    else
      users.emplace_back(user_id);
  } else {
    // The limit matters only when a new row would be added. On a message that is already at the
    // limit, users can still join or leave the reactions it has.
    auto count = db.prepare(kCountReactions);
    if (!count) return forward_error(count);
    if (auto ok = count->bind(1, message_id); !ok) return forward_error(ok);
    if (auto ok = count->step(); !ok) return forward_error(ok);
    auto distinct = count->column_int64(0);
    if (!distinct) return forward_error(distinct);
    if (*distinct >= static_cast<std::int64_t>(kDistinctReactionLimit))
      return fail(ErrorCode::Invalid, "reactions: a message holds at most " +
                                          std::to_string(kDistinctReactionLimit) +
                                          " distinct reactions");
    users.emplace_back(user_id);
  }

  // A reaction without users is deleted rather than kept with an empty list, so it stops counting
  // towards the limit. The insert also runs when the row already exists and so has to replace the
  // stored list.
  auto written = users.empty() ? sql::run(db, sql::kDeleteReaction, message_id, emoji)
                               : sql::run(db, sql::kInsertReaction, message_id, emoji,
                                          user_ids_to_json(users));
  if (!written) return forward_error(written);
  return {};
}

}  // namespace

Result<protocol::MessageInfo> toggle_stored_reaction(const std::filesystem::path& path,
                                                     std::string_view message_id,
                                                     std::string_view user_id,
                                                     std::string_view emoji) {
  if (protocol::is_blank(emoji)) return fail(ErrorCode::Invalid, "emoji: required");
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  {
    // Takes the write lock at once, so the read of the user list and its rewrite
    // see no other writer; anything short of COMMIT rolls back.
    auto tx = db::Transaction::begin(*db, "BEGIN IMMEDIATE");
    if (!tx) return forward_error(tx);
    const auto before = file_stamp(*db);
    if (auto ok = toggle_in_transaction(*db, message_id, user_id, emoji); !ok)
      return std::unexpected(std::move(ok.error()));
    // Read before the commit, so it shows the message with this toggle and no later one.
    auto written = read_back_for_list(*db, message_id);
    if (auto ok = tx->commit(); !ok) return forward_error(ok);
    note_message_written(before, written);
  }
  // Loaded after the lock is released, so the message can be missing by now if another writer
  // deleted it.
  auto message = load_message(*db, message_id);
  if (!message) return forward_error(message);
  if (!*message) return fail(ErrorCode::NotFound, unknown_message(message_id));
  return std::move(**message);
}

}  // namespace corvalen::messaging
