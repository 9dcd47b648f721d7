/*
 * Searches the stored messages by text, channel and presence of attachments. A non-empty query
 * goes to the full-text index first, and its hits are loaded and filtered in rank order. When the
 * index cannot run the query, or there is no text at all, the bodies are scanned instead and the
 * result comes in send order. Both paths settle on a list of ids first and load the full records
 * by id. Errors inside are passed up as results and end as an empty list at the public function.
 */
#include "corvalen/messaging/search.hpp"

#include <algorithm>
#include <unordered_set>

#include "channel_index.hpp"
#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::messaging {

namespace {

// The index is joined back to messages by rowid because it holds no message id of its own.
constexpr std::string_view kFullText =
    "SELECT m.id FROM messages_fts f JOIN messages m ON m.rowid = f.rowid              WHERE "
    "messages_fts MATCH ?1 ORDER BY rank";
constexpr std::string_view kAllBodies = "SELECT id, sent_at, body FROM messages";
constexpr std::string_view kChannelBodies =
    "SELECT id, sent_at, body FROM messages WHERE channel_id=?1";
constexpr std::string_view kWithAttachments = "SELECT DISTINCT message_id FROM attachments";

using Messages = std::vector<protocol::MessageInfo>;

// Just the columns needed to filter and order a message; the full record is loaded later for those
// that are kept.
struct Candidate {
  std::string id;
  std::string sent_at;
  std::string body;
};

// An absent filter lets everything through. Otherwise the two must agree: a filter of false
// rejects a message that has attachments.
bool passes(std::optional<bool> has_attachment, bool has) {
  return !has_attachment || *has_attachment == has;
}

// The ids the full-text query matches, best rank first; nothing when the query
// cannot run (not valid full-text syntax, for one).
std::optional<std::vector<std::string>> full_text_hits(Connection& db, std::string_view query) {
  auto select = db.prepare(kFullText);
  if (!select || !select->bind(1, query)) return std::nullopt;
  std::vector<std::string> ids;
  for (;;) {
    auto row = select->step();
    // Bad full-text syntax, such as an unclosed quote, can surface here rather than in prepare.
    // Returning nullopt, not the ids so far, is what sends the caller to the scan.
    if (!row) return std::nullopt;
    if (!*row) return ids;
    auto id = text_column(*select, 0);
    if (!id) return std::nullopt;
    ids.push_back(std::move(*id));
  }
}

// Each hit once, in rank order, when it belongs to the channel and passes the
// attachment filter.
Result<Messages> matching_hits(Connection& db, const std::vector<std::string>& hits,
                               const std::optional<std::string>& channel_id,
                               std::optional<bool> has_attachment) {
  // The set holds views into `hits`, which outlives it, so no id is copied just to be compared.
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> unique;
  for (const auto& id : hits)
    if (seen.insert(id).second) unique.push_back(id);
  auto loaded = load_messages_by_id(db, unique);
  if (!loaded) return loaded;
  // The index query knows neither channel nor attachments, so both are checked on the loaded
  // records. erase_if keeps the order of what remains.
  std::erase_if(*loaded, [&](const protocol::MessageInfo& m) {
    return (channel_id && m.channel_id != *channel_id) ||
           !passes(has_attachment, !m.attachments.empty());
  });
  return loaded;
}

// The messages searched without the full-text index: those of the channel, or all.
Result<std::vector<Candidate>> candidates(Connection& db,
                                          const std::optional<std::string>& channel_id) {
  auto select = db.prepare(channel_id ? kChannelBodies : kAllBodies);
  if (!select) return std::unexpected(std::move(select.error()));
  // Only the channel statement has a ?1 to bind.
  if (channel_id) {
    if (auto ok = select->bind(1, std::string_view(*channel_id)); !ok)
      return std::unexpected(std::move(ok.error()));
  }
  return collect_rows(*select, [](const Statement& row) -> Result<Candidate> {
    auto id = text_column(row, 0);
    if (!id) return std::unexpected(std::move(id.error()));
    auto sent_at = text_column(row, 1);
    if (!sent_at) return std::unexpected(std::move(sent_at.error()));
    auto body = text_column(row, 2);
    if (!body) return std::unexpected(std::move(body.error()));
    return Candidate{std::move(*id), std::move(*sent_at), std::move(*body)};
  });
}

Result<std::vector<std::string>> ids_with_attachments(Connection& db) {
  auto select = db.prepare(kWithAttachments);
  if (!select) return std::unexpected(std::move(select.error()));
  return collect_rows(*select, [](const Statement& row) { return text_column(row, 0); });
}

// The candidates whose body contains `lowered` (all of them when it is empty) and
// that pass the attachment filter, in send order.
Result<Messages> scan_in_send_order(Connection& db, const std::optional<std::string>& channel_id,
                                    std::optional<bool> has_attachment,
                                    const std::optional<std::string>& lowered) {
  auto all = candidates(db, channel_id);
  if (!all) return std::unexpected(std::move(all.error()));
  std::unordered_set<std::string> attached;
  // Without a filter the set stays empty, which does no harm since passes() then ignores its
  // second argument.
  if (has_attachment) {
    auto ids = ids_with_attachments(db);
    if (!ids) return std::unexpected(std::move(ids.error()));
    attached.insert(std::make_move_iterator(ids->begin()), std::make_move_iterator(ids->end()));
  }
  // Pairs the sort key with the position in `all`, so sorting moves small entries and leaves the
  // candidates in place for the id lookup below.
  std::vector<std::pair<SendKey, std::size_t>> kept;
  for (std::size_t i = 0; i < all->size(); ++i) {
    const Candidate& c = (*all)[i];
    if (!passes(has_attachment, attached.contains(c.id))) continue;
    // The caller has lowered the query already, so lowering the body makes the match ignore case.
    // It is a plain substring test: "port" finds "Report", which a full-text word match would not.
    if (lowered && protocol::to_lower(c.body).find(*lowered) == std::string::npos) continue;
    kept.emplace_back(send_key(c.sent_at, c.id), i);
  }
  std::ranges::sort(kept);
  std::vector<std::string> ids;
  ids.reserve(kept.size());
  for (const auto& k : kept) ids.push_back((*all)[k.second].id);
  return load_messages_by_id(db, ids);
}

}  // namespace

std::vector<protocol::MessageInfo> search_stored_messages(
    const std::filesystem::path& path, std::string_view query,
    const std::optional<std::string>& channel_id, std::optional<bool> has_attachment) {
  const std::string_view q = protocol::trim_white_space(query);
  // Nothing to search for: a channel alone is not a search, and the database is not even opened. A
  // filter without text does go on.
  if (q.empty() && !has_attachment) return {};
  auto db = open_messaging_db(path);
  if (!db) return {};
  if (q.empty())
    return scan_in_send_order(*db, channel_id, has_attachment, std::nullopt).value_or(Messages{});
  // An empty list of hits still counts as an answer and gives an empty result; just a query that
  // could not run falls through to the scan.
  if (auto hits = full_text_hits(*db, q))
    return matching_hits(*db, *hits, channel_id, has_attachment).value_or(Messages{});
  return scan_in_send_order(*db, channel_id, has_attachment, protocol::to_lower(q))
      .value_or(Messages{});
}

}  // namespace corvalen::messaging
