// The RAII layer: typed column getters and the transaction guard.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "corvalen/db/sqlite.hpp"
#include "temp_dir.hpp"

using namespace corvalen::db;

namespace {

// Each call gives a separate database that disappears with its connection. The move leaves the
// local result closed, so one object owns the handle.
Connection open_memory() {
  auto db = Connection::open(":memory:");
  EXPECT_TRUE(db) << db.error().message;
  return std::move(*db);
}

// A connection without a mutex reads columns through their values, one with a
// mutex through the column calls; both must answer alike.
TEST(Sqlite, ColumnGettersCheckTheStoredClass) {
  // The second value clears the no-mutex bit before asking for a full mutex, since the two modes
  // contradict each other. It makes column_value return null and sends the getters through the
  // column calls.
  for (int flags : {kOpenFlags, (kOpenFlags & ~SQLITE_OPEN_NOMUTEX) | SQLITE_OPEN_FULLMUTEX}) {
    SCOPED_TRACE(flags);
    auto opened = Connection::open(":memory:", flags);
    ASSERT_TRUE(opened) << opened.error().message;
    Connection db = std::move(*opened);
    // The columns have no declared type, so SQLite stores each value in the class it was written
    // with. The second row changes the class in every column: TEXT to BLOB, INTEGER to REAL, NULL
    // to TEXT.
    ASSERT_TRUE(
        db.execute("CREATE TABLE t(a, b, c); INSERT INTO t VALUES('x', 7, NULL);"
                   "INSERT INTO t VALUES(X'00', 1.5, 'y');"));
    auto s = db.prepare("SELECT a, b, c FROM t ORDER BY rowid");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->step(), true);
    EXPECT_EQ(s->column_text(0), "x");
    EXPECT_EQ(s->column_text_view(0), "x");
    EXPECT_EQ(s->column_int64(1), 7);
    EXPECT_EQ(s->column_class(2), StorageClass::Null);
    // A NULL is a successful result holding nothing, while column_text on the same column is an
    // error.
    EXPECT_EQ(s->column_optional_text(2).value(), std::nullopt);
    EXPECT_EQ(s->column_text(2).error().message,
              "invalid column type NULL at index 2 (c), expected TEXT");
    EXPECT_EQ(s->column_text(1).error().message,
              "invalid column type INTEGER at index 1 (b), expected TEXT");
    ASSERT_EQ(s->step(), true);
    EXPECT_EQ(s->column_text_view(0).error().message,
              "invalid column type BLOB at index 0 (a), expected TEXT");
    // 1.5 is refused rather than cut down to 1.
    EXPECT_EQ(s->column_int64(1).error().message,
              "invalid column type REAL at index 1 (b), expected INTEGER");
    EXPECT_EQ(s->column_optional_text(2).value(), "y");
    EXPECT_EQ(s->step(), false);
  }
}

TEST(Sqlite, BindsNumberedParametersAndKeepsTextBytes) {
  Connection db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t(a, b, c)"));
  auto ins = db.prepare("INSERT INTO t VALUES(?1, ?2, ?3)");
  ASSERT_TRUE(ins);
  // The length is given because the literal would otherwise end at its NUL. The five bytes are a,
  // NUL, b, a quote and c.
  const std::string with_nul("a\0b'c", 5);
  ASSERT_TRUE(ins->bind(1, std::string_view(with_nul)));
  ASSERT_TRUE(ins->bind(2, std::int64_t{-9}));
  ASSERT_TRUE(ins->bind_optional(3, std::nullopt));
  ASSERT_TRUE(ins->run());
  // typeof returns the text "null" for a NULL, which tells it apart from an empty string.
  auto sel = db.prepare("SELECT a, b, typeof(c) FROM t");
  ASSERT_TRUE(sel && sel->step().value());
  EXPECT_EQ(sel->column_text(0), with_nul);
  EXPECT_EQ(sel->column_int64(1), -9);
  EXPECT_EQ(sel->column_text(2), "null");
}

TEST(Sqlite, ErrorsCarrySqliteText) {
  Connection db = open_memory();
  // This message comes from the connection through prepare; the one below comes from the separate
  // buffer that sqlite3_exec fills. Both must arrive without a prefix.
  auto bad = db.prepare("SELEC 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "near \"SELEC\": syntax error");
  auto exec = db.execute("SELECT * FROM missing");
  ASSERT_FALSE(exec);
  EXPECT_EQ(exec.error().message, "no such table: missing");
}

TEST(Sqlite, TransactionRollsBackUnlessCommitted) {
  Connection db = open_memory();
  ASSERT_TRUE(db.execute("CREATE TABLE t(a)"));
  {
    // The guard leaves its block without a commit, so its destructor rolls back the insert of 1
    // and autocommit is on again.
    auto tx = Transaction::begin(db, "BEGIN IMMEDIATE");
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES(1)"));
    EXPECT_FALSE(db.autocommit());
  }
  EXPECT_TRUE(db.autocommit());
  {
    auto tx = Transaction::begin(db, "BEGIN DEFERRED");
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db.execute("INSERT INTO t VALUES(2)"));
    // The commit disarms the guard, and its destructor then leaves the stored row alone.
    ASSERT_TRUE(tx->commit());
  }
  auto s = db.prepare("SELECT group_concat(a) FROM t");
  ASSERT_TRUE(s && s->step().value());
  // Had the first block's row survived, this would list 1 as well.
  EXPECT_EQ(s->column_text(0), "2");
}

TEST(Sqlite, OpenFailureIsAnError) {
  corvalen::testing::TempDir dir;
  // A folder where the database file should be.
  std::filesystem::create_directory(dir.path() / "db");
  // SQLite cannot open a folder as a database, even with the create flag set.
  auto db = Connection::open(dir.path() / "db");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().message, "unable to open database file");
}

}  // namespace
