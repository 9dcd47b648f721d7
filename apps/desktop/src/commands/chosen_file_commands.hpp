#pragma once
// Reading back, as text, a file the user picked in the open chooser: a
// template or another document the pages take in without keeping a copy.
#include <cstddef>
#include <string>

#include <corvalen/base/error.hpp>

#include "shell/host.hpp"

namespace corvalen::desktop::commands {

// Larger files are refused before they are read.
inline constexpr std::size_t kChosenFileMaxBytes = 2 * 1024 * 1024;

// The whole text of `path`, which must be a regular file the chooser answered
// during this run, at most kChosenFileMaxBytes long and UTF-8 (a leading byte
// order mark is dropped). Nothing is copied or kept.
Result<std::string> read_chosen_file(HostState& state, std::string path);

}  // namespace corvalen::desktop::commands
