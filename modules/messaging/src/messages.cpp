/*
 * Reads, pages, stores, edits and deletes chat messages in the messaging database that the given
 * path names. Storing and editing check their text before the database is opened. The writing
 * functions then work in a BEGIN IMMEDIATE transaction: they take a file stamp before the first
 * change, commit, and only then tell the kept message list what changed, so that order must stay.
 * Paging tries the channel index first and falls back on cutting the whole list. The plain reads
 * turn a failure into an empty result, while the writing functions return the error.
 */
#include "corvalen/messaging/messages.hpp"

#include <algorithm>
#include <cstddef>
#include <system_error>

#include "channel_index.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "corvalen/protocol/chat_constructors.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"
#include "message_list_cache.hpp"
#include "statements.hpp"

namespace corvalen::messaging {

namespace {

// Counts the uses of a path across all messages. It is run after the deleted message's own rows
// are gone, so what remains are uses by others.
constexpr std::string_view kCountPath = "SELECT COUNT(*) FROM attachments WHERE path=?1";

std::string not_found(std::string_view id) {
  return "message not found: " + std::string(id);
}

// The page cut from a channel's messages in send order, as the whole list defines
// it: the `limit` messages just before `before`.
MessagePage cut_page(std::vector<protocol::MessageInfo> messages, std::uint64_t limit,
                     const std::optional<std::string>& before) {
  // The page is the range from start up to, but not including, end. An id that is not in the list
  // leaves end at the list's size, so it gives the newest page, as if no `before` had been passed.
  std::size_t end = messages.size();
  if (before) {
    auto it = std::ranges::find(messages, *before, &protocol::MessageInfo::id);
    if (it != messages.end()) end = static_cast<std::size_t>(it - messages.begin());
  }
  // Comparing first keeps the unsigned subtraction from wrapping. With end 10 and limit 4 the page
  // is positions 6 to 9; with limit 20 it starts at 0.
  const std::size_t start = limit >= end ? 0 : end - static_cast<std::size_t>(limit);
  MessagePage page;
  // True exactly when start is above 0, so older messages remain: end 10 with limit 4 gives true,
  // end 4 with limit 4 gives false.
  page.has_more = end > limit;
  // Both bounds are at most messages.size(), so they fit the iterator's offset.
  const auto first = messages.begin() + static_cast<std::ptrdiff_t>(start);
  const auto last = messages.begin() + static_cast<std::ptrdiff_t>(end);
  page.messages.assign(std::make_move_iterator(first), std::make_move_iterator(last));
  return page;
}

// The page read through the channel index: only the page's messages (and the rest
// of the second the page begins in) are read. Nothing when the index order cannot
// be trusted for this channel.
Result<std::optional<MessagePage>> page_through_index(Connection& db, std::string_view channel_id,
                                                      std::uint64_t limit,
                                                      const std::optional<std::string>& before) {
  using Page = std::optional<MessagePage>;
  // An error from this function makes page_messages return an empty page, whereas an empty Page
  // sends it to the whole list. The two must not be mixed up.
  auto irregular = has_irregular_stamps(db);
  if (!irregular) return std::unexpected(std::move(irregular.error()));
  if (*irregular) return Page();
  // Stays empty when no `before` was given and also when the id is not found in this channel. Both
  // cases then ask for the newest messages, which agrees with cut_page.
  std::optional<IndexedMessage> boundary;
  if (before) {
    auto found = message_in_channel(db, *before, channel_id);
    if (!found) return std::unexpected(std::move(found.error()));
    boundary = std::move(*found);
    if (boundary && !is_regular_stamp(boundary->sent_at)) return Page();
  }
  auto newest = newest_in_channel(db, channel_id, boundary ? &*boundary : nullptr, limit);
  if (!newest) return std::unexpected(std::move(newest.error()));
  // The outer result carries a database error; an empty inner value again leaves the page to the
  // whole list.
  if (!*newest) return Page();
  const auto& found = **newest;
  MessagePage page;
  // The lookup may return more rows than the limit, and the surplus is what shows that older
  // messages exist. With limit 50 and 53 rows found, has_more is true and 50 are taken.
  page.has_more = found.size() > limit;
  const std::size_t take = std::min<std::uint64_t>(limit, found.size());
  std::vector<std::string> ids;
  ids.reserve(take);
  // The found rows run from newest to oldest, while a page runs from oldest to newest, so the ids
  // are collected backwards: for take 3, found[2], found[1], found[0]. The test comes before the
  // decrement, so take 0 skips the loop. Nothing sorts the messages afterwards.
  for (std::size_t i = take; i-- > 0;) ids.push_back(found[i].id);
  auto messages = load_messages_by_id(db, ids);
  if (!messages) return std::unexpected(std::move(messages.error()));
  page.messages = std::move(*messages);
  return Page(std::move(page));
}

}  // namespace

// A database that does not open and a failed read both give an empty list, so a caller cannot tell
// them from a channel without messages.
std::vector<protocol::MessageInfo> read_channel_messages(const std::filesystem::path& path,
                                                         std::string_view channel_id) {
  auto db = open_messaging_db(path);
  if (!db) return {};
  return load_channel_messages(*db, channel_id).value_or(std::vector<protocol::MessageInfo>{});
}

std::vector<protocol::MessageInfo> read_all_messages(const std::filesystem::path& path) {
  auto db = open_messaging_db(path);
  if (!db) return {};
  return load_all_messages(*db).value_or(std::vector<protocol::MessageInfo>{});
}

// Both ways of reading must give the same page for the same arguments, since the stored stamps
// alone decide which one answers. A change to the rules of one has to be made in the other.
MessagePage page_messages(const std::filesystem::path& path, std::string_view channel_id,
                          std::uint64_t limit, const std::optional<std::string>& before) {
  auto db = open_messaging_db(path);
  if (!db) return {};
  auto fast = page_through_index(*db, channel_id, limit, before);
  if (!fast) return {};
  if (*fast) return std::move(**fast);
  auto all = load_channel_messages(*db, channel_id);
  if (!all) return {};
  return cut_page(std::move(*all), limit, before);
}

// Stores a message that answers no other one.
Result<protocol::MessageInfo> send_stored_message(
    const std::filesystem::path& path, std::string_view channel_id, std::string_view author_id,
    std::string_view body, const std::vector<protocol::Attachment>& attachments) {
  return store_new_message(path, channel_id, author_id, body, attachments, std::nullopt);
}

// Checks the whole input first, so a rejected message never reaches the database. The returned
// message is the one built here, not one read back from its rows.
Result<protocol::MessageInfo> store_new_message(
    const std::filesystem::path& path, std::string_view channel_id, std::string_view author_id,
    std::string_view body, const std::vector<protocol::Attachment>& attachments,
    const std::optional<std::string>& reply_to_id) {
  const bool blank = protocol::is_blank(body);
  if (blank && attachments.empty())
    return fail(ErrorCode::Invalid, "message: body or attachment required");
  // A blank body gets this far only with an attachment beside it. It skips the body rules, which
  // apply only to a body with visible text.
  if (!blank) {
    auto problems = protocol::validate_message_body(body);
    if (!problems.empty()) return fail(ErrorCode::Invalid, protocol::join_field_errors(problems));
  }
  // The first bad attachment rejects the whole message, and later ones are not looked at.
  for (const auto& a : attachments) {
    auto problems = protocol::validate_attachment_path(a);
    if (!problems.empty())
      return fail(ErrorCode::Invalid,
                  "attachment rejected: " + protocol::join_field_errors(problems));
  }
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  protocol::MessageInfo message =
      protocol::new_message(std::string(channel_id), std::string(author_id), std::string(body));
  message.attachments = attachments;
  message.reply_to_id = reply_to_id;
  {
    // The message and its attachment rows land together or not at all.
    auto tx = db::Transaction::begin(*db, "BEGIN IMMEDIATE");
    if (!tx) return std::unexpected(std::move(tx.error()));
    // The stamp has to be taken between BEGIN IMMEDIATE and the insert. Earlier, another writer
    // could still change the file; later, the stamp would already cover this write.
    const auto before = file_stamp(*db);
    if (auto ok = insert_message_rows(*db, message); !ok)
      return std::unexpected(std::move(ok.error()));
    // Read while the lock is held, so no other writer can alter the new row first. The result is
    // handed on unexamined, and a read that fails does not stop the commit.
    auto written = read_back_for_list(*db, message.id);
    if (auto ok = tx->commit(); !ok) return std::unexpected(std::move(ok.error()));
    // Comes after the commit so that the kept list does not gain a message whose rows were rolled
    // back.
    note_message_written(before, written);
  }
  return message;
}

// Unlike store_new_message, this puts the body through the body rules in every case, even when the
// message has attachments. The result is loaded again from the database, so it carries the fields
// the edit left alone.
Result<protocol::MessageInfo> edit_stored_message(const std::filesystem::path& path,
                                                  std::string_view message_id,
                                                  std::string_view body) {
  auto problems = protocol::validate_message_body(body);
  if (!problems.empty()) return fail(ErrorCode::Invalid, protocol::join_field_errors(problems));
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::string edited_at = protocol::now_rfc3339();
  {
    // One statement either way; the transaction only lets the kept message
    // list follow the edit.
    auto tx = db::Transaction::begin(*db, "BEGIN IMMEDIATE");
    if (!tx) return std::unexpected(std::move(tx.error()));
    const auto before = file_stamp(*db);
    if (auto ok = sql::run(*db, sql::kEditMessage, body, edited_at, message_id); !ok)
      return std::unexpected(std::move(ok.error()));
    // SQLite counts a matched row even if its new values equal the old ones, so 0 means that no
    // message has this id. Returning here leaves the transaction uncommitted.
    if (db->changes() == 0) return fail(ErrorCode::NotFound, not_found(message_id));
    auto written = read_back_for_list(*db, message_id);
    if (auto ok = tx->commit(); !ok) return std::unexpected(std::move(ok.error()));
    note_message_written(before, written);
  }
  // The lock is gone by now, and another writer may have deleted the message since the commit.
  // That is why a missing row is checked for a second time.
  auto loaded = load_message(*db, message_id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return fail(ErrorCode::NotFound, not_found(message_id));
  return std::move(**loaded);
}

namespace {

// Deletes the message with its reactions and attachment rows, then each of its
// files that no other message names.
Result<void> remove_message(Connection& db, const std::filesystem::path& workspace_folder,
                            std::string_view message_id) {
  // Lives outside the transaction's block because the attachment paths are needed after the
  // commit.
  std::optional<protocol::MessageInfo> deleted;
  {
    // The rows go together: a failure of the last statement must not leave the
    // message without its reactions or attachments.
    auto tx = db::Transaction::begin(db, "BEGIN IMMEDIATE");
    if (!tx) return std::unexpected(std::move(tx.error()));
    // Taken before anything is written, while the lock keeps other writers out.
    const auto before = file_stamp(db);
    // Has to come before the deletes: the attachment paths and the send time can no longer be read
    // once the rows are gone.
    auto loaded = load_message(db, message_id);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    if (!*loaded) return fail(ErrorCode::NotFound, not_found(message_id));
    for (auto text : {sql::kDeleteReactions, sql::kDeleteAttachments, sql::kDeleteMessage}) {
      if (auto ok = sql::run(db, text, message_id); !ok) return ok;
    }
    if (auto ok = tx->commit(); !ok) return ok;
    deleted = std::move(*loaded);
    note_message_deleted(before, send_key(deleted->sent_at, deleted->id));
  }
  // Files go only after the commit, since a rollback could bring back rows but not files. An error
  // from here on reaches the caller when the message itself is already deleted.
  for (const auto& a : deleted->attachments) {
    auto count = db.prepare(kCountPath);
    if (!count) return std::unexpected(std::move(count.error()));
    if (auto ok = count->bind(1, std::string_view(a.path)); !ok) return ok;
    // COUNT(*) yields one row even when nothing matches, so only a failed step matters here. If
    // one other message names the same path, the count is 1 and the file stays.
    if (auto row = count->step(); !row) return std::unexpected(std::move(row.error()));
    auto users = count->column_int64(0);
    if (!users) return std::unexpected(std::move(users.error()));
    // Paths that came in with the older files were never checked; one that climbs
    // out of the attachments folder must not take another file with it.
    if (*users != 0 || !protocol::is_safe_attachment_path(a.path)) continue;
    std::error_code ignored;
    // The error_code overload does not throw on a file system error, so a file that is missing or
    // cannot be removed does not fail the deletion.
    std::filesystem::remove(workspace_folder / a.path, ignored);
  }
  return {};
}

}  // namespace

// Answers with the messages that are left in all channels, not just in the one the deleted message
// was in.
Result<std::vector<protocol::MessageInfo>> delete_stored_message(
    const std::filesystem::path& path, const std::filesystem::path& workspace_folder,
    std::string_view message_id) {
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  if (auto ok = remove_message(*db, workspace_folder, message_id); !ok)
    return std::unexpected(std::move(ok.error()));
  return load_all_messages(*db);
}

// Deletes in the same way as delete_stored_message, but returns the remaining messages as JSON
// text instead of MessageInfo values.
Result<MessageListJson> delete_stored_message_json(const std::filesystem::path& path,
                                                   const std::filesystem::path& workspace_folder,
                                                   std::string_view message_id) {
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  if (auto ok = remove_message(*db, workspace_folder, message_id); !ok)
    return std::unexpected(std::move(ok.error()));
  auto left = every_message_json(*db);
  if (!left) return std::unexpected(std::move(left.error()));
  return MessageListJson{std::move(*left)};
}

}  // namespace corvalen::messaging
