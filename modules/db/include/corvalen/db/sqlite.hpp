#pragma once

// A thin RAII layer over the SQLite C API: a connection that closes itself, prepared
// statements with numbered parameters, column getters that check the stored type,
// and a transaction guard that rolls back what was not committed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvalen/base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace corvalen::db {

// Failures are corvalen::Error: code Database with SQLite's message, or code
// Corrupt when a column holds a value of another storage class; the message is
// what callers show, unchanged.

// read-write, create, URI file names, no internal mutex (each connection stays on
// the thread that opened it).
inline constexpr int kOpenFlags = 0x00000002 | 0x00000004 | 0x00000040 | 0x00008000;
// The same without create: a missing file fails the open instead.
inline constexpr int kOpenExistingFlags = kOpenFlags & ~0x00000004;

class Statement;

class Connection {
 public:
  // Opens (creating when missing) the database file. The path goes to SQLite as its
  // raw bytes.
  static Result<Connection> open(const std::filesystem::path& path, int flags = kOpenFlags);

  Connection() = default;
  Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { close(); }

  void close();
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

  Result<void> set_busy_timeout(int milliseconds);
  // Runs a batch of statements separated by semicolons; rows are discarded.
  Result<void> execute(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);
  // True when no transaction is open.
  bool autocommit() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  // The connection's current error.
  Error last_error() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

// The storage class of a column value, as SQLite keeps it.
enum class StorageClass : std::uint8_t { Integer, Real, Text, Blob, Null };
std::string_view storage_class_name(StorageClass c);

class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept
      : stmt_(std::exchange(other.stmt_, nullptr)),
        db_(other.db_),
        values_unlocked_(other.values_unlocked_) {}
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as ?1, ?2, ... in the statement text. Texts are
  // bound as TEXT with their bytes unchanged.
  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, std::int64_t number);
  Result<void> bind_optional(int index, const std::optional<std::string>& text);  // absent: NULL
  Result<void> bind_null(int index);

  // Runs to the next row: true when a row is ready, false when the statement is done.
  Result<bool> step();
  // Steps until done, for statements that return no rows.
  Result<void> run();
  // Makes the statement ready to run again; bindings stay.
  void reset();

  int column_count() const;
  std::string_view column_name(int index) const;
  StorageClass column_class(int index) const;
  // The column's value, which must be stored with the getter's class; anything else
  // is a column-type error naming the index, the column and the stored class.
  Result<std::string> column_text(int index) const;
  Result<std::optional<std::string>> column_optional_text(int index) const;  // NULL: absent
  // column_text without the copy: the bytes stay valid only until the next step,
  // reset or getter call on this column.
  Result<std::string_view> column_text_view(int index) const;
  Result<std::int64_t> column_int64(int index) const;
  // Builds the column-type error for `index`: the value is stored as something other
  // than `expected`.
  Error column_type_error(int index, std::string_view expected) const;

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db);
  Result<void> check_bind(int rc);
  sqlite3_value* column_value(int index) const;
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
  // The connection has no mutex, so a column's value may be read through the
  // value interface (see column_value).
  bool values_unlocked_ = false;
};

// Opens a transaction with `begin` ("BEGIN DEFERRED", "BEGIN IMMEDIATE") and rolls it
// back when it goes out of scope uncommitted. A failed rollback is ignored: the
// caller reports the failure that led there.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& db, std::string_view begin_sql);
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction() { rollback(); }

  Result<void> commit();
  // Rolls back when a transaction is still open on the connection.
  void rollback();

 private:
  explicit Transaction(Connection* db) : db_(db) {}
  Connection* db_;
};

}  // namespace corvalen::db
