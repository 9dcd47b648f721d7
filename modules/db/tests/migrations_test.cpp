// The migration runner: versions applied once and in order, the backup before a
// change, the restore after a failure, and the list check.
#include <gtest/gtest.h>

#include <vector>

#include "corvalen/db/migrations.hpp"
#include "temp_dir.hpp"

using namespace corvalen::db;
using corvalen::testing::slurp;
using corvalen::testing::TempDir;

namespace {

// The lambda keeps its own copy of the SQL, because the parameter is gone by the time the runner
// calls it.
Migration step(std::uint32_t version, std::string name, std::string sql) {
  return {std::move(name), [sql](Connection& db) { return db.execute(sql); }, version};
}

// Version 3 alters the table that version 1 creates, so the order matters. Whether "SELECT y FROM
// a" works tells the tests if version 3 has run.
std::vector<Migration> four_steps() {
  return {step(1, "one", "CREATE TABLE a(x); INSERT INTO a VALUES(1);"),
          step(2, "two", "CREATE TABLE b(x);"), step(3, "three", "ALTER TABLE a ADD COLUMN y;"),
          step(4, "four", "CREATE TABLE d(x);")};
}

// "version:name" of every recorded row, in version order.
std::vector<std::string> recorded(const std::filesystem::path& db_path) {
  // Uses a connection of its own, so it sees what was committed to the file.
  auto db = Connection::open(db_path);
  auto s = db->prepare("SELECT version, name FROM schema_migrations ORDER BY version");
  std::vector<std::string> out;
  if (!s) return out;
  while (s->step().value_or(false))
    out.push_back(std::to_string(*s->column_int64(0)) + ":" + *s->column_text(1));
  return out;
}

// Opening creates a missing file, so a test that cares whether the file exists must check that
// before calling this.
bool has_table(const std::filesystem::path& db_path, const std::string& table) {
  auto db = Connection::open(db_path);
  auto s = db->prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
  (void)s->bind(1, table);
  return s->step().value_or(false);
}

TEST(Migrations, NewDatabaseGetsEveryVersionAfterABackupOfTheEmptyDatabase) {
  TempDir dir;
  // The folder "nested" does not exist yet; the run has to create it.
  const auto db_path = dir.path() / "nested" / "store.db";
  auto steps = four_steps();
  auto v = run_migrations(db_path, steps, 4);
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(*v, 4u);
  EXPECT_EQ(recorded(db_path), (std::vector<std::string>{"1:one", "2:two", "3:three", "4:four"}));
  const auto backup = dir.path() / "nested" / "store.db.bak";
  ASSERT_TRUE(std::filesystem::exists(backup));
  // The runner creates its bookkeeping table before it takes the backup, so the copy has that
  // table but none from the migrations.
  EXPECT_TRUE(has_table(backup, "schema_migrations"));
  EXPECT_FALSE(has_table(backup, "a"));

  // Current: nothing runs and the backup stays as it was.
  const std::string before = slurp(backup);
  auto again = run_migrations(db_path, steps, 4);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 4u);
  // A second backup would contain the four migrations, so equal bytes show that none was taken.
  EXPECT_EQ(slurp(backup), before);
}

TEST(Migrations, GapBelowTheHighestVersionIsFilled) {
  TempDir dir;
  const auto db_path = dir.path() / "store.db";
  auto steps = four_steps();
  // The count of 2 limits the run to the first two of the four steps.
  ASSERT_TRUE(run_migrations(db_path, steps, 2));
  {
    // Leaves versions 1, 2 and 4 recorded. The highest equals the count of 4, so comparing
    // maximums would find nothing to do; the gap shows up by looking for each version.
    auto db = Connection::open(db_path);
    ASSERT_TRUE(
        db->execute("CREATE TABLE d(x); INSERT INTO schema_migrations(version, name) "
                    "VALUES (4, 'four');"));
  }
  // Version 4 must be skipped here: table d exists already, and creating it again would fail.
  auto v = run_migrations(db_path, steps, 4);
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_EQ(*v, 4u);
  EXPECT_EQ(recorded(db_path), (std::vector<std::string>{"1:one", "2:two", "3:three", "4:four"}));
  auto db = Connection::open(db_path);
  EXPECT_TRUE(db->execute("SELECT y FROM a"));
}

