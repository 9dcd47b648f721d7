#pragma once
// Where every local file of the program lives.
#include <expected>
#include <filesystem>
#include <string>

namespace corvalen::desktop {

// CORVALEN_DESKTOP_STATE_DIR when it is set, valid UTF-8 and not blank after
// trimming white space (used as it is, relative or not); otherwise the
// per-user data folder joined with the application identifier. Creates nothing.
std::expected<std::filesystem::path, std::string> resolve_state_dir();

}  // namespace corvalen::desktop
