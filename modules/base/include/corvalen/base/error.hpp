#pragma once

// The program's one error type. A failure carries a code that callers branch on
// (retry a timeout, ask for sign-in again on an authentication failure, show an
// offline state) and the message that a reply or a file shows, unchanged.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace corvalen {

enum class ErrorCode : std::uint8_t {
  Invalid,       // the input broke a rule (arguments, a record, a name)
  NotFound,      // the thing asked for does not exist
  Conflict,      // the thing changed underneath (revision, duplicate)
  Corrupt,       // stored data cannot be read as what it should hold
  Io,            // the operating system refused a file or device operation
  Database,      // SQLite reported a failure
  Unavailable,   // the peer or service cannot be reached now; a retry may work
  Timeout,       // the operation ran out of time; a retry may work
  Unauthorized,  // credentials or identity were refused
  Protocol,      // the peer spoke something we do not accept
  Cancelled,     // stopped on request
  Internal,      // a fault of the program itself
};

struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string message;

  Error() = default;
  Error(ErrorCode c, std::string m) : code(c), message(std::move(m)) {}

  // A retry of the same operation may succeed.
  bool retryable() const { return code == ErrorCode::Unavailable || code == ErrorCode::Timeout; }

  friend bool operator==(const Error&, const Error&) = default;
};

// Written to a stream as its message: what a user would read. Declared after
// the struct: clang, which builds the fuzz targets, rejects a constraint that
// reads a member of the class while the class is still incomplete.
template <class Stream>
requires requires(Stream& out, const std::string& text) {
  out << text;
}
Stream& operator<<(Stream& out, const Error& error) {
  out << error.message;
  return out;
}

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(ErrorCode code, std::string message) {
  return std::unexpected<Error>(Error{code, std::move(message)});
}

}  // namespace corvalen
