#pragma once

// Brings an SQLite database file up to a numbered schema version. Applied versions
// are recorded in `schema_migrations`; before anything changes the database is
// copied to a backup beside it, and a failed run puts that copy back.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "corvalen/db/sqlite.hpp"

namespace corvalen::db {

struct Migration {
  std::string name;
  std::function<Result<void>(Connection&)> apply;
  std::uint32_t version = 0;
};

// Failures are corvalen::Error with the text callers show: code Database with
// "sqlite: " and SQLite's message, code Io with "io: " and the system's message,
// code Invalid with "bad migration sequence: " and what was wrong.

// The backup file of a database: ".bak" added to its extension (messaging.db gives
// messaging.db.bak); a path without an extension gets the extension "bak".
std::filesystem::path backup_path_for(const std::filesystem::path& database);

// Migrates the database file at `path` with the first `count` migrations of the
// list, whose entry at position i (from 1) must carry version i. Returns the
// version the database is at afterwards. A database recorded at a version above
// `count` comes from a newer program and is left alone; otherwise every version
// from 1 to `count` that is not recorded is applied, in order, after the backup.
Result<std::uint32_t> run_migrations(const std::filesystem::path& path,
                                     std::span<const Migration> migrations, std::size_t count);

// Applies, in list order, each of the first `count` migrations whose version is not
// recorded yet, each in its own transaction, and returns the version afterwards.
Result<std::uint32_t> apply_pending_migrations(Connection& db,
                                               std::span<const Migration> migrations,
                                               std::size_t count);

// Writes a compacted copy of the whole database to `backup` (replacing an older
// copy) with VACUUM INTO.
Result<void> backup_before_migration(Connection& db, const std::filesystem::path& backup);

}  // namespace corvalen::db
