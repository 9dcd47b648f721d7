#pragma once

// Everything under the state directory holds the user's messages, pictures and
// settings: each folder the program makes is open to this user alone (0700),
// each file too (0600).

#include <filesystem>
#include <system_error>

namespace corvalen::base {

// Like std::filesystem::create_directories: makes the folder and every missing
// folder above it, each new one with mode 0700; folders that exist are left as
// they are. `ec` is cleared on success, or holds the system's error (a file in
// the way gives "not a directory").
void create_private_folders(const std::filesystem::path& folder, std::error_code& ec);

// Creates an empty file with mode 0600 when nothing is at `file`, for a writer
// that would otherwise create it with the umask's mode (SQLite). Anything that
// is there already is left alone, and a failure is left to that writer to meet
// and report.
void create_private_file(const std::filesystem::path& file);

}  // namespace corvalen::base
