/*
 * Answers questions about a channel's newest messages from the text order of sent_at, reading few
 * rows instead of the whole channel. Text order is right between seconds but not within one, so
 * the second at the edge of a range is read stamp by stamp and compared in milliseconds. Meeting
 * an irregular stamp gives an absent result, distinct from an error, and the caller must then find
 * the answer another way. load_messages_by_id turns chosen ids into full messages.
 */
#include "channel_index.hpp"

#include <algorithm>

#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"

namespace corvalen::messaging {

namespace {

constexpr std::string_view kNewest =
    "SELECT id, sent_at FROM messages WHERE channel_id=?1 ORDER BY sent_at DESC, id DESC";
constexpr std::string_view kNewestBelow =
    "SELECT id, sent_at FROM messages WHERE channel_id=?1 AND sent_at < ?2 "
    "ORDER BY sent_at DESC, id DESC";
constexpr std::string_view kChannelOfMessage =
    "SELECT channel_id, sent_at FROM messages WHERE id=?1";
constexpr std::string_view kCountAbove =
    "SELECT COUNT(*) FROM messages WHERE channel_id=?1 AND sent_at > ?2";
constexpr std::string_view kStampsWithin =
    "SELECT sent_at FROM messages WHERE channel_id=?1 AND sent_at > ?2 AND sent_at < ?3";

// Above every regular stamp of the second it follows: what comes after the 19
// characters of a second is ".", digits and "Z".
std::string past_second(std::string_view second) {
  // The added character sorts above ".", the digits and "Z". So "03:04:05" with it comes after
  // "03:04:05.9Z" and "03:04:05Z", yet before "03:04:06Z".
  return std::string(second) + '\x7f';
}

// The last millisecond a regular stamp can name: 9999-12-31T23:59:59.999Z.
constexpr std::int64_t kLastMillis = 253'402'300'799'999;

// Passes an error on from one Result type to another. The error is moved out, so r must not be
// used for it again.
template <class T>
std::unexpected<Error> failure(Result<T>& r) {
  return std::unexpected(std::move(r.error()));
}

}  // namespace

// Answers the messages before the boundary, or the newest ones without it, newest first. The list
// may hold more than want entries, and the caller has to cut it; more than want also shows that
// older ones exist.
Result<std::optional<std::vector<IndexedMessage>>> newest_in_channel(Connection& db,
                                                                     std::string_view channel_id,
                                                                     const IndexedMessage* boundary,
                                                                     std::uint64_t want) {
  using Found = std::optional<std::vector<IndexedMessage>>;
  auto select = db.prepare(boundary ? kNewestBelow : kNewest);
  if (!select) return failure(select);
  Result<void> bound = select->bind(1, channel_id);
  // The boundary's own second is read whole; its later messages are passed over.
  if (bound && boundary) bound = select->bind(2, past_second(stamp_second(boundary->sent_at)));
  if (!bound) return failure(bound);

  std::vector<IndexedMessage> found;
  for (;;) {
    auto row = select->step();
    if (!row) return failure(row);
    if (!*row) break;
    auto sent_at = text_column(*select, 1);
    if (!sent_at) return failure(sent_at);
    auto millis = regular_stamp_millis(*sent_at);
    // An absent list, unlike an empty one, says that the text order cannot be relied on here.
    if (!millis) return Found();
    // Stops only when a new second begins. With want 2 and rows :07Z, :06Z, :05Z, :05.5Z, :04Z,
    // the third row already exceeds want, but :05.5Z is later than :05Z and must still be taken;
    // :04Z ends the walk.
    if (found.size() > want && stamp_second(*sent_at) != stamp_second(found.back().sent_at)) break;
    auto id = text_column(*select, 0);
    if (!id) return failure(id);
    // Strictly before the boundary, so the boundary itself is left out and equal milliseconds are
    // settled by id. For a boundary at :05.5Z, :05Z stays and :05.7Z goes.
    if (boundary && !(SendKey{*millis, *id} < SendKey{boundary->millis, boundary->id})) continue;
    found.push_back({std::move(*id), std::move(*sent_at), *millis});
  }
  std::ranges::sort(found, [](const IndexedMessage& a, const IndexedMessage& b) {
    return SendKey{b.millis, b.id} < SendKey{a.millis, a.id};
  });
  return Found(std::move(found));
}

// Gives nothing both for an unknown id and for a message of another channel. The stamp is not
// checked for regularity here, though newest_in_channel takes its first 19 characters as the
// boundary's second.
Result<std::optional<IndexedMessage>> message_in_channel(Connection& db, std::string_view id,
                                                         std::string_view channel_id) {
  using Found = std::optional<IndexedMessage>;
  auto select = db.prepare(kChannelOfMessage);
  if (!select) return failure(select);
  if (auto ok = select->bind(1, id); !ok) return failure(ok);
  auto row = select->step();
  if (!row) return failure(row);
  if (!*row) return Found();
  auto channel = text_column(*select, 0);
  if (!channel) return failure(channel);
  auto sent_at = text_column(*select, 1);
  if (!sent_at) return failure(sent_at);
  if (*channel != channel_id) return Found();
  IndexedMessage m{std::string(id), std::move(*sent_at), 0};
  // Computed after the move, from the text's new home in m.
  m.millis = protocol::timestamp_millis(m.sent_at);
  return Found(std::move(m));
}

// Counts messages strictly later than millis in two parts: whole later seconds by COUNT, then the
// second holding millis + 1 stamp by stamp. For millis 5250 that second is :05, where :05.25Z is
// left out and :05.3Z counts; for 5999 it is :06. The early return also keeps the 64-bit
// conversion and the added 1 in range.
Result<std::optional<std::uint64_t>> count_sent_after(Connection& db, std::string_view channel_id,
                                                      protocol::Int128 millis) {
  using Count = std::optional<std::uint64_t>;
  // Regular stamps lie from 1970 to the end of 9999.
  if (millis >= kLastMillis) return Count(0);
  std::string second;
  if (millis >= 0) {
    // The second that holds the first millisecond counted.
    const auto first = static_cast<std::int64_t>(millis) + 1;
    second = std::string(
        stamp_second(protocol::normalize_timestamp(std::to_string(first / 1000 * 1000))));
  }
  auto above = db.prepare(kCountAbove);
  if (!above) return failure(above);
  Result<void> bound = above->bind(1, channel_id);
  // Before 1970 every regular stamp counts, and every one is longer than "".
  if (bound) bound = above->bind(2, second.empty() ? std::string() : past_second(second));
  if (!bound) return failure(bound);
  // COUNT without grouping yields one row even for an empty channel, so only a failure needs
  // checking.
  auto row = above->step();
  if (!row) return failure(row);
  auto count = above->column_int64(0);
  if (!count) return failure(count);
  // These stamps are counted unparsed, so the number is right only if they are regular.
  auto total = static_cast<std::uint64_t>(*count);
  if (second.empty()) return Count(total);

