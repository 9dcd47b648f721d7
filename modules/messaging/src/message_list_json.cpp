// Every message of the database as the compact JSON array a delete answers with,
// written straight from the rows. At 100 000 messages the records, their strings
// and a generic writer cost more than reading the rows; here each column is
// escaped once into one text and nothing is kept per message but its place.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corvalen/base/large_buffer.hpp"
#include "corvalen/json/writer.hpp"
#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "message_list.hpp"
#include "message_list_cache.hpp"

namespace corvalen::messaging {

namespace {

// Writing goes through a raw cursor into room made beforehand for the longest
// text the pieces can give.
char* put_text(char* p, std::string_view text) {
  if (text.empty()) return p;  // an empty view may hold no pointer at all
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

using json::longest_json_string;
using json::put_json_string;

char* put_optional(char* p, const std::optional<std::string_view>& s) {
  return s ? put_json_string(p, *s) : put_text(p, "null");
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

// The reactions and attachments of the messages that have any, each written as
// the inside of its JSON array and found by message id. Rows come grouped by
// message (reactions in the order of their key, attachments as each message
// stored them together), so each kind is one text with a range a message, and
// nothing is allocated a row. Most messages have neither, so a miss must cost
// little: a bit per hash value in a mask small enough to stay in cache answers
// most of them, and open addressing over full hashes, at most a quarter full,
// the rest.
class ExtrasById {
 public:
  enum Kind : std::size_t { kReactions, kAttachments };
  struct Extras {
    std::string_view reactions;
    std::string_view attachments;
  };

  // Appends one object of `kind` to the list of message `id` through `write`,
  // which takes the cursor, writes at most `most` bytes and answers where it
  // stopped.
  template <class Write>
  void add(Kind kind, std::string_view id, std::size_t most, Write write) {
    Range& range = entry(id).ranges[kind];
    std::string& text = texts_[kind];
    const bool first = range.begin == range.end;
    if (!first && range.end != text.size()) {
      // The message's earlier rows came before another message's: its list
      // moves to the end, where this row can follow it.
      const std::size_t size = range.end - range.begin, at = text.size();
      text.resize(at + size);
      std::memcpy(text.data() + at, text.data() + range.begin, size);
      range.begin = at;
    }
    if (first) range.begin = text.size();
    append_through(text, most + 1, [&](char* p) {
      if (!first) *p++ = ',';
      return write(p);
    });
    range.end = text.size();
  }

  Extras find(std::string_view id) const {
    if (slots_.empty()) return {};
    const std::uint64_t h = hash(id);
    if ((seen_[bit(h) / 64] >> (bit(h) % 64) & 1) == 0) return {};
    const Slot* slot = find_slot(h, id);
    if (slot->entry == 0) return {};
    const Entry& e = entries_[slot->entry - 1];
    return {view(kReactions, e.ranges[kReactions]), view(kAttachments, e.ranges[kAttachments])};
  }

 private:
  struct Range {
    std::size_t begin = 0, end = 0;
  };
  struct Entry {
    std::size_t key_at = 0, key_size = 0;
    Range ranges[2];
  };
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

  std::string_view key(const Entry& e) const {
    return std::string_view(keys_).substr(e.key_at, e.key_size);
  }
  std::string_view view(Kind kind, Range r) const {
    return std::string_view(texts_[kind]).substr(r.begin, r.end - r.begin);
  }

  // The entry of `id`, made when it is new; the last one found answers first,
  // as a message's rows come together.
  Entry& entry(std::string_view id) {
    if (last_ != 0 && key(entries_[last_ - 1]) == id) return entries_[last_ - 1];
    if (slots_.empty()) grow();
    const std::uint64_t h = hash(id);
    Slot* slot = find_slot(h, id);
    if (slot->entry == 0) {
      if ((entries_.size() + 1) * 4 > slots_.size()) {
        grow();
        slot = find_slot(h, id);
      }
      entries_.push_back({keys_.size(), id.size(), {}});
      keys_ += id;
      *slot = {h, static_cast<std::uint32_t>(entries_.size())};
      seen_[bit(h) / 64] |= std::uint64_t{1} << (bit(h) % 64);
    }
    last_ = slot->entry;
    return entries_[slot->entry - 1];
  }

  template <class Self>
  static auto* find_slot(Self& self, std::uint64_t h, std::string_view id) {
    const std::size_t mask = self.slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      auto& slot = self.slots_[i];
      if (slot.entry == 0 || (slot.hash == h && self.key(self.entries_[slot.entry - 1]) == id))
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
      if (s.entry != 0) *find_slot(s.hash, key(entries_[s.entry - 1])) = s;
  }

  std::string texts_[2];
  std::string keys_;
  std::vector<Entry> entries_;
  std::uint32_t last_ = 0;  // one past the index of the entry found last; 0 for none
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>(kSeenBits / 64);
};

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
  const bool plain = is_plain_string_array(user_ids);
  const std::string users =
      plain ? std::string()
            : user_ids_to_json(user_ids_from_json(user_ids).value_or(std::vector<std::string>{}));
  extras.add(ExtrasById::kReactions, owner,
             32 + longest_json_string(emoji.size()) + user_ids.size() + users.size(), [&](char* p) {
               p = put_text(p, R"({"emoji":)");
               p = put_json_string(p, emoji);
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
  extras.add(ExtrasById::kAttachments, owner,
             96 + longest_json_string(id.size()) + longest_json_string(name.size()) +
                 longest_json_string(mime.size()) + longest_json_string(path.size()),
             [&](char* p) {
               p = put_text(p, R"({"id":)");
               p = put_json_string(p, id);
               p = put_text(p, R"(,"name":)");
               p = put_json_string(p, name);
               p = put_text(p, R"(,"mime":)");
               p = put_json_string(p, mime);
               p = put_text(p, R"(,"size":)");
               // Sizes of 2^63 and more are stored as their bits.
               p = std::to_chars(p, p + 20, static_cast<std::uint64_t>(size)).ptr;
               p = put_text(p, R"(,"path":)");
               p = put_json_string(p, path);
               *p++ = '}';
               return p;
             });
  return {};
}

// A message row's texts, checked as the row mappings check them.
struct MessageTexts {
  std::string_view id, channel, author, body, sent_at;
  std::optional<std::string_view> edited_at, reply_to;
};

Result<MessageTexts> message_texts(const Statement& row) {
  MessageTexts t;
  CORVALEN_VIEW(t.id, text_column_view(row, 0));
  CORVALEN_VIEW(t.channel, text_column_view(row, 1));
  CORVALEN_VIEW(t.author, text_column_view(row, 2));
  CORVALEN_VIEW(t.body, text_column_view(row, 3));
  CORVALEN_VIEW(t.sent_at, text_column_view(row, 4));
  CORVALEN_VIEW(t.edited_at, optional_view(row, 5));
  CORVALEN_VIEW(t.reply_to, optional_view(row, 6));
  return t;
}

// Checked message rows copied out of the statement, whose texts last only
// until its next step.
class RowBatch {
 public:
  static constexpr std::size_t kRows = 1024;

  void add(const MessageTexts& t) {
    for (std::string_view text : {t.id, t.channel, t.author, t.body, t.sent_at}) put(text);
    put(t.edited_at);
    put(t.reply_to);
  }
  bool full() const { return sizes_.size() >= kRows * kColumns; }
  bool empty() const { return sizes_.empty(); }
  void clear() {
    bytes_.clear();
    sizes_.clear();
  }

  template <class Each>
  void each(Each each) const {
    std::size_t at = 0;
    auto take = [&](std::uint32_t size) -> std::optional<std::string_view> {
      if (size == kNull) return std::nullopt;
      const std::string_view text(bytes_.data() + at, size);
      at += size;
      return text;
    };
    for (std::size_t i = 0; i < sizes_.size(); i += kColumns) {
      MessageTexts t;
      t.id = *take(sizes_[i]);
      t.channel = *take(sizes_[i + 1]);
      t.author = *take(sizes_[i + 2]);
      t.body = *take(sizes_[i + 3]);
      t.sent_at = *take(sizes_[i + 4]);
      t.edited_at = take(sizes_[i + 5]);
      t.reply_to = take(sizes_[i + 6]);
      each(t);
    }
  }

 private:
  static constexpr std::size_t kColumns = 7;
  // SQLite keeps no text of 4 GiB, so no size is mistaken for it.
  static constexpr std::uint32_t kNull = UINT32_MAX;

  void put(std::optional<std::string_view> text) {
    if (!text) {
      sizes_.push_back(kNull);
      return;
    }
    sizes_.push_back(static_cast<std::uint32_t>(text->size()));
    bytes_ += *text;
  }

  std::string bytes_;
  std::vector<std::uint32_t> sizes_;
};

// Batches from the reading thread to the writing one, in the order read, and
// their buffers back again, so that a list needs only a few batches' memory.
class RowHandOver {
 public:
  // On the reading thread: checks and copies the row, handing over full batches.
  Result<void> add(const Statement& row) {
    auto texts = message_texts(row);
    if (!texts) return std::unexpected(std::move(texts.error()));
    filling_.add(*texts);
    if (filling_.full()) return hand_over();
    return {};
  }

  // The last batch goes over; next() answers nothing once it is written.
  void finish() {
    (void)hand_over();
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }

  // The writer gave up: the reader stops at its next batch.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

  // On the writing thread.
  std::optional<RowBatch> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_.empty() || finished_; });
    if (full_.empty()) return std::nullopt;
    RowBatch batch = std::move(full_.front());
    full_.pop_front();
    return batch;
  }

  void give_back(RowBatch batch) {
    batch.clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(batch));
  }

