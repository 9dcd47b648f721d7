// The chat store's listings on large databases, side by side with the fastest raw
// SQLite queries that return the same rows: a page of a 100 000-message channel
// (newest and from the middle), a full-text search with about 100 hits, the
// channel list over 50 channels of 2 000 messages, and deleting one message of
// 100 000, whose answer is every message left, as the JSON text the command sends.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/ratio.hpp"
#include "corvalen/db/sqlite.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/messaging/channels.hpp"
#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/messages.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/messaging/search.hpp"

namespace {

namespace fs = std::filesystem;
using corvalen::protocol::MessageInfo;

// Builds three SQLite stores from numbered messages, proves that the store's functions and the
// hand-written queries give equal answers, then times both. Every message comes from make_message,
// so a number alone is enough to rebuild one exactly; the delete benchmarks rely on this to
// restore what they removed. Each store is filled on first use and shared by all later benchmarks,
// two of them only for reading and the third for deletes. Raw holds the reference side, and main
// runs the checks first, so the slow filling falls outside the timed loops.
constexpr int kMessages = 100'000;
constexpr int kRareEvery = 1'000;  // "zephyr" in every 1000th body: 100 hits

// One stamp a second from 2026-01-01, with fractions of differing lengths.
std::string stamp(int i) {
  // The added part is at most 6 * 125 = 750 ms, less than the second between neighbours, so stamps
  // rise strictly with i and no two share a second. The text order of the stamps is therefore the
  // send order.
  const long long ms = i * 1000LL + (i % 7) * 125;  // after 2026-01-01T00:00:00Z
  const long long s = ms / 1000, frac = ms % 1000;
  const long long day = s / 86400, rest = s % 86400;
  char text[40];
  // Days after 2026-01-01 stay within January and February for these counts.
  const int month = day < 31 ? 1 : 2;
  // Day 0 gives 1 January and day 31 gives 31 - 30 = 1 February. The largest number used, 99 999,
  // falls on day 1.
  const int dom = static_cast<int>(day < 31 ? day + 1 : day - 30);
  std::snprintf(text, sizeof text, "2026-%02d-%02dT%02lld:%02lld:%02lld", month, dom, rest / 3600,
                rest / 60 % 60, rest % 60);
  std::string out = text;
  // The zeros at the end are cut, so 750 ms becomes ".75" and 500 ms becomes ".5". The cut stops
  // at a digit other than zero because frac is not 0 here. Number 50 000 has 50 000 % 7 = 6 and
  // gives "2026-01-01T13:53:20.75Z".
  if (frac != 0) {
    char f[8];
    std::snprintf(f, sizeof f, ".%03lld", frac);
    out += f;
    while (out.back() == '0') out.pop_back();
  }
  return out + "Z";
}

// The result depends on the two arguments alone, so a deleted message can be made again and put
// back. Number 50 000 is a multiple of 10, 20 and 1 000 and so has reactions, an attachment and
// the rare word.
MessageInfo make_message(int i, const std::string& channel) {
  MessageInfo m;
  char id[32];
  // Seven digits with leading zeros make the text order of ids equal to their number order, which
  // the queries use as the second sort key.
  std::snprintf(id, sizeof id, "msg_%07d", i);
  m.id = id;
  m.channel_id = channel;
  m.author_id = "usr_" + std::to_string(i % 13);
  m.body = "message " + std::to_string(i) + " about the convoy route and fuel stops";
  if (i % kRareEvery == 0) m.body += " zephyr";
  m.sent_at = stamp(i);
  if (i % 10 == 0) m.reactions = {{"👍", {"usr_1", "usr_2"}}, {"🚀", {"usr_3"}}};
  if (i % 20 == 0)
    m.attachments = {{"att_" + std::to_string(i), "map.png", "image/png", 1234,
                      "attachments/att_" + std::to_string(i) + "_map.png"}};
  return m;
}

// The databases live in one temporary folder, removed when the run ends.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "corvalen-bench-XXXXXX").string();
    // mkdtemp replaces the X characters inside the given buffer, so the pattern has to be a
    // writable string of its own.
    root = ::mkdtemp(pattern.data());
  }
  // The overload with an error code does not throw on a file system error, which matters in a
  // destructor.
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

