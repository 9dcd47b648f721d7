#include "commands/attachment_commands.hpp"

#include <corvalen/base/utf8.hpp>
#include <corvalen/messaging/attachments.hpp>
#include <corvalen/protocol/validation.hpp>
#include <corvalen/store/state_dir.hpp>

#include "platform/desktop.hpp"

namespace corvalen::desktop::commands {

namespace {

// A stored attachment's file. The path is checked before anything is looked
// up, so a path that could leave the attachments folder never reaches the
// file system, whatever state the workspace is in. A community message names
// the file as its sender stored it, so a teammate's file is usually not here:
// that is answered as NotFound in words of our own, never with the system's
// text, which would show the user's state folder.
Result<std::filesystem::path> stored_attachment(const std::string& path, const StateDir& state) {
  if (!protocol::is_safe_attachment_path(path))
    return fail(ErrorCode::Invalid, "unsafe attachment path");
  auto folder = store::workspace_dir(state.path);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto file = *folder / path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return fail(ErrorCode::NotFound, "attachment not on this computer");
  return file;
}

}  // namespace

Result<protocol::Attachment> attach_file(std::string source_path, const WorkspaceDir& workspace) {
  return messaging::import_attachment(workspace.path, source_path);
}

Result<std::string> attachment_src(std::string path, const StateDir& state_dir) {
  auto file = stored_attachment(path, state_dir);
  if (!file) return std::unexpected(std::move(file.error()));
  // The page receives text; folder names that are not UTF-8 are shown repaired.
  return base::to_valid_utf8(file->native());
}

Result<void> open_attachment(HostDesktop& desktop, std::string path, const StateDir& state_dir) {
  auto file = stored_attachment(path, state_dir);
  if (!file) return std::unexpected(std::move(file.error()));
  // The file itself is opened, not its repaired name: only the real name is
  // sure to reach the file on this system.
  return desktop.desktop().opener().open_with_default_handler(*file);
}

}  // namespace corvalen::desktop::commands