 private:
  Result<void> hand_over() {
    if (filling_.empty()) return {};
    std::lock_guard lock(mutex_);
    if (stopped_) return fail(ErrorCode::Internal, "message list: writer stopped");
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    filling_ = RowBatch();
    if (!spare_.empty()) {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
    return {};
  }

  RowBatch filling_;  // the reading thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch> full_;    // guarded by mutex_
  std::vector<RowBatch> spare_;  // guarded by mutex_
  bool finished_ = false;        // guarded by mutex_
  bool stopped_ = false;         // guarded by mutex_
};

// Each of MIN and MAX in a select of its own: together, they would read the
// whole table.
constexpr std::string_view kStoreSizes =
    "SELECT COALESCE((SELECT MAX(rowid) FROM messages),0), "
    "COALESCE((SELECT MIN(rowid) FROM messages),0), "
    "(SELECT page_count FROM pragma_page_count()) * (SELECT page_size FROM pragma_page_size())";
// The page cache while the whole list is read. Each table is read once, in
// order, so pages are not read twice either way; but the default cache (about
// 500 pages) is allocated afresh on every connection and walked through once,
// and a scan of 100 000 messages took 40 % longer with it than with a cache
// small enough to stay in the processor's cache.
constexpr std::int64_t kScanCachePages = 32;

// Sets the connection's page cache to `pages` for as long as it lives, then
// puts the size it had back. A failure leaves the size as it was: it costs
// time, nothing else.
class CacheSizeFor {
 public:
  CacheSizeFor(Connection& db, std::int64_t pages) : db_(db) {
    auto now = db.prepare("PRAGMA cache_size");
    if (!now || !now->step().value_or(false)) return;
    if (auto size = now->column_int64(0)) was_ = *size;
    if (was_) (void)db.execute("PRAGMA cache_size=" + std::to_string(pages));
  }
  ~CacheSizeFor() {
    if (was_) (void)db_.execute("PRAGMA cache_size=" + std::to_string(*was_));
  }
  CacheSizeFor(const CacheSizeFor&) = delete;
  CacheSizeFor& operator=(const CacheSizeFor&) = delete;