// The scratch folder is made on the first call and lives until the program exits. Only the path is
// put together here; no subfolder is created.
fs::path make_folder(const char* name) {
  static Scratch scratch;
  return scratch.root / name;
}

// Everything goes into one transaction, since a commit for each of 100 000 messages would make the
// filling very slow. A failure aborts the run, so nothing is measured on a half-filled store.
void fill(const fs::path& store, int channels, int per_channel) {
  auto db = corvalen::messaging::open_messaging_db(store);
  if (!db) std::abort();
  if (!db->execute("BEGIN")) std::abort();
  if (!db->execute("INSERT INTO channels VALUES('chn_0','wks','c0','t',NULL,0,'text','')"))
    std::abort();
  for (int c = 0; c < channels; ++c) {
    const std::string channel = "chn_" + std::to_string(c);
    std::string sql = "INSERT OR REPLACE INTO channels VALUES('" + channel + "','wks','" + channel +
                      "','t',NULL," + std::to_string(c) + ",'text','')";
    if (!db->execute(sql)) std::abort();
    // The numbers run on from channel to channel, which keeps ids unique over the whole store:
    // with 2 000 messages each, channel 3 starts at 6 000.
    for (int i = 0; i < per_channel; ++i)
      if (!corvalen::messaging::insert_message_rows(*db,
                                                    make_message(c * per_channel + i, channel)))
        std::abort();
  }
  if (!db->execute("COMMIT")) std::abort();
}

// The static is set by a lambda, so the first call fills the store and later calls only return the
// path. That path names messages.json; the database itself is messaging.db in the same folder.
const fs::path& big_store() {
  static const fs::path store = [] {
    auto p = make_folder("big") / "messages.json";
    fill(p, 1, kMessages);
    return p;
  }();
  return store;
}

