#include "message_list_cache.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "corvalen/base/large_buffer.hpp"

namespace corvalen::messaging {

namespace {

struct KeptList {
  FileStamp stamp;
  // After a delete only the count of writes is known; the rest of the header
  // is taken from the file when the count next matches.
  bool header_known = true;
  MessageList list;
  // Written messages add their new text behind the old; past this the list
  // is read afresh rather than kept growing.
  std::size_t most_bytes = 0;

  bool matches(const FileStamp& now) const {
    return header_known ? stamp == now
                        : stamp.file == now.file && stamp.device == now.device &&
                              stamp.inode == now.inode && stamp.changes == now.changes;
  }
};

std::mutex kept_mutex;
std::optional<KeptList> kept;  // guarded by kept_mutex
// The buffers of the list forgotten last, lent to the next read of the whole
// list; guarded by kept_mutex.
MessageList spare;

// Forgets the kept list but keeps its buffers. The caller holds kept_mutex.
void retire_kept() {
  if (!kept) return;
  spare = std::move(kept->list);
  kept.reset();
}

std::uint32_t big_endian_32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::optional<FileStamp> file_stamp(Connection& db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr)
    return std::nullopt;
  // Read through SQLite's own descriptor: closing a second one on the file
  // would drop the process's locks on it.
  unsigned char header[60];
  if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK) return std::nullopt;
  // Bytes 18 and 19 are 2 in WAL mode, whose commits leave the counter alone.
  if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1)
    return std::nullopt;
  const char* name = sqlite3_db_filename(db.handle(), "main");
  struct stat st {};
  if (name == nullptr || *name == '\0' || ::stat(name, &st) != 0) return std::nullopt;
  FileStamp stamp{name,
                  static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(st.st_ino),
                  big_endian_32(header + 24),
                  {}};
  std::memcpy(stamp.header.data(), header + 28, stamp.header.size());
  return stamp;
}

void note_message_deleted(const std::optional<FileStamp>& before, const SendKey& key) {
  std::lock_guard lock(kept_mutex);
  if (!kept) return;
  if (!before || !kept->matches(*before)) {
    retire_kept();
    return;
  }
  auto& list = kept->list;
  auto at = std::ranges::lower_bound(list.messages, key, {},
                                     [&](const ListedMessage& m) { return list.key(m); });
  if (at == list.messages.end() || list.key(*at) != key) {
    retire_kept();
    return;
  }
  list.messages.erase(at);
  ++kept->stamp.changes;
  kept->header_known = false;
}

bool message_list_kept() {
  std::lock_guard lock(kept_mutex);
  return kept.has_value();
}

namespace {

// Whether the kept list is the one the write began on; forgets it otherwise.
// The caller holds kept_mutex.
bool began_on_kept(const std::optional<FileStamp>& before) {
  if (!kept) return false;
  if (before && kept->matches(*before)) return true;
  retire_kept();
  return false;
}

void count_write() {
  ++kept->stamp.changes;
  kept->header_known = false;
}

}  // namespace

void note_list_unchanged(const std::optional<FileStamp>& before) {
  std::lock_guard lock(kept_mutex);
  if (began_on_kept(before)) count_write();
}

void note_message_written(const std::optional<FileStamp>& before,
                          const std::optional<MessageList>& written) {
  std::lock_guard lock(kept_mutex);
  if (!began_on_kept(before)) return;
  if (!written || written->messages.size() != 1) {
    retire_kept();
    return;
  }
  auto& list = kept->list;
  const ListedMessage& one = written->messages.front();
  const SendKey key = written->key(one);
  auto by_key = [&](const ListedMessage& m) { return list.key(m); };
  auto at = std::ranges::lower_bound(list.messages, key, {}, by_key);
  if (at == list.messages.end() || list.key(*at) != key) {
    // New, or sent at another time than the list has it: the old place goes.
    auto same_id = std::ranges::find(list.messages, key.id,
                                     [&](const ListedMessage& m) { return list.key(m).id; });
    if (same_id != list.messages.end()) list.messages.erase(same_id);
    ListedMessage added{one.millis, list.ids.size(), one.id_size, 0, 0};
    list.ids.append(key.id);
    at = list.messages.insert(std::ranges::lower_bound(list.messages, key, {}, by_key), added);
  }
  // The new text goes after the kept one; pieces are found by place, not order.
  at->begin = list.text.size();
  base::reserve_large(list.text, list.text.size() + (one.end - one.begin));
  list.text.append(written->text, one.begin, one.end - one.begin);
  at->end = list.text.size();
  if (list.text.size() > kept->most_bytes) {
    retire_kept();
    return;
  }
  count_write();
}

std::optional<MessageList> read_back_for_list(Connection& db, std::string_view id) {
  if (!message_list_kept()) return std::nullopt;
  auto one = build_message_list(db, id);
  if (!one) return std::nullopt;
  return std::move(*one);
}

void forget_message_list() {
  std::lock_guard lock(kept_mutex);
  kept.reset();
  spare = MessageList();
}

Result<std::string> every_message_json(Connection& db) {
  std::optional<db::Transaction> read;
  if (db.autocommit()) {
    auto begun = db::Transaction::begin(db, "BEGIN DEFERRED");
    if (!begun) return std::unexpected(std::move(begun.error()));
    read.emplace(std::move(*begun));
  }
  // The stamp counts only under the shared lock, which the first read takes
  // and the transaction keeps until the list is read.
  {
    auto first_read = db.prepare("SELECT 1 FROM sqlite_master LIMIT 1");
    if (!first_read) return std::unexpected(std::move(first_read.error()));
    if (auto row = first_read->step(); !row) return std::unexpected(std::move(row.error()));
  }
  const auto stamp = file_stamp(db);
  MessageList room;
  {
    std::lock_guard lock(kept_mutex);
    if (stamp && kept && kept->matches(*stamp)) {
      kept->stamp = *stamp;
      kept->header_known = true;
      return join(kept->list);
    }
    retire_kept();
    room = std::move(spare);
  }
  auto list = build_message_list(db, std::nullopt, std::move(room));
  if (!list) return std::unexpected(std::move(list.error()));
  if (read) {
    if (auto ok = read->commit(); !ok) return std::unexpected(std::move(ok.error()));
  }
  std::lock_guard lock(kept_mutex);
  if (!stamp || list->text.size() > kMostKeptBytes) return take_joined(std::move(*list));
  const std::size_t most = std::min(kMostKeptBytes, 2 * list->text.size() + (std::size_t{1} << 20));
  kept = KeptList{*stamp, true, std::move(*list), most};
  return join(kept->list);
}

}  // namespace corvalen::messaging