 private:
  Connection& db_;
  std::optional<std::int64_t> was_;
};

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

// Writes messages, as they are read, into one text of comma-separated objects
// after `opening`, keeping each one's place and id.
class ListWriter {
 public:
  // Room is made for `expected` messages, and for their text once the first
  // ones tell how long they are, held to twice `plausible` bytes.
  ListWriter(const ExtrasById& extras, MessageList room, std::string_view opening,
             std::size_t expected, std::size_t plausible)
      : extras_(extras),
        out_(std::move(room.text)),
        ids_(std::move(room.ids)),
        written_(std::move(room.messages)),
        expected_(expected),
        plausible_(plausible) {
    out_.assign(opening);
    ids_.clear();
    written_.clear();
    base::reserve_large(written_, expected);
    base::reserve_large(ids_, expected * 16);
  }

  void write(const MessageTexts& row) {
    // Named, not a structured binding: the lambda below reads them, and not
    // every compiler we build with lets a lambda capture a binding.
    const auto found = extras_.find(row.id);
    const std::string_view reactions = found.reactions;
    const std::string_view attachments = found.attachments;
    const std::size_t most =
        160 + longest_json_string(row.id.size()) + longest_json_string(row.channel.size()) +
        longest_json_string(row.author.size()) + longest_json_string(row.body.size()) +
        longest_json_string(row.sent_at.size()) +
        longest_json_string(row.edited_at.value_or("").size()) +
        longest_json_string(row.reply_to.value_or("").size()) + reactions.size() +
        attachments.size();
    if (!written_.empty()) out_ += ',';
    const std::size_t begin = out_.size();
    append_through(out_, most, [&](char* p) {
      p = put_text(p, R"({"id":)");
      p = put_json_string(p, row.id);
      p = put_text(p, R"(,"channelId":)");
      p = put_json_string(p, row.channel);
      p = put_text(p, R"(,"authorId":)");
      p = put_json_string(p, row.author);
      p = put_text(p, R"(,"body":)");
      p = put_json_string(p, row.body);
      p = put_text(p, R"(,"sentAt":)");
      p = put_json_string(p, row.sent_at);
      p = put_text(p, R"(,"editedAt":)");
      p = put_optional(p, row.edited_at);
      p = put_text(p, R"(,"reactions":[)");
      p = put_text(p, reactions);
      p = put_text(p, R"(],"attachments":[)");
      p = put_text(p, attachments);
      p = put_text(p, R"(],"replyToId":)");
      p = put_optional(p, row.reply_to);
      *p++ = '}';
      return p;
    });
    written_.push_back(
        {protocol::timestamp_millis(row.sent_at), ids_.size(), row.id.size(), begin, out_.size()});
    ids_ += row.id;
    // Grown by doubling, 20 MB of text was copied and faulted in twice over;
    // the first messages tell how long the rest will be.
    if (written_.size() == kSampled && expected_ > kSampled)
      base::reserve_large(out_,
                          std::min(out_.size() / kSampled * expected_ / 8 * 9, plausible_ * 2));
  }

