#pragma once

// File errors as values. An operating-system error is shown the way users of
// the program see it everywhere: the system's message, then " (os error N)",
// e.g. "No such file or directory (os error 2)".

#include <filesystem>
#include <string>
#include <system_error>

#include "corvalen/base/error.hpp"

namespace corvalen::base {

// The system's message for errno `code` and " (os error N)".
std::string os_error_text(int code);

// An error from errno `code`: NotFound for ENOENT, Conflict for EEXIST, Io for
// every other code.
Error os_error(int code);

// An error from a std::filesystem or other system error code.
Error io_error(const std::error_code& code);

// The whole file, or the error of opening or reading it (a folder in its place
// gives "Is a directory (os error 21)").
Result<std::string> read_whole_file(const std::filesystem::path& file);

}  // namespace corvalen::base