  auto within = db.prepare(kStampsWithin);
  if (!within) return failure(within);
  bound = within->bind(1, channel_id);
  if (bound) bound = within->bind(2, second);
  // This upper bound is the lower bound of the first query, so no stamp is counted twice.
  if (bound) bound = within->bind(3, past_second(second));
  if (!bound) return failure(bound);
  for (;;) {
    auto next = within->step();
    if (!next) return failure(next);
    if (!*next) break;
    auto sent_at = text_column(*within, 0);
    if (!sent_at) return failure(sent_at);
    auto stamp = regular_stamp_millis(*sent_at);
    if (!stamp) return Count();
    total += *stamp > millis;
  }
  return Count(total);
}

// Messages come back in the order of ids. An id without a row is skipped, so the list can be
// shorter than ids.
Result<std::vector<protocol::MessageInfo>> load_messages_by_id(
    Connection& db, const std::vector<std::string>& ids) {
  auto select = db.prepare(kSelectMessageById);
  if (!select) return failure(select);
  std::vector<protocol::MessageInfo> rows;
  rows.reserve(ids.size());
  for (const auto& id : ids) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, and collect_rows
    // leaves it that way after the last row.
    select->reset();
    if (auto ok = select->bind(1, id); !ok) return failure(ok);
    auto found = collect_rows(*select, message_from_row);
    if (!found) return failure(found);
    for (auto& m : *found) rows.push_back(std::move(m));
  }
  return hydrate_messages(db, std::move(rows));
}

}  // namespace corvalen::messaging
