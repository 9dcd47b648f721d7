#pragma once

// workspace.json: the one local workspace of a state directory. A missing file
// is created with the default workspace; a damaged one is refused and left
// exactly as it is, for the user to repair, restore or remove.

#include <expected>
#include <filesystem>

#include "corvalen/base/io.hpp"
#include "corvalen/protocol/workspace.hpp"

namespace corvalen::store {

std::filesystem::path workspace_json_path(const std::filesystem::path& state_dir);

// Reads the workspace under the process-wide workspace lock; a missing file is
// created ("My Workspace") and saved under the same lock, so two loads never
// make two workspaces. A file that is not a WorkspaceInfo gives code Corrupt
// with "<path> is damaged (<reason>) and was left unchanged; repair or restore
// it, or remove it to start a new workspace"; so does an id that is not one
// folder name ("..", "a/b", an absolute path), since it names the workspace's
// folder. The record comes back as read.
Result<protocol::WorkspaceInfo> load_or_create_workspace(const std::filesystem::path& file);

// Writes the workspace pretty through the atomic write, its createdAt in the
// clock form; the caller's record is not changed. Takes no lock.
Result<void> save_workspace(const std::filesystem::path& file,
                            const protocol::WorkspaceInfo& workspace);

}  // namespace corvalen::store
