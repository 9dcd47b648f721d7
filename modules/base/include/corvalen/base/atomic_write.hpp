#pragma once

// State files are never written in place: the content goes to a temporary file
// beside the target (".<name>.tmp-<pid>-<counter>"), is flushed to disk and
// then renamed over the target, so a reader — or the next start after a crash —
// sees the whole old file or the whole new one.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "corvalen/base/error.hpp"

namespace corvalen::base {

// Creates missing parent folders, writes `bytes` exactly (no BOM, no final line
// break added) and replaces the target in one rename. On failure the target is
// unchanged and no temporary file is left behind; the error is the first
// operating-system error met. Safe from any thread; callers that must not lose
// updates serialise their read-modify-write cycles themselves.
Result<void> atomic_write_file(const std::filesystem::path& target, std::string_view bytes);

// The longest file name the system takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The next temporary path for `target`: its folder joined with ".", the file
// name ("file" when there is none; invalid UTF-8 replaced; cut at a character
// so that the whole stays within kMaxFileNameBytes), ".tmp-", the process id,
// "-" and a process-wide counter that starts at 0.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

}  // namespace corvalen::base