  MessageList take() && { return {std::move(out_), std::move(ids_), std::move(written_)}; }

 private:
  const ExtrasById& extras_;
  std::string out_;
  std::string ids_;
  std::vector<ListedMessage> written_;
  std::size_t expected_, plausible_;
};

// Reading the messages in row order on one connection, stepping and writing
// overlap on two threads.
Result<void> read_every_message(Connection& db, ListWriter& writer) {
  // Stepping through the rows and writing them cost about the same, so the
  // rows are handed in batches to a thread that writes them while the next
  // are read. It owns the writer until it is joined.
  RowHandOver hand_over;
  std::exception_ptr writer_failed;
  std::thread writing([&] {
    try {
      while (auto batch = hand_over.next()) {
        batch->each([&](const MessageTexts& row) { writer.write(row); });
        hand_over.give_back(std::move(*batch));
      }
    } catch (...) {
      writer_failed = std::current_exception();
      hand_over.stop();
    }
  });
  auto finish = [&] {
    hand_over.finish();
    writing.join();
  };
  Result<void> read_all;
  try {
    read_all = each_row(db, kSelectEveryMessage, std::nullopt,
                        [&](const Statement& row) { return hand_over.add(row); });
  } catch (...) {
    finish();
    throw;
  }
  finish();
  if (writer_failed) std::rethrow_exception(writer_failed);
  return read_all;
}

// A large table is read in ranges of row ids by several connections beside
// each other. Each reader needs the same rows as the list's own connection: in
// rollback-journal mode that connection's shared lock keeps every writer from
// committing until the list is read, so a reader that gets its own shared lock
// meanwhile sees what it sees; the file's change counter and header, read
// under each lock, are compared to be sure. A reader that cannot have the lock
// at once (a writer is waiting to commit) or sees another file leaves its
// share to the others; a range that fails to be read leaves the whole list to
// the connection alone, which then answers as it always did. WAL mode keeps no
// counter to compare, and there the connection reads alone.
constexpr std::size_t kRowsPerReader = 16'384;
constexpr unsigned kMostReaders = 4;

unsigned readers_for(std::size_t expected) {
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  return static_cast<unsigned>(
      std::clamp<std::size_t>(expected / kRowsPerReader, 1, std::min(kMostReaders, cores)));
}

// Tells the readers when the reactions and attachments are read, or that the
// list was given up.
class Gate {
 public:
  void open(bool go) {
    std::lock_guard lock(mutex_);
    int waiting = kWaiting;
    state_.compare_exchange_strong(waiting, go ? kGo : kGiveUp);
    changed_.notify_all();
  }
  bool opened() const { return state_.load(std::memory_order_acquire) != kWaiting; }
  // Whether to go on.
  bool wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return opened(); });
    return state_.load() == kGo;
  }

 private:
  enum State { kWaiting, kGo, kGiveUp };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<int> state_ = kWaiting;  // changed under mutex_
};

