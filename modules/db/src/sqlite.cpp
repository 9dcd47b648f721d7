/*
 * Wraps SQLite's C calls so that result codes become Result values and handles are released by
 * destructors. A Connection prepares Statements, which keep a copy of its raw handle for error
 * texts and finalise themselves. A Transaction keeps a pointer to the Connection object itself, so
 * that object must stay in place and outlive the guard. Column reads take one of two routes,
 * chosen when the statement is made by whether the connection has a mutex; the getters check the
 * stored class before they read.
 */
#include "corvalen/db/sqlite.hpp"

#include <sqlite3.h>

#include <string>

namespace corvalen::db {

namespace {

// Call this before any further SQLite call on the connection, because sqlite3_errmsg describes the
// latest one. The code rc counts only when there is no connection or no message.
Error error_of(sqlite3* db, int rc) {
  // The connection's message describes the last failure best; without a
  // connection (out of memory on open) the result code's text is all there is.
  const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return Error{ErrorCode::Database, text ? text : sqlite3_errstr(rc)};
}

}  // namespace

// The header writes the flags as plain numbers and does not include sqlite3.h. These checks tie
// them to the library's names, so a wrong digit stops the build.
static_assert(kOpenFlags ==
              (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));
static_assert(kOpenExistingFlags ==
              (SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX));

// ---- connection -------------------------------------------------------------

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error error = error_of(db, rc);
    // A failed open can still hand back a handle that must be released. The message belongs to
    // that handle, so the error is built first; closing null does nothing.
    sqlite3_close(db);
    return std::unexpected(std::move(error));
  }
  // Failures now arrive with detail above the low eight bits: a busy snapshot is 517, and 517 &
  // 0xff gives 5, SQLITE_BUSY. Code that compares with a primary error code must mask first.
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

// Closes the connection held so far before taking the other's handle, and leaves the other closed.
// Without the self check, a self-move would close the connection it is meant to keep.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// The handle is set to null in the same step, so the destructor finds nothing left to do after an
// explicit close.
void Connection::close() {
  // Statements are finalised by their own destructors first; close_v2 defers the
  // close until the last one is gone should one still be alive.
  if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

Result<void> Connection::set_busy_timeout(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

// Stops at the first statement that fails. Those before it keep their effect unless a transaction
// surrounds the batch, which is why a migration runs inside one.
Result<void> Connection::execute(std::string_view sql) {
  // sqlite3_exec wants a terminated string.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // SQLite allocates this message, so it is copied into the error before it is freed. When it is
    // null, the text of the result code is used.
    Error error{ErrorCode::Database, message ? message : sqlite3_errstr(rc)};
    sqlite3_free(message);
    return std::unexpected(std::move(error));
  }
  return {};
}

// Compiles the first statement in sql; the null last argument means that text after it is not
// reported. The length is passed along, so sql needs no terminator.
Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // A failed prepare leaves stmt null and finalising null does nothing, so the connection's
    // message is still the one from the prepare.
    sqlite3_finalize(stmt);
    return std::unexpected(error_of(db_, rc));
  }
  // The statement holds the raw handle, not the Connection object, so moving the Connection leaves
  // its statements usable.
  return Statement(stmt, db_);
}

bool Connection::autocommit() const {
  return sqlite3_get_autocommit(db_) != 0;
}

std::int64_t Connection::changes() const {
  return sqlite3_changes64(db_);
}

Error Connection::last_error() const {
  return error_of(db_, sqlite3_errcode(db_));
}

// ---- statement ----------------------------------------------------------------

Statement::Statement(sqlite3_stmt* stmt, sqlite3* db)
    : stmt_(stmt), db_(db), values_unlocked_(sqlite3_db_mutex(db) == nullptr) {}

// Finalises its own statement before taking the other's. The source keeps its db_ but has a null
// stmt_, which its destructor passes to sqlite3_finalize without effect.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = other.db_;
    values_unlocked_ = other.values_unlocked_;
  }
  return *this;
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

// Turns the code of each bind call into a Result. An index the statement does not have fails here,
// and so does binding after a step without a reset in between.
Result<void> Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return std::unexpected(error_of(db_, rc));
  return {};
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text may be a temporary.
// The length ends the text, not a NUL: the five bytes of "a\0b'c" are stored whole.
Result<void> Statement::bind(int index, std::string_view text) {
  return check_bind(
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind(int index, std::int64_t number) {
  return check_bind(sqlite3_bind_int64(stmt_, index, number));
}

// An empty string is still a value and is bound as TEXT of length zero; just an absent one becomes
// NULL. column_optional_text reads both back the same way.
Result<void> Statement::bind_optional(int index, const std::optional<std::string>& text) {
  return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<void> Statement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(stmt_, index));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // No reset happens on this path. A caller that wants to bind new values and run again calls
  // reset() first.
  if (rc == SQLITE_DONE) return false;
  // Built before the reset, which is a SQLite call on the same connection and could change its
  // message.
  Error error = error_of(db_, rc);
  // A failed statement must be reset before it can run again.
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(error));
}

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) return {};
  }
}

