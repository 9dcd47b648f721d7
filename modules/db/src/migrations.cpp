#include "corvalen/db/migrations.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/io.hpp"
#include "corvalen/base/private_paths.hpp"

namespace corvalen::db {

namespace {

constexpr std::string_view kCreateBookkeeping =
    "CREATE TABLE IF NOT EXISTS schema_migrations(version INTEGER PRIMARY KEY,name TEXT NOT "
    "NULL,applied_at TEXT NOT NULL DEFAULT (datetime('now')));";

// The runner's connection waits this long for a lock held by another connection.
constexpr int kBusyTimeoutMs = 5000;

template <class T>
std::unexpected<Error> db_failure(Result<T>& r) {
  return fail(ErrorCode::Database, "sqlite: " + r.error().message);
}

std::unexpected<Error> file_failure(const std::error_code& ec) {
  return fail(ErrorCode::Io, "io: " + base::io_error(ec).message);
}

Result<void> check_sequence(std::span<const Migration> migrations, std::size_t count) {
  for (std::size_t i = 1; i <= count; ++i) {
    std::string found = "none";
    if (i <= migrations.size()) {
      const Migration& m = migrations[i - 1];
      if (m.version == i) continue;
      found = std::to_string(m.version) + " (" + m.name + ")";
    }
    return fail(ErrorCode::Invalid, "bad migration sequence: expected version " +
                                        std::to_string(i) + ", found " + found);
  }
  return {};
}

std::uint32_t clamp_version(std::int64_t v) {
  if (v <= 0) return 0;
  return static_cast<std::uint32_t>(
      std::min<std::int64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

Result<std::set<std::int64_t>> recorded_versions(Connection& db) {
  auto created = db.execute(kCreateBookkeeping);
  if (!created) return db_failure(created);
  auto select = db.prepare("SELECT version FROM schema_migrations");
  if (!select) return db_failure(select);
  std::set<std::int64_t> versions;
  for (;;) {
    auto row = select->step();
    if (!row) return db_failure(row);
    if (!*row) break;
    auto v = select->column_int64(0);
    if (!v) return db_failure(v);
    versions.insert(*v);
  }
  return versions;
}

Result<std::uint32_t> current_version(Connection& db) {
  auto select = db.prepare("SELECT MAX(version) FROM schema_migrations");
  if (!select) return db_failure(select);
  auto row = select->step();
  if (!row) return db_failure(row);
  if (!*row || select->column_class(0) == StorageClass::Null) return 0u;
  auto v = select->column_int64(0);
  if (!v) return db_failure(v);
  return clamp_version(*v);
}

Result<void> apply_one(Connection& db, const Migration& m) {
  auto tx = Transaction::begin(db, "BEGIN DEFERRED");
  if (!tx) return db_failure(tx);
  auto applied = m.apply(db);
  if (!applied) return db_failure(applied);
  auto record = db.prepare("INSERT INTO schema_migrations(version, name) VALUES (?1, ?2)");
  if (!record) return db_failure(record);
  Result<void> done = record->bind(1, static_cast<std::int64_t>(m.version));
  if (done) done = record->bind(2, m.name);
  if (done) done = record->run();
  if (done) done = tx->commit();
  if (!done) return db_failure(done);
  return {};
}

}  // namespace

std::filesystem::path backup_path_for(const std::filesystem::path& database) {
  std::filesystem::path backup = database;
  backup += ".bak";
  return backup;
}

Result<void> backup_before_migration(Connection& db, const std::filesystem::path& backup) {
  std::error_code ec;
  if (backup.has_parent_path()) {
    base::create_private_folders(backup.parent_path(), ec);
    if (ec) return file_failure(ec);
  }
  std::filesystem::remove(backup, ec);  // a missing old copy is fine
  // VACUUM INTO fills an empty file as it is, so the copy gets this file's
  // mode: the user's alone, like the database.
  base::create_private_file(backup);
  // The target is a bound parameter, so no character of the path can change the
  // statement; its bytes reach SQLite unchanged.
  auto vacuum = db.prepare("VACUUM INTO ?1");
  if (!vacuum) return db_failure(vacuum);
  Result<void> done = vacuum->bind(1, std::string_view(backup.native()));
  if (done) done = vacuum->run();
  if (!done) return db_failure(done);
  return {};
}

Result<std::uint32_t> apply_pending_migrations(Connection& db,
                                               std::span<const Migration> migrations,
                                               std::size_t count) {
  if (auto ok = check_sequence(migrations, count); !ok) return std::unexpected(ok.error());
  auto recorded = recorded_versions(db);
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  // Every unrecorded version is applied, also one below the highest recorded: a
  // gap would otherwise leave its schema change missing for good.
  for (std::size_t i = 0; i < count; ++i) {
    const Migration& m = migrations[i];
    if (recorded->contains(m.version)) continue;
    if (auto ok = apply_one(db, m); !ok) return std::unexpected(std::move(ok.error()));
  }
  return current_version(db);
}

Result<std::uint32_t> run_migrations(const std::filesystem::path& path,
                                     std::span<const Migration> migrations, std::size_t count) {
  if (auto ok = check_sequence(migrations, count); !ok) return std::unexpected(ok.error());
  std::error_code ec;
  if (path.has_parent_path()) {
    base::create_private_folders(path.parent_path(), ec);
    if (ec) return file_failure(ec);
  }
  // SQLite would create a missing database with the umask's mode, and gives
  // its journal the database's mode: made here first, for the user alone.
  base::create_private_file(path);

  const std::filesystem::path backup = backup_path_for(path);
  auto opened = Connection::open(path);
  if (!opened) return db_failure(opened);
  Connection& db = *opened;
  if (auto t = db.set_busy_timeout(kBusyTimeoutMs); !t) return db_failure(t);
  // A REPLACE inside a migration clears the old row's index entries through the
  // delete triggers, as on every other connection.
  if (auto p = db.execute("PRAGMA recursive_triggers=ON"); !p) return db_failure(p);

  auto recorded = recorded_versions(db);
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  const bool newer = !recorded->empty() && *recorded->rbegin() > static_cast<std::int64_t>(count);
  bool pending = false;
  for (std::size_t v = 1; v <= count; ++v)
    pending |= !recorded->contains(static_cast<std::int64_t>(v));
  if (newer || !pending) return current_version(db);

  if (auto ok = backup_before_migration(db, backup); !ok) return std::unexpected(ok.error());
  auto applied = apply_pending_migrations(db, migrations, count);
  if (applied) return applied;
  db.close();
  // Put back the state from before this run, undoing versions that committed
  // earlier in it. The copy replaces the file in one rename, so a crash during
  // it cannot leave half a database. A failed copy leaves the committed versions;
  // the next run continues from there.
  if (auto copy = base::read_whole_file(backup)) (void)base::atomic_write_file(path, *copy);
  return applied;
}

}  // namespace corvalen::db
