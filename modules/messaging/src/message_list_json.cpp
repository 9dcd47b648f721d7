// Every message of the database as the compact JSON array a delete answers with,
// written straight from the rows. At 100 000 messages the records, their strings
// and a generic writer cost more than reading the rows; here each column is
// escaped once into one text and nothing is kept per message but its place.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "message_list.hpp"

namespace corvalen::messaging {

namespace {

// The reactions and attachments of the messages that have any, each written as
// the inside of its JSON array and found by message id. Most messages have
// neither, so a miss must cost little: a bit per hash value in a mask small
// enough to stay in cache answers most of them, and open addressing over full
// hashes, at most a quarter full, the rest.
class ExtrasById {
 public:
  struct Extras {
    std::string reactions;
    std::string attachments;
  };

  Extras& at(std::string_view id) {
    if (slots_.empty()) grow();
    const std::uint64_t h = hash(id);
    if (auto* slot = find_slot(h, id); slot->entry != 0) return entries_[slot->entry - 1].second;
    if ((entries_.size() + 1) * 4 > slots_.size()) grow();
    entries_.emplace_back(std::string(id), Extras{});
    *find_slot(h, id) = {h, static_cast<std::uint32_t>(entries_.size())};
    seen_[bit(h) / 64] |= std::uint64_t{1} << (bit(h) % 64);
    return entries_.back().second;
  }

  const Extras* find(std::string_view id) const {
    const std::uint64_t h = hash(id);
    if ((seen_[bit(h) / 64] >> (bit(h) % 64) & 1) == 0) return nullptr;
    const Slot* slot = find_slot(h, id);
    return slot->entry == 0 ? nullptr : &entries_[slot->entry - 1].second;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0;  // one past the index into entries_; 0 is free
  };

  static constexpr std::size_t kSeenBits = std::size_t{1} << 19;  // 64 KiB
  static std::size_t bit(std::uint64_t h) { return static_cast<std::size_t>(h >> 45); }

  static std::uint64_t hash(std::string_view id) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a: ids are short
    for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    h ^= h >> 32;  // the low bits pick the slot: let every byte reach them
    h *= 0xd6e8feb86659fd93ULL;
    return h ^ (h >> 32);
  }

  template <class Self>
  static auto* find_slot(Self& self, std::uint64_t h, std::string_view id) {
    const std::size_t mask = self.slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      auto& slot = self.slots_[i];
      if (slot.entry == 0 || (slot.hash == h && self.entries_[slot.entry - 1].first == id))
        return &slot;
    }
  }
  Slot* find_slot(std::uint64_t h, std::string_view id) { return find_slot(*this, h, id); }
  const Slot* find_slot(std::uint64_t h, std::string_view id) const {
    return find_slot(*this, h, id);
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
    for (const Slot& s : old)
      if (s.entry != 0) *find_slot(s.hash, entries_[s.entry - 1].first) = s;
  }

  std::vector<Slot> slots_;
  std::vector<std::pair<std::string, Extras>> entries_;
  std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>(kSeenBits / 64);
};

// Writing goes through a raw cursor into room made beforehand for the longest
// text the pieces can give: a byte escaped as \u00XX is six.
constexpr std::size_t longest_string(std::size_t bytes) {
  return bytes * 6 + 2;
}

char* put_text(char* p, std::string_view text) {
  if (text.empty()) return p;  // an empty view may hold no pointer at all
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// Whether any of the eight bytes is below 0x20, a quote or a backslash.
bool needs_escape(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return (((w - kOnes * 0x20) & ~w & kHigh) | zero_byte(w ^ (kOnes * '"')) |
          zero_byte(w ^ (kOnes * '\\'))) != 0;
}

// The JSON string of `s` (quotes included), escaped as json::append_json_string
// escapes: only control characters, the quote and the backslash.
char* put_string(char* p, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  *p++ = '"';
  const char* in = s.data();
  const char* const end = in + s.size();
  while (in < end) {
    if (end - in >= 8) {
      std::uint64_t w;
      std::memcpy(&w, in, 8);
      if (!needs_escape(w)) {
        std::memcpy(p, in, 8);
        p += 8;
        in += 8;
        continue;
      }
    }
    const auto c = static_cast<unsigned char>(*in++);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *p++ = static_cast<char>(c);
      continue;
    }
    *p++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *p++ = static_cast<char>(c);
        break;
      case '\b':
        *p++ = 'b';
        break;
      case '\t':
        *p++ = 't';
        break;
      case '\n':
        *p++ = 'n';
        break;
      case '\f':
        *p++ = 'f';
        break;
      case '\r':
        *p++ = 'r';
        break;
      default:
        p = put_text(p, "u00");
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 0xF];
    }
  }
  *p++ = '"';
  return p;
}

