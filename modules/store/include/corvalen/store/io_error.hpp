#pragma once

// File errors as values. An operating-system error is shown the way users of
// the program see it everywhere: the system's message, then " (os error N)",
// e.g. "No such file or directory (os error 2)".

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace corvalen::store {

enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  AlreadyExists,
  InvalidData,  // the bytes were read but do not hold what they should
  WriteZero,    // a write made no progress
  Other,
};

struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  int os_code = 0;      // errno, or 0 for an error of our own
  std::string message;  // the whole text a caller passes on

  bool is_not_found() const { return kind == IoErrorKind::NotFound; }
};

// The system's message for errno `code` and " (os error N)".
std::string os_error_text(int code);

// An error from errno `code`, its kind derived from the code.
IoError os_error(int code);

// An error from a std::filesystem or other system error code.
IoError io_error(const std::error_code& code);

// The whole file, or the error of opening or reading it (a folder in its place
// gives "Is a directory (os error 21)").
std::expected<std::string, IoError> read_whole_file(const std::filesystem::path& file);

}  // namespace corvalen::store