Result<void> read_extras(Connection& db, std::optional<std::string_view> only, ExtrasById& extras) {
  if (auto ok = each_row(db, only ? kSelectReactionsOfOne : kSelectEveryReaction, only,
                         [&](const Statement& row) { return add_reaction(extras, row); });
      !ok)
    return ok;
  return each_row(db, only ? kSelectAttachmentsOfOne : kSelectEveryAttachment, only,
                  [&](const Statement& row) { return add_attachment(extras, row); });
}

constexpr std::string_view kSelectMessagesInRange =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages "
    "WHERE rowid BETWEEN ?1 AND ?2";

// The table cut into ranges of row ids, several a reader, so that a reader the
// system holds back leaves the rest of its share to the others: each range is
// taken by whichever reader is free first and written into a list of its own.
class Ranges {
 public:
  static constexpr unsigned kPerReader = 4;

  // `count` ranges of equal spans from `lowest` to `highest`; fewer when there
  // are fewer ids. Row ids may be negative, so spans are counted in 128 bits.
  Ranges(std::int64_t lowest, std::int64_t highest, std::size_t count, const ExtrasById& extras,
         std::size_t expected, std::size_t plausible) {
    const protocol::Int128 span = protocol::Int128{highest} - lowest + 1;
    const protocol::Int128 width = (span + count - 1) / count;
    bounds_.reserve(count);
    writers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const protocol::Int128 from = lowest + width * static_cast<protocol::Int128>(i);
      if (from > highest) break;
      bounds_.push_back(
          {static_cast<std::int64_t>(from),
           static_cast<std::int64_t>(std::min<protocol::Int128>(from + width - 1, highest))});
      writers_.emplace_back(extras, MessageList{}, "", expected / count + 1, plausible / count + 1);
    }
  }

  // The next range nobody has taken; nothing when all are, or one failed.
  std::optional<std::size_t> take() {
    if (failed_.load()) return std::nullopt;
    const std::size_t at = next_.fetch_add(1);
    if (at >= bounds_.size()) return std::nullopt;
    return at;
  }
  std::pair<std::int64_t, std::int64_t> bounds(std::size_t range) const { return bounds_[range]; }
  ListWriter& writer(std::size_t range) { return writers_[range]; }

  void fail() { failed_.store(true); }
  bool failed() const { return failed_.load(); }

  // The ranges' lists in row order, once every reader is done.
  std::vector<MessageList> take_lists() && {
    std::vector<MessageList> lists;
    lists.reserve(writers_.size());
    for (auto& w : writers_) lists.push_back(std::move(w).take());
    return lists;
  }

 private:
  std::vector<std::pair<std::int64_t, std::int64_t>> bounds_;
  std::vector<ListWriter> writers_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> failed_ = false;
};