// 50 channels of 2 000 make the same total of 100 000 messages, split up for the channel list.
const fs::path& many_store() {
  static const fs::path store = [] {
    auto p = make_folder("many") / "messages.json";
    fill(p, 50, 2'000);
    return p;
  }();
  return store;
}

// A store of its own for the deletes: each deleted message is put back between
// iterations, so every delete starts from the same 100 000.
const fs::path& delete_store() {
  static const fs::path store = [] {
    auto p = make_folder("delete") / "messages.json";
    fill(p, 1, kMessages);
    return p;
  }();
  return store;
}

// ---- the raw reference: one connection, prepared statements, the same rows ----

struct Raw {
  // Owned by this object and closed in the destructor, so the place where a Raw is declared
  // decides whether opening and closing count in a timing.
  sqlite3* db = nullptr;
  explicit Raw(const fs::path& store) {
    // Without the create flag SQLite will not make an empty database here, so the store has to be
    // filled before a Raw is built. Passing big_store() or delete_store() as the argument ensures
    // that.
    sqlite3_open_v2((store.parent_path() / "messaging.db").c_str(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
  }
  ~Raw() { sqlite3_close_v2(db); }

  // Copies the column, because SQLite's pointer is valid only until the next step or finalize. The
  // text is fetched before its byte count so that the count belongs to the UTF-8 form. NULL
  // becomes an empty string, so callers test the column type first where NULL must stay apart from
  // "".
  static std::string text(sqlite3_stmt* s, int i) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string();
  }

  // Runs a message select whose rows are the seven message columns and fills in
  // reactions (by their key) and attachments (one pass for all the messages).
  std::vector<MessageInfo> messages(const char* sql, const std::string& param) {
    std::vector<MessageInfo> out;
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    // SQLITE_STATIC means SQLite keeps the pointer without copying, so param must outlive the
    // statement, as it does here.
    sqlite3_bind_text(s, 1, param.data(), static_cast<int>(param.size()), SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
      MessageInfo m;
      m.id = text(s, 0);
      m.channel_id = text(s, 1);
      m.author_id = text(s, 2);
      m.body = text(s, 3);
      m.sent_at = text(s, 4);
      if (sqlite3_column_type(s, 5) != SQLITE_NULL) m.edited_at = text(s, 5);
      if (sqlite3_column_type(s, 6) != SQLITE_NULL) m.reply_to_id = text(s, 6);
      out.push_back(std::move(m));
    }
    sqlite3_finalize(s);

    sqlite3_stmt* r;
    sqlite3_prepare_v2(db, "SELECT emoji, user_ids FROM reactions WHERE message_id=?1", -1, &r,
                       nullptr);
    std::string ids = "[";
    // The pointers lead into out, which must not grow once this loop starts; a reallocation would
    // leave them dangling.
    std::unordered_map<std::string, MessageInfo*> by_id;
    for (auto& m : out) {
      sqlite3_bind_text(r, 1, m.id.data(), static_cast<int>(m.id.size()), SQLITE_STATIC);
      while (sqlite3_step(r) == SQLITE_ROW) {
        corvalen::protocol::Reaction reaction{text(r, 0), {}};
        reaction.user_ids = corvalen::messaging::user_ids_from_json(text(r, 1))
                                .value_or(std::vector<std::string>{});
        m.reactions.push_back(std::move(reaction));
      }
      // A statement has to be reset before it can be bound again for the next message.
      sqlite3_reset(r);
      // Builds a JSON array for json_each, so one statement serves any number of messages. A size
      // above 1 means an id already follows the bracket and a comma is needed, as in
      // ["msg_0099000","msg_0098000"]. The generated ids hold no characters that need escaping,
      // and without messages the text is [], which matches no attachment.
      ids += (ids.size() > 1 ? ",\"" : "\"") + m.id + "\"";
      by_id[m.id] = &m;
    }
    ids += "]";
    sqlite3_finalize(r);

    sqlite3_stmt* a;
    sqlite3_prepare_v2(db,
                       "SELECT id,name,mime,size,path,message_id FROM attachments WHERE "
                       "message_id IN (SELECT value FROM json_each(?1))",
                       -1, &a, nullptr);
    sqlite3_bind_text(a, 1, ids.data(), static_cast<int>(ids.size()), SQLITE_STATIC);
    while (sqlite3_step(a) == SQLITE_ROW)
      by_id[text(a, 5)]->attachments.push_back(
          {text(a, 0), text(a, 1), text(a, 2),
           static_cast<std::uint64_t>(sqlite3_column_int64(a, 3)), text(a, 4)});
    sqlite3_finalize(a);
    return out;
  }

  // Every message with its reactions and attachments, each table read once, in
  // send order (the stamps here are all regular, so SQL's order is that order).
  std::vector<MessageInfo> every_message() {
    std::vector<MessageInfo> out;
    // Holds positions in out instead of pointers, because out is still growing while this map is
    // filled.
    std::unordered_map<std::string, std::size_t> at;
    sqlite3_stmt* s;
    sqlite3_prepare_v2(db,
                       "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id "
                       "FROM messages ORDER BY sent_at, id",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
      MessageInfo m;
      m.id = text(s, 0);
      m.channel_id = text(s, 1);
      m.author_id = text(s, 2);
      m.body = text(s, 3);
      m.sent_at = text(s, 4);
      if (sqlite3_column_type(s, 5) != SQLITE_NULL) m.edited_at = text(s, 5);
      if (sqlite3_column_type(s, 6) != SQLITE_NULL) m.reply_to_id = text(s, 6);
      // Has to come before the move below, which takes the id out of m.
      at.emplace(m.id, out.size());
      out.push_back(std::move(m));
    }
    sqlite3_finalize(s);
    sqlite3_stmt* r;
    sqlite3_prepare_v2(
        db, "SELECT emoji, user_ids, message_id FROM reactions ORDER BY message_id, emoji", -1, &r,
        nullptr);
    while (sqlite3_step(r) == SQLITE_ROW) {
      corvalen::protocol::Reaction reaction{text(r, 0), {}};
      reaction.user_ids =
          corvalen::messaging::user_ids_from_json(text(r, 1)).value_or(std::vector<std::string>{});
      // at() throws for a reaction whose message was not read, so this relies on a delete removing
      // the reactions along with the message.
      out[at.at(text(r, 2))].reactions.push_back(std::move(reaction));
    }
    sqlite3_finalize(r);
    sqlite3_stmt* a;
    sqlite3_prepare_v2(db, "SELECT id,name,mime,size,path,message_id FROM attachments", -1, &a,
                       nullptr);
    while (sqlite3_step(a) == SQLITE_ROW)
      out[at.at(text(a, 5))].attachments.push_back(
          {text(a, 0), text(a, 1), text(a, 2),
           static_cast<std::uint64_t>(sqlite3_column_int64(a, 3)), text(a, 4)});
    sqlite3_finalize(a);
    return out;
  }

  // The same delete as the store's: the message's rows in one transaction.
  void delete_message(const std::string& id) {
    // IMMEDIATE takes the write lock at the start instead of at the first DELETE.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The dependent rows go first, so no reaction or attachment refers to a missing message at any
    // step.
    for (const char* sql :
         {"DELETE FROM reactions WHERE message_id=?1",
          "DELETE FROM attachments WHERE message_id=?1", "DELETE FROM messages WHERE id=?1"}) {
      sqlite3_stmt* d;
      sqlite3_prepare_v2(db, sql, -1, &d, nullptr);
      sqlite3_bind_text(d, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
      // A DELETE returns no rows, so a single step runs it to the end.
      sqlite3_step(d);
      sqlite3_finalize(d);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
};

// Asks for 51 rows for a page of 50: the extra row shows that older messages exist, without a
// separate count.
constexpr const char* kRawNewest =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages "
    "WHERE channel_id=?1 ORDER BY sent_at DESC, id DESC LIMIT 51";
// The middle page: 51 messages before message 50 000, whose stamp is bound.
constexpr const char* kRawMiddle =
    "SELECT id,channel_id,author_id,body,sent_at,edited_at,reply_to_id FROM messages "
    "WHERE channel_id='chn_0' AND sent_at < ?1 ORDER BY sent_at DESC, id DESC LIMIT 51";
// The full-text index finds the rows and its rowid leads to the message. In FTS5 a better match
// has a lower rank, so ascending order puts the best first.
constexpr const char* kRawSearch =
    "SELECT m.id,m.channel_id,m.author_id,m.body,m.sent_at,m.edited_at,m.reply_to_id "
    "FROM messages_fts f JOIN messages m ON m.rowid = f.rowid WHERE messages_fts MATCH ?1 "
    "ORDER BY rank";

// The raw rows as a page: the first 50 of the newest-first rows, oldest first.
corvalen::messaging::MessagePage as_page(std::vector<MessageInfo> newest_first) {
  corvalen::messaging::MessagePage page;
  // Must be read before the resize, which drops the extra row. For the middle page the query gives
  // 49 999 down to 49 949; the last is dropped and the page runs from 49 950 to 49 999.
  page.has_more = newest_first.size() > 50;
  if (page.has_more) newest_first.resize(50);
  page.messages.assign(newest_first.rbegin(), newest_first.rend());
  return page;
}

// The id of make_message(50'000). The store is given this id while the raw query is given
// stamp(50'000), so the two must name the same message.
const std::string kMiddleId = "msg_0050000";

[[noreturn]] void differ(const char* what) {
  std::fprintf(stderr, "bench_messaging: %s differs from the raw query\n", what);
  std::abort();
}

// Both sides must answer the same before anything is timed.
void check_same_answers() {
  Raw raw(big_store());
  if (corvalen::messaging::page_messages(big_store(), "chn_0", 50, std::nullopt) !=
      as_page(raw.messages(kRawNewest, "chn_0")))
    differ("the newest page");
  if (corvalen::messaging::page_messages(big_store(), "chn_0", 50, kMiddleId) !=
      as_page(raw.messages(kRawMiddle, stamp(50'000))))
    differ("the middle page");
  auto found = corvalen::messaging::search_stored_messages(big_store(), "zephyr", std::nullopt,
                                                           std::nullopt);
  // The count is checked as well, since two empty results would be equal: 100 000 / 1 000 gives
  // 100 hits. The comparison covers the order of the hits too.
  if (found.size() != 100 || found != raw.messages(kRawSearch, "zephyr")) differ("the search");
}

// The deleted message (one with reactions and an attachment) and the store
// without it, as both sides must answer.
const MessageInfo kDeleted = make_message(50'000, "chn_0");

// Has to follow each delete of kDeleted; otherwise the next one would start from 99 999 messages.
void put_back_deleted() {
  auto db = corvalen::messaging::open_messaging_db(delete_store());
  if (!db || !corvalen::messaging::insert_message_rows(*db, kDeleted)) std::abort();
}

void check_same_delete() {
  // Each side deletes from the full store, so the message is put back in between. The store's
  // answer is kept as text and is not changed by that.
  auto ours = corvalen::messaging::delete_stored_message_json(delete_store(), make_folder("delete"),
                                                              kDeleted.id);
  put_back_deleted();
  Raw raw(delete_store());
  raw.delete_message(kDeleted.id);
  auto reference = raw.every_message();
  put_back_deleted();
  // The size check makes sure that exactly one message went, and the texts must then agree byte
  // for byte, including field order and the order of messages.
  if (!ours || reference.size() != kMessages - 1 ||
      ours->text != corvalen::json::to_compact(reference))
    differ("the delete's answer");
}

// Putting the message back is not timed, but it means that each delete after the first follows a
// write made through another connection.
void BM_Delete_Ours(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(corvalen::messaging::delete_stored_message_json(
        delete_store(), make_folder("delete"), kDeleted.id));
    state.PauseTiming();
    put_back_deleted();
    state.ResumeTiming();
  }
}
// Deletes one after another, as a user tidying a channel makes them: each a
// different message of the same 100 000, with its reactions and attachment.
// With `send_between`, a message is sent before each delete (not timed), as
// a busy channel has them. The messages are put back, and the sent ones
// removed, after the timed loop; the first delete, which reads the list
// afresh, is not timed.
void deletes_in_a_row(benchmark::State& state, bool send_between) {
  auto delete_one = [n = 0]() mutable {
    // Multiples of 20 carry both reactions and an attachment. The numbers go 0, 20, 40 up to 99
    // 980, which gives 100 000 / 20 = 5 000 different messages before they start again at 0. The
    // counter starts at 0 in each call of the function.
    const MessageInfo m = make_message(20 * (n++ % (kMessages / 20)), "chn_0");
    auto left = corvalen::messaging::delete_stored_message_json(delete_store(),
                                                                make_folder("delete"), m.id);
    if (!left) std::abort();
    return std::pair{m, std::move(left->text)};
  };
  // The untimed first delete is recorded too, so that it is put back with the others.
  std::vector<MessageInfo> deleted{delete_one().first};
  for (auto _ : state) {
    if (send_between) {
      state.PauseTiming();
      if (!corvalen::messaging::send_stored_message(delete_store(), "chn_0", "usr_1",
                                                    "sent between deletes", {}))
        std::abort();
      state.ResumeTiming();
    }
    auto [m, left] = delete_one();
    benchmark::DoNotOptimize(left);
    deleted.push_back(std::move(m));
  }
  // The library may call this function several times with different iteration counts, so each call
  // has to leave the store with its full 100 000 messages.
  auto db = corvalen::messaging::open_messaging_db(delete_store());
  if (!db || !db->execute("BEGIN")) std::abort();
  for (const auto& m : deleted)
    if (!corvalen::messaging::insert_message_rows(*db, m)) std::abort();
  // The body must be the same text as in the send above. Generated bodies start with "message ",
  // so none of them matches.
  if (!db->execute("DELETE FROM messages WHERE body='sent between deletes'") ||
      !db->execute("COMMIT"))
    std::abort();
}
void BM_Delete_Ours_InARow(benchmark::State& state) {
  deletes_in_a_row(state, false);
}
// The figure is comparable with the run without sends, as the clock stands still during each send.
void BM_Delete_Ours_AfterSend(benchmark::State& state) {
  deletes_in_a_row(state, true);
}
void BM_Delete_Raw(benchmark::State& state) {
  for (auto _ : state) {
    {
      // The inner block closes the connection before the clock is paused, so opening and closing
      // both count, and no raw connection is open while the message is put back.
      Raw raw(delete_store());
      raw.delete_message(kDeleted.id);
      benchmark::DoNotOptimize(corvalen::json::to_compact(raw.every_message()));
    }
    state.PauseTiming();
    put_back_deleted();
    state.ResumeTiming();
  }
}

void BM_PageNewest_Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        corvalen::messaging::page_messages(big_store(), "chn_0", 50, std::nullopt));
}
// A new Raw in each pass adds the cost of opening and closing the database to the query.
void BM_PageNewest_Raw(benchmark::State& state) {
  for (auto _ : state) {
    Raw raw(big_store());
    benchmark::DoNotOptimize(as_page(raw.messages(kRawNewest, "chn_0")));
  }
}
// The same query on a connection kept open across iterations: the query alone,
// without the open that every store operation pays for.
void BM_PageNewest_RawQueryOnly(benchmark::State& state) {
  // Only the connection is reused: messages() still prepares its statements in every pass.
  Raw raw(big_store());
  for (auto _ : state) benchmark::DoNotOptimize(as_page(raw.messages(kRawNewest, "chn_0")));
}
void BM_PageMiddle_Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        corvalen::messaging::page_messages(big_store(), "chn_0", 50, kMiddleId));
}
void BM_PageMiddle_Raw(benchmark::State& state) {
  // Formatted before the loop to keep it out of the timing.
  const std::string middle = stamp(50'000);
  for (auto _ : state) {
    Raw raw(big_store());
    benchmark::DoNotOptimize(as_page(raw.messages(kRawMiddle, middle)));
  }
}
void BM_PageMiddle_RawQueryOnly(benchmark::State& state) {
  const std::string middle = stamp(50'000);
  Raw raw(big_store());
  for (auto _ : state) benchmark::DoNotOptimize(as_page(raw.messages(kRawMiddle, middle)));
}
void BM_Search_Ours(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(corvalen::messaging::search_stored_messages(
        big_store(), "zephyr", std::nullopt, std::nullopt));
}
// The time includes fetching the reactions and attachments of the 100 hits, since messages() fills
// them in.
void BM_Search_Raw(benchmark::State& state) {
  for (auto _ : state) {
    Raw raw(big_store());
    benchmark::DoNotOptimize(raw.messages(kRawSearch, "zephyr"));
  }
}
void BM_Search_RawQueryOnly(benchmark::State& state) {
  Raw raw(big_store());
  for (auto _ : state) benchmark::DoNotOptimize(raw.messages(kRawSearch, "zephyr"));
}
// Has no raw counterpart; main lists it with a figure in milliseconds instead of a second
// benchmark.
void BM_Summaries_50x2000(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(corvalen::messaging::channel_summaries(many_store()));
}

// The function names become the benchmark names, and main refers to them as strings, so a rename
// has to be made in both places.
BENCHMARK(BM_PageNewest_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageNewest_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageNewest_RawQueryOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMiddle_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMiddle_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageMiddle_RawQueryOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_RawQueryOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Summaries_50x2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Ours_InARow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Ours_AfterSend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete_Raw)->Unit(benchmark::kMillisecond);

}  // namespace

// The two checks also fill the big and delete stores. many_store() has no check and is called for
// its filling alone, which would otherwise land in the first timed pass of the channel list.
int main(int argc, char** argv) {
  check_same_answers();
  check_same_delete();
  (void)many_store();
  return corvalen::bench::run_and_compare(
      argc, argv,
      {{"newest page of 100 000 vs raw LIMIT query", "BM_PageNewest_Ours",
        "BM_PageNewest_RawQueryOnly", 5},
       {"middle page of 100 000 vs raw LIMIT query", "BM_PageMiddle_Ours",
        "BM_PageMiddle_RawQueryOnly", 5},
       {"search with 100 hits vs raw MATCH query", "BM_Search_Ours", "BM_Search_RawQueryOnly", 3},
       {"newest page vs raw query with its own open", "BM_PageNewest_Ours", "BM_PageNewest_Raw", 3},
       {"middle page vs raw query with its own open", "BM_PageMiddle_Ours", "BM_PageMiddle_Raw", 3},
       {"search vs raw query with its own open", "BM_Search_Ours", "BM_Search_Raw"},
       {"deleting one of 100 000 vs raw delete, read-back and JSON", "BM_Delete_Ours",
        "BM_Delete_Raw"}},
      {{"channel_summaries over 50 x 2 000 messages", "BM_Summaries_50x2000", 50, "ms"},
       {"deleting one of 100 000 messages, answering the rest, after another write",
        "BM_Delete_Ours", 50, "ms"},
       {"deleting one of 100 000 messages, answering the rest, one delete after another",
        "BM_Delete_Ours_InARow", 50, "ms"},
       {"deleting one of 100 000 messages, answering the rest, a message sent before each",
        "BM_Delete_Ours_AfterSend", 50, "ms"}});
}
