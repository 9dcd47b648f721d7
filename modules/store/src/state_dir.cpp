/*
 * Finds the folder that holds the application's state, makes it private and clears out leftovers
 * of interrupted writes. resolve_state_dir tries the application's own variable, then
 * XDG_DATA_HOME, then HOME, then the system's account record. workspace_dir builds on that folder
 * and the id in the workspace file. The two functions that walk the tree use error codes instead
 * of exceptions and stop walking at the first error.
 */
#include "corvalen/store/state_dir.hpp"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "corvalen/base/private_paths.hpp"
#include "corvalen/base/utf8.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/store/workspace_file.hpp"

namespace corvalen::store {
namespace {

// The home folder of the account when HOME is unset, as the system records it.
std::string account_home() {
  // sysconf gives -1 when the system names no size, hence the fixed fallback.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 does not mean an account was found: for an unknown user the call succeeds and
  // leaves found null, so both are checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return {};
  // pw_dir points into buffer, so it must become a string of its own before the buffer is freed on
  // return.
  return found->pw_dir;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process id in the name of an atomic write's temporary file
// (".{name}.tmp-PID-N"), or 0 when the name is not one.
pid_t temporary_owner(std::string_view name) {
  if (!name.starts_with('.')) return 0;
  // The last marker counts, so a file whose own name contains ".tmp-" still parses. For
  // ".settings.json.tmp-4312-7" the marker is at 14, the rest is "4312-7" and the result is 4312.
  // A marker at 0 means there is no name before it.
  const auto marker = name.rfind(".tmp-");
  if (marker == std::string_view::npos || marker == 0) return 0;
  const std::string_view rest = name.substr(marker + 5);
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view pid_text = rest.substr(0, dash);
  if (!all_digits(pid_text) || !all_digits(rest.substr(dash + 1))) return 0;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), pid);
  // The text is known to be all digits, so this catches a number too large for pid_t.
  if (ec != std::errc() || end != pid_text.data() + pid_text.size()) return 0;
  return pid;
}

// Only "no such process" counts as gone: a process we may not signal still runs.
bool process_is_gone(pid_t pid) {
  // Signal 0 delivers nothing and only checks the target. The id must be positive, because 0 and
  // negative values address groups of processes; remove_stale_temporaries filters those out first.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

Result<std::filesystem::path> resolve_state_dir() {
  // A value that is not valid UTF-8, or is blank after trimming, is passed over and the next
  // source is tried; it is not an error.
  if (const char* value = std::getenv(kStateDirVariable); value && base::is_valid_utf8(value)) {
    const std::string_view trimmed = protocol::trim_white_space(value);
    if (!trimmed.empty()) return std::filesystem::path(std::string(trimmed));
  }
  // XDG base directories must be absolute; a relative value is ignored.
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && *data_home == '/')
    return std::filesystem::path(data_home) / kAppIdentifier;
  const char* home_variable = std::getenv("HOME");
  // An empty HOME counts as unset. With HOME at /home/user the result lies under
  // /home/user/.local/share.
  const std::string home = home_variable && *home_variable ? home_variable : account_home();
  if (home.empty())
    return fail(ErrorCode::NotFound,
                "resolve app data dir: neither XDG_DATA_HOME nor a home folder is known");
  return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
}

Result<std::filesystem::path> workspace_dir(const std::filesystem::path& state_dir) {
  // This can create the workspace file when there is none, but the folder whose path is returned
  // is not created here.
  auto workspace = load_or_create_workspace(workspace_json_path(state_dir));
  if (!workspace) return fail(workspace.error().code, workspace_error_message(workspace.error()));
  return state_dir / "workspaces" / workspace->id;
}

Result<std::filesystem::path> workspace_dir() {
  auto state_dir = resolve_state_dir();
  if (!state_dir) return std::unexpected(std::move(state_dir.error()));
  return workspace_dir(*state_dir);
}

void remove_stale_temporaries(const std::filesystem::path& state_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(state_dir, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    // is_regular_file follows links, so a link to a regular file would pass it; the second test
    // keeps links out.
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    const pid_t owner = temporary_owner(it->path().filename().native());
    // A file of this very process may belong to a write still under way, so it is kept. So is one
    // whose process id is in use again, since that process looks alive.
    if (owner <= 0 || owner == ::getpid() || !process_is_gone(owner)) continue;
    fs::remove(it->path(), ignored);
  }
}

Result<void> make_private_state_dir(const std::filesystem::path& state_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  base::create_private_folders(state_dir, ec);
  if (ec) return fail(ErrorCode::Io, "could not make " + state_dir.string() + ": " + ec.message());
  const uid_t self = ::getuid();
  // Sets folders to 0700 and regular files to 0600, so 0755 and 0644 are tightened while 0600 on a
  // file is left alone. lstat looks at a link itself, which gets a wanted mode of 0 and is
  // skipped; chmod would otherwise change the link's target. Entries of other users are skipped
  // too.
  const auto tighten = [self](const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != self) return;
    const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : S_ISREG(info.st_mode) ? 0600 : 0;
    if (wanted != 0 && (info.st_mode & 07777) != wanted) (void)::chmod(path.c_str(), wanted);
  };
  // The walk below yields only what lies inside the folder, so the folder itself is handled first.
  tighten(state_dir);
  fs::recursive_directory_iterator it(state_dir, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec))
    tighten(it->path());
  return {};
}

// The message is set inside a sentence, followed by a full stop or a closing bracket, so it reads
// best without punctuation of its own at the end.
std::string workspace_error_message(const Error& error) {
  if (error.code == ErrorCode::Corrupt)
    return "The local workspace could not be loaded: " + error.message + ".";
  return "The local workspace could not be read (" + error.message +
         "). Nothing was changed; try again.";
}

}  // namespace corvalen::store