// Reads ranges on `db` until none is left. Rows read before the gate lets the
// writing begin are held, each batch with its range.
Result<void> read_ranges(Connection& db, Ranges& ranges, Gate& gate) {
  auto select = db.prepare(kSelectMessagesInRange);
  if (!select) return std::unexpected(std::move(select.error()));
  std::vector<std::pair<std::size_t, RowBatch>> held;
  bool holding = !gate.opened();
  auto write_held = [&]() -> Result<void> {
    if (!gate.wait()) return fail(ErrorCode::Internal, "message list: given up");
    for (const auto& batch : held) {
      ListWriter& writer = ranges.writer(batch.first);
      batch.second.each([&](const MessageTexts& texts) { writer.write(texts); });
    }
    held = {};
    holding = false;
    return {};
  };
  while (const auto range = ranges.take()) {
    select->reset();
    if (auto ok = select->bind(1, ranges.bounds(*range).first); !ok) return ok;
    if (auto ok = select->bind(2, ranges.bounds(*range).second); !ok) return ok;
    ListWriter& writer = ranges.writer(*range);
    for (;;) {
      auto row = select->step();
      if (!row) return std::unexpected(std::move(row.error()));
      if (!*row) break;
      auto texts = message_texts(*select);
      if (!texts) return std::unexpected(std::move(texts.error()));
      if (holding && gate.opened()) {
        if (auto ok = write_held(); !ok) return ok;
      }
      if (!holding) {
        writer.write(*texts);
        continue;
      }
      if (held.empty() || held.back().first != *range || held.back().second.full())
        held.emplace_back(*range, RowBatch());
      held.back().second.add(*texts);
    }
  }
  if (holding) return write_held();
  return {};
}

