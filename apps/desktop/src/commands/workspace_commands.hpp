#pragma once
// The local workspace record: its name and icon, shown in the pages' header.
#include <expected>
#include <optional>
#include <string>

#include <corvalen/protocol/workspace.hpp>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// The workspace of workspace.json, created with the defaults when missing.
Result<protocol::WorkspaceInfo> get_workspace(const StateDir& state_dir);

// Replaces the name and icon that are given (as given, untrimmed), checks the
// whole record and saves it; a refused record writes nothing.
Result<protocol::WorkspaceInfo> update_workspace(std::optional<std::string> name,
                                                 std::optional<std::string> icon,
                                                 const StateDir& state_dir);

}  // namespace corvalen::desktop::commands
