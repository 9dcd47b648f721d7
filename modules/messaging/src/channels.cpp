/*
 * Lists, creates and summarises the channels of a messaging database and records when a channel
 * was last read. Each public function takes the database path and opens its own connection. The
 * plain lists turn a failure into an empty list, while the two writers pass the error on. A
 * channel summary tries the channel index first and reads the whole channel when stamps are
 * irregular; both ways must give the same unread count and newest message.
 */
#include "corvalen/messaging/channels.hpp"

#include <algorithm>
#include <limits>

#include "channel_index.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/protocol/chat_constructors.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"
#include "message_list_cache.hpp"

namespace corvalen::messaging {

namespace {

constexpr std::size_t kPreviewLength = 60;

// The first `count` characters (code points) of a text.
std::string first_characters(std::string_view text, std::size_t count) {
  // A byte offset that decode_utf8 moves past one code point per round, so the cut never splits a
  // character: the first 2 characters of "héllo" end at byte 3.
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) {
    bool valid;
    protocol::decode_utf8(text, end, valid);
  }
  return std::string(text.substr(0, end));
}

// An open, prepare or row error gives an empty list, so callers cannot tell failure from an empty
// table.
template <class Record, class Map>
std::vector<Record> query_all(const std::filesystem::path& path, std::string_view sql, Map map) {
  auto db = open_messaging_db(path);
  if (!db) return {};
  auto select = db->prepare(sql);
  if (!select) return {};
  return collect_rows(*select, map).value_or(std::vector<Record>{});
}

// Saturates instead of wrapping: 4294967296 becomes 4294967295, where a bare cast would give 0.
std::uint32_t clamp_count(std::uint64_t n) {
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

void summarise_newest(ChannelSummary& s, const protocol::MessageInfo& newest) {
  s.last_preview = first_characters(newest.body, kPreviewLength);
  s.last_at = newest.sent_at;
}

// Unread count and newest message through the channel index; false when the index
// order cannot be trusted and the channel must be read whole.
Result<bool> summarise_through_index(Connection& db, ChannelSummary& s,
                                     protocol::Int128 last_read) {
  auto unread = count_sent_after(db, s.channel_id, last_read);
  if (!unread) return std::unexpected(std::move(unread.error()));
  if (!*unread) return false;
  // No boundary and a want of 0 ask for at least one message; the answer stops after the newest
  // whole second instead of walking the channel.
  auto newest = newest_in_channel(db, s.channel_id, nullptr, 0);
  if (!newest) return std::unexpected(std::move(newest.error()));
  if (!*newest) return false;
  // Set only once both index reads have succeeded, so a false return leaves the summary untouched
  // for the whole-channel way.
  s.unread = clamp_count(**unread);
  if ((*newest)->empty()) return true;
  // Only the body and time are needed: no reactions or attachments.
  auto select = db.prepare(kSelectMessageById);
  if (!select) return std::unexpected(std::move(select.error()));
  if (auto ok = select->bind(1, std::string_view((*newest)->front().id)); !ok)
    return std::unexpected(std::move(ok.error()));
  auto rows = collect_rows(*select, message_from_row);
  if (!rows) return std::unexpected(std::move(rows.error()));
  // The row may be gone by now, as nothing here holds a transaction across the statements; the
  // preview and time then stay absent.
  if (!rows->empty()) summarise_newest(s, rows->front());
  return true;
}

// A channel that cannot be loaded keeps the summary it came with: nothing unread, no preview.
void summarise_whole_channel(Connection& db, ChannelSummary& s, protocol::Int128 last_read) {
  auto messages = load_channel_messages(db, s.channel_id);
  if (!messages || messages->empty()) return;
  const auto unread = std::ranges::count_if(*messages, [&](const protocol::MessageInfo& m) {
    // Strictly after the mark: a message sent in the same millisecond counts as read.
    return protocol::timestamp_millis(m.sent_at) > last_read;
  });
  s.unread = clamp_count(static_cast<std::uint64_t>(unread));  // a count, never negative
  // load_channel_messages sorts into send order, so the last message is the newest.
  summarise_newest(s, messages->back());
}

}  // namespace

std::vector<protocol::ChannelInfo> list_channels(const std::filesystem::path& path) {
  return query_all<protocol::ChannelInfo>(path, kSelectChannels, channel_from_row);
}

Result<protocol::ChannelInfo> create_stored_channel(const std::filesystem::path& path,
                                                    std::string_view workspace_id,
                                                    std::string_view name) {
  // Checked before the database is opened, so a refused name creates no folder or file.
  auto problems = protocol::validate_channel_name(name);
  if (!problems.empty()) return fail(ErrorCode::Invalid, protocol::join_field_errors(problems));
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  protocol::ChannelInfo c = protocol::new_channel(std::string(workspace_id),
                                                  std::string(protocol::trim_white_space(name)));
  if (auto ok = write_beside_list(*db, [&] { return insert_channel_row(*db, c); }); !ok)
    return std::unexpected(std::move(ok.error()));
  return c;
}

Result<protocol::ChannelRead> mark_channel_read(const std::filesystem::path& path,
                                                std::string_view channel_id) {
  auto db = open_messaging_db(path);
  if (!db) return std::unexpected(std::move(db.error()));
  protocol::ChannelRead read{std::string(channel_id), protocol::now_rfc3339()};
  if (auto ok = write_beside_list(*db, [&] { return insert_read_mark_row(*db, read); }); !ok)
    return std::unexpected(std::move(ok.error()));
  return read;
}

std::vector<std::pair<std::string, std::string>> list_read_marks(
    const std::filesystem::path& path) {
  return query_all<std::pair<std::string, std::string>>(path, kSelectReadMarks, read_mark_from_row);
}

std::vector<ChannelSummary> channel_summaries(const std::filesystem::path& path) {
  const auto channels = list_channels(path);
  auto db = open_messaging_db(path);
  if (!db) return {};
  const auto marks = list_read_marks(path);
  const auto irregular = has_irregular_stamps(*db);
  std::vector<ChannelSummary> summaries;
  summaries.reserve(channels.size());
  for (const auto& c : channels) {
    const ChannelSummary empty{c.id, c.name, 0, std::nullopt, std::nullopt};
    ChannelSummary s = empty;
    // A channel without a mark keeps 0, the 1970 epoch, so every message with a later stamp is
    // unread.
    protocol::Int128 last_read = 0;
    auto mark = std::ranges::find(marks, c.id, &std::pair<std::string, std::string>::first);
    if (mark != marks.end()) last_read = protocol::timestamp_millis(mark->second);
    bool done = false;
    // When the question itself fails, the index is not used either and the channel is read whole.
    if (irregular && !*irregular) {
      auto fast = summarise_through_index(*db, s, last_read);
      if (!fast) {
        // Pushes the untouched copy, since s may already hold an unread count when the later read
        // fails.
        summaries.push_back(empty);  // messages that cannot be read count as none
        continue;
      }
      done = *fast;
    }
    if (!done) summarise_whole_channel(*db, s, last_read);
    summaries.push_back(std::move(s));
  }
  return summaries;
}

}  // namespace corvalen::messaging