// A reader of its own beside the list's connection, in a read transaction
// that sees the file as `stamp` has it; nothing when it cannot have the shared
// lock at once or sees another file.
std::optional<std::pair<Connection, db::Transaction>> open_reader(const std::string& file,
                                                                  const FileStamp& stamp) {
  auto db = Connection::open(
      file, (db::kOpenExistingFlags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY);
  // No busy timeout: a reader that would have to wait is not wanted.
  if (!db || !db->execute("PRAGMA cache_size=" + std::to_string(kScanCachePages)))
    return std::nullopt;
  auto read = db::Transaction::begin(*db, "BEGIN DEFERRED");
  if (!read) return std::nullopt;
  {
    auto first_read = db->prepare("SELECT 1 FROM sqlite_master LIMIT 1");  // takes the lock
    if (!first_read || !first_read->step()) return std::nullopt;
  }
  if (file_stamp(*db) != stamp) return std::nullopt;
  return std::pair<Connection, db::Transaction>(std::move(*db), std::move(*read));
}

// The whole table read in ranges of row ids from `lowest` to `highest` by up
// to `readers` connections, this one among them once it has read the
// reactions and attachments: the ranges' lists in row order, or nothing when
// a range could not be read (the reason does not matter: this connection
// reading alone finds it again). A failure of the reactions or attachments is
// the list's.
Result<std::optional<std::vector<MessageList>>> read_in_ranges(
    Connection& db, const FileStamp& stamp, std::int64_t lowest, std::int64_t highest,
    unsigned readers, std::size_t expected, std::size_t plausible, ExtrasById& extras) {
  Ranges ranges(lowest, highest, std::size_t{readers} * Ranges::kPerReader, extras, expected,
                plausible);
  Gate gate;
  std::vector<std::exception_ptr> thrown(readers - 1);
  std::vector<std::thread> threads;
  // Every reader is let go, or told to give up, and joined before the lists
  // and the reactions they write go away.
  struct JoinAll {
    Gate& gate;
    std::vector<std::thread>& threads;
    ~JoinAll() {
      gate.open(false);
      for (auto& t : threads) t.join();
    }
  } join_all{gate, threads};
  threads.reserve(readers - 1);
  for (unsigned i = 0; i + 1 < readers; ++i) {
    threads.emplace_back([&, i] {
      try {
        // A reader that cannot be had leaves its share to the others.
        auto reader = open_reader(stamp.file, stamp);
        if (reader && !read_ranges(reader->first, ranges, gate)) ranges.fail();
      } catch (...) {
        thrown[i] = std::current_exception();
        ranges.fail();
      }
    });
  }
  if (auto ok = read_extras(db, std::nullopt, extras); !ok)
    return std::unexpected(std::move(ok.error()));
  gate.open(true);
  {
    // The others are joined even when this one throws.
    if (!read_ranges(db, ranges, gate)) ranges.fail();
  }
  for (auto& t : threads) t.join();
  threads.clear();
  for (const auto& e : thrown)
    if (e) std::rethrow_exception(e);
  if (ranges.failed()) return std::nullopt;
  return std::move(ranges).take_lists();
}

// The ranges' lists one after another behind the opening bracket, in the
// room's buffers.
MessageList join_ranges(std::vector<MessageList>& ranges, MessageList room) {
  std::size_t text = 1, ids = 0, count = 0;
  for (const auto& r : ranges) {
    if (r.messages.empty()) continue;
    text += (count == 0 ? 0 : 1) + r.text.size();
    ids += r.ids.size();
    count += r.messages.size();
  }
  MessageList list = std::move(room);
  list.ids.clear();
  list.messages.clear();
  base::reserve_large(list.text, text + 1);
  base::reserve_large(list.ids, ids);
  base::reserve_large(list.messages, count);
  list.text.resize_and_overwrite(text, [&](char* out, std::size_t) {
    char* p = out;
    *p++ = '[';
    for (const auto& r : ranges) {
      if (r.messages.empty()) continue;
      if (p != out + 1) *p++ = ',';
      const std::size_t text_at = static_cast<std::size_t>(p - out), ids_at = list.ids.size();
      p = put_text(p, r.text);
      list.ids += r.ids;
      for (ListedMessage m : r.messages) {
        m.id_at += ids_at;
        m.begin += text_at;
        m.end += text_at;
        list.messages.push_back(m);
      }
    }
    return static_cast<std::size_t>(p - out);
  });
  return list;
}

}  // namespace

