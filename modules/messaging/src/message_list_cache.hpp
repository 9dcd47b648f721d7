#pragma once

// The answer of a delete, every message left, costs a read of every row. The
// list read last is kept, with where each message lies in it, for as long as
// the database file has not changed since; a delete then answers with the kept
// pieces minus the one it removed.
//
// Whether the file changed is told by its change counter, which SQLite raises
// by one with every transaction that writes to a database in rollback-journal
// mode, whichever process writes. Any write the cache was not told about, by
// this program or another, therefore leaves it unused, and the list is read
// again. A database in WAL mode keeps no such counter and is never kept.
//
// Memory: one database's list at a time, at most kMostKeptBytes of text (about
// 23 MB at 100 000 messages) plus 48 bytes a message; messages written since
// the list was read add their new text, up to twice the list's size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/send_order.hpp"
#include "message_list.hpp"

namespace corvalen::messaging {

inline constexpr std::size_t kMostKeptBytes = std::size_t{256} << 20;

// Which file, how many writing transactions it has seen, and the rest of its
// header (size in pages, free pages, schema cookie...), so that a file put in
// its place that happens to count as many writes is still told apart.
struct FileStamp {
  std::string file;
  std::uint64_t device = 0, inode = 0;
  std::uint32_t changes = 0;
  std::array<unsigned char, 32> header{};
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the connection's main database; nothing for a file in WAL mode,
// one not yet written, or one that cannot be read. Only meaningful while the
// connection holds a lock on the file, so that no other writer can commit.
std::optional<FileStamp> file_stamp(Connection& db);

// Tells the cache that the transaction which began at `before` deleted the
// message of `key` with its reactions and attachments, and nothing else, and
// has committed.
void note_message_deleted(const std::optional<FileStamp>& before, const SendKey& key);

// Whether a list is kept: writers read back what they changed only then.
bool message_list_kept();

// The transaction which began at `before` wrote nothing the list shows
// (channels, read marks) and has committed.
void note_list_unchanged(const std::optional<FileStamp>& before);

// The transaction which began at `before` wrote one message (its row,
// reactions or attachments) and nothing else the list shows, and has
// committed; `written` is that message as build_message_list read it back
// inside the transaction. Nothing forgets the list.
void note_message_written(const std::optional<FileStamp>& before,
                          const std::optional<MessageList>& written);

// The message as note_message_written wants it, read inside the writing
// transaction; nothing when no list is kept or the read fails.
std::optional<MessageList> read_back_for_list(Connection& db, std::string_view id);

// Runs `write`, which changes nothing the list shows, as one immediate
// transaction, and tells the kept list so.
template <class Write>
Result<void> write_beside_list(Connection& db, Write write) {
  auto tx = db::Transaction::begin(db, "BEGIN IMMEDIATE");
  if (!tx) return std::unexpected(std::move(tx.error()));
  const auto before = file_stamp(db);
  if (auto ok = write(); !ok) return ok;
  if (auto ok = tx->commit(); !ok) return ok;
  note_list_unchanged(before);
  return {};
}

// Every message as the compact JSON array all_messages_json writes: the kept
// list when it is still the file's, else read afresh and kept.
Result<std::string> every_message_json(Connection& db);

// Forgets the kept list: a database just made or migrated may stand where
// another was.
void forget_message_list();

}  // namespace corvalen::messaging