char* put_optional(char* p, const std::optional<std::string_view>& s) {
  return s ? put_string(p, *s) : put_text(p, "null");
}

// Appends up to `most` bytes through `write`, which takes the cursor and
// answers where it stopped.
template <class Write>
void append_through(std::string& out, std::size_t most, Write write) {
  const std::size_t from = out.size();
  out.resize_and_overwrite(from + most, [&](char* text, std::size_t) {
    return static_cast<std::size_t>(write(text + from) - text);
  });
}

// Stored user lists are written by user_ids_to_json. Such a text whose strings
// need no escapes reads back and writes out as the very same bytes, so it is
// copied; anything else goes through the reader, as the records would.
bool is_plain_string_array(std::string_view t) {
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  const std::size_t end = t.size() - 1;
  std::size_t i = 1;
  if (i == end) return true;
  for (;;) {
    if (t[i] != '"') return false;
    for (++i; i < end && t[i] != '"'; ++i) {
      const auto c = static_cast<unsigned char>(t[i]);
      if (c < 0x20 || c == '\\') return false;
    }
    if (i >= end) return false;
    if (++i == end) return true;
    if (t[i] != ',') return false;
    ++i;
  }
}

// A stepping select over a whole table, or over the rows of one message when
// `only` gives its id as ?1; `each` gets every row and may fail.
template <class Each>
Result<void> each_row(Connection& db, std::string_view sql, std::optional<std::string_view> only,
                      Each each) {
  auto select = db.prepare(sql);
  if (!select) return std::unexpected(std::move(select.error()));
  if (only) {
    if (auto ok = select->bind(1, *only); !ok) return ok;
  }
  for (;;) {
    auto row = select->step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return {};
    if (auto ok = each(*select); !ok) return ok;
  }
}

// Reads the columns in order, stopping at the first bad one, as the row
// mappings of rows.hpp do.
#define CORVALEN_VIEW(target, expr)                                   \
  do {                                                                \
    auto column_ = (expr);                                            \
    if (!column_) return std::unexpected(std::move(column_.error())); \
    target = *column_;                                                \
  } while (false)

Result<std::optional<std::string_view>> optional_view(const Statement& row, int index) {
  if (row.column_class(index) == db::StorageClass::Null) return std::nullopt;
  auto text = text_column_view(row, index);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string_view>(*text);
}

// Appends one reaction object to its message's list.
Result<void> add_reaction(ExtrasById& extras, const Statement& row) {
  std::string_view emoji, user_ids, owner;
  CORVALEN_VIEW(emoji, text_column_view(row, 0));
  CORVALEN_VIEW(user_ids, text_column_view(row, 1));
  CORVALEN_VIEW(owner, text_column_view(row, 2));
  std::string& out = extras.at(owner).reactions;
  const bool plain = is_plain_string_array(user_ids);
  const std::string users =
      plain ? std::string()
            : user_ids_to_json(user_ids_from_json(user_ids).value_or(std::vector<std::string>{}));
  append_through(out, 32 + longest_string(emoji.size()) + user_ids.size() + users.size(),
                 [&](char* p) {
                   if (!out.empty()) *p++ = ',';
                   p = put_text(p, R"({"emoji":)");
                   p = put_string(p, emoji);
                   p = put_text(p, R"(,"userIds":)");
                   p = put_text(p, plain ? user_ids : std::string_view(users));
                   *p++ = '}';
                   return p;
                 });
  return {};
}

