#include "corvalen/store/workspace_file.hpp"

#include <mutex>

#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/store/atomic_write.hpp"

namespace corvalen::store {
namespace {

std::mutex workspace_mutex;

}  // namespace

std::filesystem::path workspace_json_path(const std::filesystem::path& state_dir) {
  return state_dir / "workspace.json";
}

std::expected<protocol::WorkspaceInfo, IoError> load_or_create_workspace(
    const std::filesystem::path& file) {
  std::lock_guard guard(workspace_mutex);
  auto bytes = read_whole_file(file);
  if (!bytes) {
    if (!bytes.error().is_not_found()) return std::unexpected(std::move(bytes.error()));
    protocol::WorkspaceInfo created =
        protocol::new_workspace(std::string(protocol::kDefaultWorkspaceName));
    if (auto saved = save_workspace(file, created); !saved)
      return std::unexpected(std::move(saved.error()));
    return created;
  }
  auto workspace = json::from_text<protocol::WorkspaceInfo>(*bytes);
  if (!workspace)
    return std::unexpected(IoError{IoErrorKind::InvalidData, 0,
                                   file.string() + " is damaged (" + workspace.error().message +
                                       ") and was left unchanged; repair or restore it, or "
                                       "remove it to start a new workspace"});
  return std::move(*workspace);
}

std::expected<void, IoError> save_workspace(const std::filesystem::path& file,
                                            const protocol::WorkspaceInfo& workspace) {
  protocol::WorkspaceInfo copy = workspace;
  copy.created_at = protocol::normalize_timestamp(copy.created_at);
  return atomic_write_file(file, json::to_pretty(copy));
}

}  // namespace corvalen::store
