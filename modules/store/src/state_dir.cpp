#include "corvalen/store/state_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "corvalen/protocol/unicode.hpp"
#include "corvalen/store/workspace_file.hpp"

namespace corvalen::store {
namespace {

bool is_valid_utf8(std::string_view text) {
  return protocol::to_valid_utf8(text) == text;
}

// The home folder of the account when HOME is unset, as the system records it.
std::string account_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return {};
  return found->pw_dir;
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_state_dir() {
  if (const char* value = std::getenv(kStateDirVariable); value && is_valid_utf8(value)) {
    const std::string_view trimmed = protocol::trim_white_space(value);
    if (!trimmed.empty()) return std::filesystem::path(std::string(trimmed));
  }
  // XDG base directories must be absolute; a relative value is ignored.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home == '/')
    return std::filesystem::path(data_home) / kAppIdentifier;
  const char* home_variable = std::getenv("HOME");
  const std::string home = home_variable && *home_variable ? home_variable : account_home();
  if (home.empty())
    return std::unexpected(
        std::string("resolve app data dir: neither XDG_DATA_HOME nor a home folder is known"));
  return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
}

std::expected<std::filesystem::path, std::string> workspace_dir(
    const std::filesystem::path& state_dir) {
  auto workspace = load_or_create_workspace(workspace_json_path(state_dir));
  if (!workspace) return std::unexpected(workspace_error_message(workspace.error()));
  return state_dir / "workspaces" / workspace->id;
}

std::expected<std::filesystem::path, std::string> workspace_dir() {
  auto state_dir = resolve_state_dir();
  if (!state_dir) return std::unexpected(std::move(state_dir.error()));
  return workspace_dir(*state_dir);
}

std::string workspace_error_message(const IoError& error) {
  if (error.kind == IoErrorKind::InvalidData)
    return "The local workspace could not be loaded: " + error.message + ".";
  return "The local workspace could not be read (" + error.message +
         "). Nothing was changed; try again.";
}

}  // namespace corvalen::store