// The code returned by sqlite3_reset repeats the failure of the last step, which step() has
// already reported, so it is dropped.
void Statement::reset() {
  sqlite3_reset(stmt_);
}

int Statement::column_count() const {
  return sqlite3_column_count(stmt_);
}

// A null name becomes an empty view, since a string_view cannot be built from a null pointer. The
// bytes belong to the statement and must not be used after it is gone.
std::string_view Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

// Every sqlite3_column_* call enters and leaves the connection (its mutex and
// error state); reading a text that way takes three, which at 100 000 rows of
// seven columns cost about as much as stepping through them. The value a column
// holds is read with one such call. Its reads are only allowed on a connection
// without a mutex, where protected and unprotected values are the same; on
// one with a mutex nothing is returned and the column calls are used.
sqlite3_value* Statement::column_value(int index) const {
  return values_unlocked_ ? sqlite3_column_value(stmt_, index) : nullptr;
}

StorageClass Statement::column_class(int index) const {
  sqlite3_value* value = column_value(index);
  switch (value ? sqlite3_value_type(value) : sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return StorageClass::Integer;
    case SQLITE_FLOAT:
      return StorageClass::Real;
    case SQLITE_TEXT:
      return StorageClass::Text;
    case SQLITE_BLOB:
      return StorageClass::Blob;
    default:
      return StorageClass::Null;
  }
}

std::string_view storage_class_name(StorageClass c) {
  switch (c) {
    case StorageClass::Integer:
      return "INTEGER";
    case StorageClass::Real:
      return "REAL";
    case StorageClass::Text:
      return "TEXT";
    case StorageClass::Blob:
      return "BLOB";
    case StorageClass::Null:
      break;
  }
  return "NULL";
}

// For the integer 7 in column b at index 1, read as text, this gives "invalid column type INTEGER
// at index 1 (b), expected TEXT". The class is read from the current row, so call it before the
// next step.
Error Statement::column_type_error(int index, std::string_view expected) const {
  std::string text = "invalid column type ";
  text += storage_class_name(column_class(index));
  text += " at index ";
  text += std::to_string(index);
  text += " (";
  text += column_name(index);
  text += "), expected ";
  text += expected;
  return Error{ErrorCode::Corrupt, std::move(text)};
}

Result<std::string> Statement::column_text(int index) const {
  auto text = column_text_view(index);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::string(*text);
}

Result<std::string_view> Statement::column_text_view(int index) const {
  sqlite3_value* value = column_value(index);
  if ((value ? sqlite3_value_type(value) : sqlite3_column_type(stmt_, index)) != SQLITE_TEXT)
    return std::unexpected(column_type_error(index, "TEXT"));
  // The text is fetched before its size. Fetching may convert the encoding, and the size has to
  // count the converted bytes.
  auto data = reinterpret_cast<const char*>(value ? sqlite3_value_text(value)
                                                  : sqlite3_column_text(stmt_, index));
  int size = value ? sqlite3_value_bytes(value) : sqlite3_column_bytes(stmt_, index);
  return data ? std::string_view(data, static_cast<std::size_t>(size)) : std::string_view();
}

// NULL is the one class that means absent. A number or a blob still fails, through the check
// behind column_text.
Result<std::optional<std::string>> Statement::column_optional_text(int index) const {
  if (column_class(index) == StorageClass::Null) return std::optional<std::string>();
  auto text = column_text(index);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

Result<std::int64_t> Statement::column_int64(int index) const {
  // Checked first because SQLite converts on request: without this a REAL 1.5 would come back as
  // 1.
  if (column_class(index) != StorageClass::Integer)
    return std::unexpected(column_type_error(index, "INTEGER"));
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
}

// ---- transaction ----------------------------------------------------------------

Result<Transaction> Transaction::begin(Connection& db, std::string_view begin_sql) {
  // The guard is made after BEGIN has succeeded. If BEGIN fails because a transaction is already
  // open, no guard exists that could roll back that outer one.
  auto started = db.execute(begin_sql);
  if (!started) return std::unexpected(std::move(started.error()));
  return Transaction(&db);
}

// A failed COMMIT keeps db_ set, so the destructor still rolls back. The guard must be active
// here: after a success, a rollback or a move db_ is null.
Result<void> Transaction::commit() {
  auto done = db_->execute("COMMIT");
  if (done) db_ = nullptr;
  return done;
}

// SQLite ends a transaction by itself on some errors, and a ROLLBACK would then fail; the
// autocommit check skips it. Clearing db_ makes a second call do nothing.
void Transaction::rollback() {
  if (db_ && db_->is_open() && !db_->autocommit()) (void)db_->execute("ROLLBACK");
  db_ = nullptr;
}

}  // namespace corvalen::db