// Appends one attachment object to its message's list.
Result<void> add_attachment(ExtrasById& extras, const Statement& row) {
  std::string_view id, name, mime, path, owner;
  std::int64_t size = 0;
  CORVALEN_VIEW(id, text_column_view(row, 0));
  CORVALEN_VIEW(name, text_column_view(row, 1));
  CORVALEN_VIEW(mime, text_column_view(row, 2));
  CORVALEN_VIEW(size, row.column_int64(3));
  CORVALEN_VIEW(path, text_column_view(row, 4));
  CORVALEN_VIEW(owner, text_column_view(row, 5));
  std::string& out = extras.at(owner).attachments;
  append_through(out,
                 96 + longest_string(id.size()) + longest_string(name.size()) +
                     longest_string(mime.size()) + longest_string(path.size()),
                 [&](char* p) {
                   if (!out.empty()) *p++ = ',';
                   p = put_text(p, R"({"id":)");
                   p = put_string(p, id);
                   p = put_text(p, R"(,"name":)");
                   p = put_string(p, name);
                   p = put_text(p, R"(,"mime":)");
                   p = put_string(p, mime);
                   p = put_text(p, R"(,"size":)");
                   // Sizes of 2^63 and more are stored as their bits.
                   p = std::to_chars(p, p + 20, static_cast<std::uint64_t>(size)).ptr;
                   p = put_text(p, R"(,"path":)");
                   p = put_string(p, path);
                   *p++ = '}';
                   return p;
                 });
  return {};
}

constexpr std::string_view kStoreSizes =
    "SELECT COALESCE(MAX(rowid),0), (SELECT page_count FROM pragma_page_count()) * "
    "(SELECT page_size FROM pragma_page_size()) FROM messages";
// Fewer bytes than any stored message takes in the file with its index entries.
constexpr std::size_t kLeastRowBytes = 32;
// Messages written before the room for the whole text is made.
constexpr std::size_t kSampled = 256;

// The same selects narrowed to one message, in the same order: attachments
// have no index by message, so both read the table in row order.
constexpr std::string_view kSelectOneMessage =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages WHERE id=?1";
constexpr std::string_view kSelectReactionsOfOne =
    "SELECT emoji, user_ids, message_id FROM reactions WHERE message_id=?1 ORDER BY emoji";
constexpr std::string_view kSelectAttachmentsOfOne =
    "SELECT id,name,mime,size,path,message_id FROM attachments WHERE message_id=?1";

}  // namespace

