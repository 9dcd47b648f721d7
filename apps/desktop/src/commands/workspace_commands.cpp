/*
 * Reads the workspace record and edits it by loading the file, changing the copy in memory and
 * saving it whole. Both entries load through the same helper, so a file that cannot be loaded
 * gives the same text in either.
 */
#include "commands/workspace_commands.hpp"

#include <corvalen/protocol/validation.hpp>
#include <corvalen/store/state_dir.hpp>
#include <corvalen/store/workspace_file.hpp>

namespace corvalen::desktop::commands {

namespace {

Result<protocol::WorkspaceInfo> load(const std::filesystem::path& file) {
  auto workspace = store::load_or_create_workspace(file);
  // Keeps the store's error code but swaps its text for the sentence meant for the pages.
  if (!workspace)
    return fail(workspace.error().code, store::workspace_error_message(workspace.error()));
  return std::move(*workspace);
}

}  // namespace

Result<protocol::WorkspaceInfo> get_workspace(const StateDir& state_dir) {
  return load(store::workspace_json_path(state_dir.path));
}

Result<protocol::WorkspaceInfo> update_workspace(std::optional<std::string> name,
                                                 std::optional<std::string> icon,
                                                 const StateDir& state_dir) {
  const auto file = store::workspace_json_path(state_dir.path);
  auto workspace = load(file);
  if (!workspace) return workspace;
  // An absent name keeps the stored one, while an empty string counts as given and goes on to
  // validation.
  if (name) workspace->name = std::move(*name);
  if (icon) workspace->icon = std::move(*icon);
  // Checks the merged record, so an invalid stored icon also refuses an update that gives just a
  // name.
  if (const auto errors = protocol::validate_workspace(*workspace); !errors.empty()) {
    return fail(ErrorCode::Invalid, protocol::join_field_errors(errors));
  }
  // A save that fails is shown with the system's own text: the file was read,
  // so the "could not be loaded" sentences would mislead.
  if (auto saved = store::save_workspace(file, *workspace); !saved) {
    return std::unexpected(std::move(saved.error()));
  }
  return workspace;
}

}  // namespace corvalen::desktop::commands