TEST(Migrations, VersionAboveTheListIsLeftAlone) {
  TempDir dir;
  const auto db_path = dir.path() / "store.db";
  {
    // Version 5 is above the count of 4, so the runner returns before the backup, even though
    // versions 1 to 4 are not recorded.
    auto db = Connection::open(db_path);
    ASSERT_TRUE(db->execute(
        "CREATE TABLE schema_migrations(version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
        "applied_at TEXT NOT NULL DEFAULT (datetime('now')));"
        "INSERT INTO schema_migrations(version, name) VALUES (5, 'later');"));
  }
  auto steps = four_steps();
  auto v = run_migrations(db_path, steps, 4);
  ASSERT_TRUE(v);
  // The result is the highest recorded version, not the count passed in.
  EXPECT_EQ(*v, 5u);
  EXPECT_FALSE(has_table(db_path, "a"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "store.db.bak"));
}

TEST(Migrations, FailedStepRestoresTheDatabaseFromBeforeTheRun) {
  TempDir dir;
  const auto db_path = dir.path() / "store.db";
  auto steps = four_steps();
  // Version 1 commits in a run of its own, so it is part of the state that the failed run must
  // bring back.
  ASSERT_TRUE(run_migrations(db_path, steps, 1));
  // The first statement succeeds and the second fails. The transaction's rollback removes d;
  // versions 2 and 3 have their own committed transactions and need the file restore.
  steps[3] = step(4, "four", "CREATE TABLE d(x); INSERT INTO nowhere VALUES(1);");
  auto v = run_migrations(db_path, steps, 4);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "sqlite: no such table: nowhere");
  // Versions 2 and 3 committed during the run and went with the restore.
  EXPECT_EQ(recorded(db_path), std::vector<std::string>{"1:one"});
  EXPECT_FALSE(has_table(db_path, "b"));
  EXPECT_FALSE(has_table(db_path, "d"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "store.db.bak"));
  // The database file was replaced as a whole, so SQLite itself is asked whether the result is
  // sound.
  auto db = Connection::open(db_path);
  auto check = db->prepare("PRAGMA integrity_check");
  ASSERT_TRUE(check && check->step().value());
  EXPECT_EQ(check->column_text(0), "ok");
  // Column y came with version 3 and must be gone again.
  EXPECT_FALSE(db->execute("SELECT y FROM a"));
}

TEST(Migrations, ListMustNumberVersionsFromOne) {
  TempDir dir;
  const auto db_path = dir.path() / "store.db";
  auto steps = four_steps();
  // The versions now read 1, 3, 3, 4, and the check stops at the second entry.
  steps[1].version = 3;
  auto v = run_migrations(db_path, steps, 4);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message, "bad migration sequence: expected version 2, found 3 (two)");
  // The list is checked before any file work, so a bad list leaves no database behind.
  EXPECT_FALSE(std::filesystem::exists(db_path));
  // All four entries match their positions; the count of 5 then asks for one past the end, which
  // is reported as "none".
  auto short_list = run_migrations(db_path, four_steps(), 5);
  ASSERT_FALSE(short_list);
  EXPECT_EQ(short_list.error().message, "bad migration sequence: expected version 5, found none");
}

TEST(Migrations, BackupPathWithAQuoteIsWrittenExactly) {
  TempDir dir;
  // Both kinds of quote would break a path pasted into the SQL text. The backup binds it as a
  // parameter instead.
  const auto folder = dir.path() / "it's \"here\"";
  auto steps = four_steps();
  auto v = run_migrations(folder / "store.db", steps, 4);
  ASSERT_TRUE(v) << v.error().message;
  EXPECT_TRUE(std::filesystem::exists(folder / "store.db.bak"));
  // Just the database and its backup may be there; a third entry would mean a file under an
  // altered name or a leftover.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(Migrations, FolderThatCannotBeCreatedIsAFileError) {
  TempDir dir;
  // An ordinary file takes the place of the parent folder, so creating the folder fails.
  std::ofstream{dir.path() / "plain"};
  auto steps = four_steps();
  auto v = run_migrations(dir.path() / "plain" / "store.db", steps, 4);
  ASSERT_FALSE(v);
  // The prefix is "io:" and not "sqlite:" because the folder is made before the database is
  // opened.
  EXPECT_EQ(v.error().message, "io: Not a directory (os error 20)");
}

}  // namespace
