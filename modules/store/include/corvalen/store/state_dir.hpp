#pragma once

// Every local file lives under one folder, the state directory:
// CORVALEN_DESKTOP_STATE_DIR when it is set, valid UTF-8 and not blank after
// trimming Unicode white space (used exactly as given, relative or not);
// otherwise the per-user data folder, $XDG_DATA_HOME/app.corvalen.desktop or
// $HOME/.local/share/app.corvalen.desktop. Nothing is created or cached: every
// call reads the environment again.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvalen/base/io.hpp"

namespace corvalen::store {

inline constexpr std::string_view kAppIdentifier = "app.corvalen.desktop";
inline constexpr const char* kStateDirVariable = "CORVALEN_DESKTOP_STATE_DIR";

// The state directory, or "resolve app data dir: " and the reason when there is
// neither a usable variable nor a home folder. The program treats that as fatal
// at start-up.
Result<std::filesystem::path> resolve_state_dir();

// The workspace folder: <state dir>/workspaces/<id from workspace.json>, the
// workspace file being created with the default workspace when it is missing.
// The folder itself is not created. The error is the sentence a page is shown.
Result<std::filesystem::path> workspace_dir(const std::filesystem::path& state_dir);
Result<std::filesystem::path> workspace_dir();

// Removes, anywhere under the state directory, the temporary files that atomic
// writes of a process that is gone left behind (".{name}.tmp-PID-N", see
// atomic_write.hpp). Those of a process that still runs, this one included, are
// kept: it may be writing them. Called once as the program starts; a folder that
// cannot be read is skipped.
void remove_stale_temporaries(const std::filesystem::path& state_dir);

// Makes the state directory and every missing folder above it with mode 0700
// (whatever the umask), then gives every folder and file of this user under it
// (the directory itself included) modes 0700 and 0600, so that files that
// older builds left open to other users are closed at the next start. Links
// are neither followed nor changed. The error names the folder that could not
// be made; a file that cannot be changed is skipped.
Result<void> make_private_state_dir(const std::filesystem::path& state_dir);

// The sentence for an error of load_or_create_workspace: a damaged file (code
// Corrupt) is "could not be loaded", every other error "could not be read".
std::string workspace_error_message(const Error& error);

}  // namespace corvalen::store