Result<MessageList> build_message_list(Connection& db, std::optional<std::string_view> only) {
  std::optional<db::Transaction> read;
  if (db.autocommit()) {
    auto begun = db::Transaction::begin(db, "BEGIN DEFERRED");
    if (!begun) return std::unexpected(std::move(begun.error()));
    read.emplace(std::move(*begun));
  }
  ExtrasById extras;
  if (auto ok = each_row(db, only ? kSelectReactionsOfOne : kSelectEveryReaction, only,
                         [&](const Statement& row) { return add_reaction(extras, row); });
      !ok)
    return std::unexpected(std::move(ok.error()));
  if (auto ok = each_row(db, only ? kSelectAttachmentsOfOne : kSelectEveryAttachment, only,
                         [&](const Statement& row) { return add_attachment(extras, row); });
      !ok)
    return std::unexpected(std::move(ok.error()));

  // Each message is written as it is read, in table order; only the places of
  // the texts are put into send order afterwards. Room is made once, from the
  // highest row id (counting would read the table) and the first messages'
  // length, both held to what the file's size makes plausible: row ids keep
  // climbing after deletes.
  std::size_t plausible = 0, expected = 1;
  if (!only) {
    auto sizes = db.prepare(kStoreSizes);
    if (!sizes) return std::unexpected(std::move(sizes.error()));
    if (auto row = sizes->step(); !row) return std::unexpected(std::move(row.error()));
    auto highest = sizes->column_int64(0);
    if (!highest) return std::unexpected(std::move(highest.error()));
    auto file_bytes = sizes->column_int64(1);
    if (!file_bytes) return std::unexpected(std::move(file_bytes.error()));
    plausible = static_cast<std::size_t>(std::max<std::int64_t>(*file_bytes, 0));
    expected = std::min(static_cast<std::size_t>(std::max<std::int64_t>(*highest, 0)),
                        plausible / kLeastRowBytes);
  }
  std::string out = "[";
  std::string ids;
  std::vector<ListedMessage> written;
  written.reserve(expected);
  ids.reserve(expected * 16);
  auto write_message = [&](const Statement& row) -> Result<void> {
    std::string_view id, channel, author, body, sent_at;
    std::optional<std::string_view> edited_at, reply_to;
    CORVALEN_VIEW(id, text_column_view(row, 0));
    CORVALEN_VIEW(channel, text_column_view(row, 1));
    CORVALEN_VIEW(author, text_column_view(row, 2));
    CORVALEN_VIEW(body, text_column_view(row, 3));
    CORVALEN_VIEW(sent_at, text_column_view(row, 4));
    CORVALEN_VIEW(edited_at, optional_view(row, 5));
    CORVALEN_VIEW(reply_to, optional_view(row, 6));
    const ExtrasById::Extras* more = extras.find(id);
    const std::string_view reactions = more ? more->reactions : std::string_view();
    const std::string_view attachments = more ? more->attachments : std::string_view();
    const std::size_t most =
        160 + longest_string(id.size()) + longest_string(channel.size()) +
        longest_string(author.size()) + longest_string(body.size()) +
        longest_string(sent_at.size()) + longest_string(edited_at.value_or("").size()) +
        longest_string(reply_to.value_or("").size()) + reactions.size() + attachments.size();
    if (!written.empty()) out += ',';
    const std::size_t begin = out.size();
    append_through(out, most, [&](char* p) {
      p = put_text(p, R"({"id":)");
      p = put_string(p, id);
      p = put_text(p, R"(,"channelId":)");
      p = put_string(p, channel);
      p = put_text(p, R"(,"authorId":)");
      p = put_string(p, author);
      p = put_text(p, R"(,"body":)");
      p = put_string(p, body);
      p = put_text(p, R"(,"sentAt":)");
      p = put_string(p, sent_at);
      p = put_text(p, R"(,"editedAt":)");
      p = put_optional(p, edited_at);
      p = put_text(p, R"(,"reactions":[)");
      p = put_text(p, reactions);
      p = put_text(p, R"(],"attachments":[)");
      p = put_text(p, attachments);
      p = put_text(p, R"(],"replyToId":)");
      p = put_optional(p, reply_to);
      *p++ = '}';
      return p;
    });
    written.push_back(
        {protocol::timestamp_millis(sent_at), ids.size(), id.size(), begin, out.size()});
    ids += id;
    // Grown by doubling, 20 MB of text was copied and faulted in twice over;
    // the first messages tell how long the rest will be.
    if (written.size() == kSampled && expected > kSampled)
      out.reserve(std::min(out.size() / kSampled * expected / 8 * 9, plausible * 2));
    return {};
  };
  if (auto ok = each_row(db, only ? kSelectOneMessage : kSelectEveryMessage, only, write_message);
      !ok)
    return std::unexpected(std::move(ok.error()));
  if (read) {
    if (auto ok = read->commit(); !ok) return std::unexpected(std::move(ok.error()));
  }
  out += ']';

  MessageList list{std::move(out), std::move(ids), std::move(written)};
  auto before = [&](const ListedMessage& a, const ListedMessage& b) {
    return list.key(a) < list.key(b);
  };
  // Messages mostly arrive in send order, and then the text is the list as written.
  if (std::ranges::is_sorted(list.messages, before)) return list;
  std::ranges::sort(list.messages, before);
  std::string sorted;
  sorted.reserve(list.text.size());
  sorted += '[';
  for (auto& m : list.messages) {
    if (sorted.size() > 1) sorted += ',';
    const std::size_t begin = sorted.size();
    sorted.append(list.text, m.begin, m.end - m.begin);
    m.begin = begin;
    m.end = sorted.size();
  }
  sorted += ']';
  list.text = std::move(sorted);
  return list;
}

Result<std::string> all_messages_json(Connection& db) {
  auto list = build_message_list(db);
  if (!list) return std::unexpected(std::move(list.error()));
  return std::move(list->text);
}

#undef CORVALEN_VIEW

}  // namespace corvalen::messaging
