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
// 23 MB at 100 000 messages) plus 48 bytes a message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/send_order.hpp"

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

// Every message as the compact JSON array all_messages_json writes: the kept
// list when it is still the file's, else read afresh and kept.
Result<std::string> every_message_json(Connection& db);

// Forgets the kept list: a database just made or migrated may stand where
// another was.
void forget_message_list();

}  // namespace corvalen::messaging
