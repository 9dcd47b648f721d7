/*
 * Reads the workspace record from a JSON file, creates and saves a default one when the file is
 * absent, and saves records through an atomic file write. Loading holds one mutex for the whole
 * process from the read to the first save, so two threads that both miss the file cannot create
 * two different workspaces. A file that does not parse, or whose id is not one plain folder name,
 * is reported as corrupt and stays as it is.
 */
#include "corvalen/store/workspace_file.hpp"

#include <mutex>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::store {
namespace {

std::mutex workspace_mutex;

// The id names the workspace's folder under "workspaces": anything but one plain
// folder name would put the database and attachments elsewhere.
bool is_one_folder_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

Error damaged(const std::filesystem::path& file, const std::string& reason) {
  return {ErrorCode::Corrupt, file.string() + " is damaged (" + reason +
                                  ") and was left unchanged; repair or restore it, or remove it "
                                  "to start a new workspace"};
}

}  // namespace

std::filesystem::path workspace_json_path(const std::filesystem::path& state_dir) {
  return state_dir / "workspace.json";
}

Result<protocol::WorkspaceInfo> load_or_create_workspace(const std::filesystem::path& file) {
  std::lock_guard guard(workspace_mutex);
  auto bytes = base::read_whole_file(file);
  if (!bytes) {
    // Only a missing file leads to creation: after any other read error a new record could replace
    // a workspace that still exists.
    if (bytes.error().code != ErrorCode::NotFound) return std::unexpected(std::move(bytes.error()));
    protocol::WorkspaceInfo created =
        protocol::new_workspace(std::string(protocol::kDefaultWorkspaceName));
    // save_workspace does not take workspace_mutex, so calling it with the lock held cannot
    // deadlock.
    if (auto saved = save_workspace(file, created); !saved)
      return std::unexpected(std::move(saved.error()));
    return created;
  }
  auto workspace = json::from_text<protocol::WorkspaceInfo>(*bytes);
  if (!workspace) return std::unexpected(damaged(file, workspace.error().message));
  if (!is_one_folder_name(workspace->id))
    return std::unexpected(damaged(file, "id: must be one folder name"));
  return std::move(*workspace);
}

Result<void> save_workspace(const std::filesystem::path& file,
                            const protocol::WorkspaceInfo& workspace) {
  protocol::WorkspaceInfo copy = workspace;
  // The timestamp is normalised on a copy, so the caller's record stays as it was.
  copy.created_at = protocol::normalize_timestamp(copy.created_at);
  return base::atomic_write_file(file, json::to_pretty(copy));
}

}  // namespace corvalen::store
