// Every message of the database as the compact JSON array a delete answers with,
// written straight from the rows. At 100 000 messages the records, their strings
// and a generic writer cost more than reading the rows; here each column is
// escaped once into one text and nothing is kept per message but its place.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/json.hpp"
#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"

namespace corvalen::messaging {

namespace {

// The reactions and attachments of the messages that have any, each written as
// the inside of its JSON array and found by message id. Most messages have
// neither, so a miss must cost little: open addressing over full hashes, the
// table at most a quarter full.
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
    return entries_.back().second;
  }

  const Extras* find(std::string_view id) const {
    if (entries_.empty()) return nullptr;
    const Slot* slot = find_slot(hash(id), id);
    return slot->entry == 0 ? nullptr : &entries_[slot->entry - 1].second;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t entry = 0;  // one past the index into entries_; 0 is free
  };

  static std::uint64_t hash(std::string_view id) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a: ids are short
    for (char c : id) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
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
};

void append_string(std::string& out, std::string_view s) {
  json::append_json_string(out, s);
}

void append_optional(std::string& out, const std::optional<std::string_view>& s) {
  if (s)
    append_string(out, *s);
  else
    out += "null";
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

// A stepping select over a whole table; `each` gets every row and may fail.
template <class Each>
Result<void> each_row(Connection& db, std::string_view sql, Each each) {
  auto select = db.prepare(sql);
  if (!select) return std::unexpected(std::move(select.error()));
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
  if (!out.empty()) out += ',';
  out += R"({"emoji":)";
  append_string(out, emoji);
  out += R"(,"userIds":)";
  if (is_plain_string_array(user_ids))
    out += user_ids;
  else
    out += user_ids_to_json(user_ids_from_json(user_ids).value_or(std::vector<std::string>{}));
  out += '}';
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
  if (!out.empty()) out += ',';
  out += R"({"id":)";
  append_string(out, id);
  out += R"(,"name":)";
  append_string(out, name);
  out += R"(,"mime":)";
  append_string(out, mime);
  out += R"(,"size":)";
  out += std::to_string(static_cast<std::uint64_t>(size));  // 2^63 and more kept as bits
  out += R"(,"path":)";
  append_string(out, path);
  out += '}';
  return {};
}

// Where one message's text lies in the list written so far, and its send key
// (the id kept in a text of its own, as the row's bytes are gone by then).
struct Written {
  protocol::Int128 millis = 0;
  std::size_t id_at = 0, id_size = 0;
  std::size_t begin = 0, end = 0;
};

}  // namespace

Result<std::string> all_messages_json(Connection& db) {
  std::optional<db::Transaction> read;
  if (db.autocommit()) {
    auto begun = db::Transaction::begin(db, "BEGIN DEFERRED");
    if (!begun) return std::unexpected(std::move(begun.error()));
    read.emplace(std::move(*begun));
  }
  ExtrasById extras;
  if (auto ok = each_row(db, kSelectEveryReaction,
                         [&](const Statement& row) { return add_reaction(extras, row); });
      !ok)
    return std::unexpected(std::move(ok.error()));
  if (auto ok = each_row(db, kSelectEveryAttachment,
                         [&](const Statement& row) { return add_attachment(extras, row); });
      !ok)
    return std::unexpected(std::move(ok.error()));

  // Each message is written as it is read, in table order; only the places of
  // the texts are put into send order afterwards.
  std::string out = "[";
  std::string ids;
  std::vector<Written> written;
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
    if (!written.empty()) out += ',';
    const std::size_t begin = out.size();
    out += R"({"id":)";
    append_string(out, id);
    out += R"(,"channelId":)";
    append_string(out, channel);
    out += R"(,"authorId":)";
    append_string(out, author);
    out += R"(,"body":)";
    append_string(out, body);
    out += R"(,"sentAt":)";
    append_string(out, sent_at);
    out += R"(,"editedAt":)";
    append_optional(out, edited_at);
    const ExtrasById::Extras* more = extras.find(id);
    out += R"(,"reactions":[)";
    if (more) out += more->reactions;
    out += R"(],"attachments":[)";
    if (more) out += more->attachments;
    out += R"(],"replyToId":)";
    append_optional(out, reply_to);
    out += '}';
    written.push_back(
        {protocol::timestamp_millis(sent_at), ids.size(), id.size(), begin, out.size()});
    ids += id;
    return {};
  };
  if (auto ok = each_row(db, kSelectEveryMessage, write_message); !ok)
    return std::unexpected(std::move(ok.error()));
  if (read) {
    if (auto ok = read->commit(); !ok) return std::unexpected(std::move(ok.error()));
  }
  out += ']';

  auto key = [&](const Written& w) {
    return SendKey{w.millis, std::string_view(ids).substr(w.id_at, w.id_size)};
  };
  auto before = [&](const Written& a, const Written& b) { return key(a) < key(b); };
  // Messages mostly arrive in send order, and then the text is the list as written.
  if (std::ranges::is_sorted(written, before)) return out;
  std::ranges::sort(written, before);
  std::string list;
  list.reserve(out.size());
  list += '[';
  for (const auto& w : written) {
    if (list.size() > 1) list += ',';
    list.append(out, w.begin, w.end - w.begin);
  }
  list += ']';
  return list;
}

#undef CORVALEN_VIEW

}  // namespace corvalen::messaging