Result<MessageList> build_message_list(Connection& db, std::optional<std::string_view> only,
                                       MessageList room, WholeListReading* reading) {
  std::optional<db::Transaction> read;
  if (db.autocommit()) {
    auto begun = db::Transaction::begin(db, "BEGIN DEFERRED");
    if (!begun) return std::unexpected(std::move(begun.error()));
    read.emplace(std::move(*begun));
  }
  std::optional<MessageList> list;
  if (only) {
    ExtrasById extras;
    if (auto ok = read_extras(db, only, extras); !ok) return std::unexpected(std::move(ok.error()));
    ListWriter writer(extras, std::move(room), "[", 1, 0);
    if (auto ok = each_row(db, kSelectOneMessage, only,
                           [&](const Statement& row) -> Result<void> {
                             auto texts = message_texts(row);
                             if (!texts) return std::unexpected(std::move(texts.error()));
                             writer.write(*texts);
                             return {};
                           });
        !ok)
      return std::unexpected(std::move(ok.error()));
    list = std::move(writer).take();
  } else {
    CacheSizeFor small_cache(db, kScanCachePages);
    // Each message is written as it is read, in table order; only the places
    // of the texts are put into send order afterwards. Room is made once, from
    // the highest row id (counting would read the table) and the first
    // messages' length, both held to what the file's size makes plausible:
    // row ids keep climbing after deletes.
    auto sizes = db.prepare(kStoreSizes);
    if (!sizes) return std::unexpected(std::move(sizes.error()));
    if (auto row = sizes->step(); !row) return std::unexpected(std::move(row.error()));
    std::int64_t columns[3] = {};  // the highest and lowest row id, the file's bytes
    for (int i = 0; i < 3; ++i) {
      auto column = sizes->column_int64(i);
      if (!column) return std::unexpected(std::move(column.error()));
      columns[i] = *column;
    }
    const std::int64_t highest = columns[0], lowest = columns[1], file_bytes = columns[2];
    sizes = Statement();
    const auto plausible = static_cast<std::size_t>(std::max<std::int64_t>(file_bytes, 0));
    const std::size_t expected = std::min(
        static_cast<std::size_t>(std::max<std::int64_t>(highest, 0)), plausible / kLeastRowBytes);
    const unsigned readers =
        reading && reading->readers != 0 ? reading->readers : readers_for(expected);
    // Readers beside this connection only see what it sees when it holds no
    // writes of its own. A stamp is only had for a file by its name.
    std::optional<FileStamp> stamp;
    if (readers > 1 && sqlite3_txn_state(db.handle(), "main") == SQLITE_TXN_READ)
      stamp = file_stamp(db);
    ExtrasById extras;
    if (stamp) {
      auto ranges =
          read_in_ranges(db, *stamp, lowest, highest, readers, expected, plausible, extras);
      if (!ranges) return std::unexpected(std::move(ranges.error()));
      if (*ranges) list = join_ranges(**ranges, std::move(room));
      if (reading) reading->in_ranges = list.has_value();
    } else if (auto ok = read_extras(db, std::nullopt, extras); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    if (!list) {
      ListWriter writer(extras, std::move(room), "[", expected, plausible);
      if (auto ok = read_every_message(db, writer); !ok)
        return std::unexpected(std::move(ok.error()));
      list = std::move(writer).take();
    }
  }
  if (read) {
    if (auto ok = read->commit(); !ok) return std::unexpected(std::move(ok.error()));
  }
  list->text += ']';
  // Messages mostly arrive in send order; where they did not, only the places
  // are sorted, and the text stays as written.
  auto before = [&](const ListedMessage& a, const ListedMessage& b) {
    return list->key(a) < list->key(b);
  };
  if (!std::ranges::is_sorted(list->messages, before)) std::ranges::sort(list->messages, before);
  return std::move(*list);
}

std::string join(const MessageList& list) {
  std::size_t size = 2;
  for (const auto& m : list.messages) size += m.end - m.begin + 1;
  std::string out;
  // A little spare room lets the reply put its few bytes in front without
  // moving the whole text to a new block.
  base::reserve_large(out, size + 16);
  out.resize_and_overwrite(size, [&](char* text, std::size_t) {
    char* p = text;
    *p++ = '[';
    const char* kept_text = list.text.data();
    auto copy = [&](std::size_t from, std::size_t to) {
      if (p != text + 1) *p++ = ',';
      std::memcpy(p, kept_text + from, to - from);
      p += to - from;
    };
    std::size_t run_begin = 0, run_end = 0;
    bool in_run = false;
    for (const auto& m : list.messages) {
      // Side by side in the text with their comma between: one copy.
      if (in_run && m.begin == run_end + 1 && kept_text[run_end] == ',') {
        run_end = m.end;
        continue;
      }
      if (in_run) copy(run_begin, run_end);
      run_begin = m.begin;
      run_end = m.end;
      in_run = true;
    }
    if (in_run) copy(run_begin, run_end);
    *p++ = ']';
    return static_cast<std::size_t>(p - text);
  });
  return out;
}

std::string take_joined(MessageList&& list) {
  // Written in send order, the text is the array already: each piece follows
  // the one before after its comma, the first after the opening bracket.
  std::size_t next = 1;
  for (const auto& m : list.messages) {
    if (m.begin != next) return join(list);
    next = m.end + 1;
  }
  if (list.text.size() != next) return join(list);
  return std::move(list.text);
}

Result<std::string> all_messages_json(Connection& db) {
  auto list = build_message_list(db);
  if (!list) return std::unexpected(std::move(list.error()));
  return take_joined(std::move(*list));
}

#undef CORVALEN_VIEW

}  // namespace corvalen::messaging
