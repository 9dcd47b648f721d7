/*
 * Sets a damaged file aside by renaming it, within its own folder, to a name made from its own
 * name and a time in seconds. The clock version passes the current time to the one that takes it
 * as an argument, which tries candidate names in turn until a rename succeeds. A taken name moves
 * it on to the next candidate, and any other error ends the search with the file where it was.
 */
#include "corvalen/base/corrupt_backup.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "corvalen/base/io.hpp"
#include "corvalen/base/utf8.hpp"

namespace corvalen::base {
namespace {

// Renames without ever replacing `to`: EEXIST when it is taken. File systems
// without RENAME_NOREPLACE get a check-then-rename, which is only racy against
// another process backing up the same file in the same second.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two codes mean the flag is not supported; the rest, EEXIST included, are the real
  // answer.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link also counts as a taken name.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

Result<std::filesystem::path> move_aside_corrupt(const std::filesystem::path& file) {
  const std::int64_t now = ::time(nullptr);
  return move_aside_corrupt_at(file, now < 0 ? 0 : now);
}

Result<std::filesystem::path> move_aside_corrupt_at(const std::filesystem::path& file,
                                                    std::int64_t unix_seconds) {
  std::string name = to_valid_utf8(file.filename().native());
  // A path ending in a slash has an empty filename.
  if (name.empty()) name = "file";
  const std::string base = name + ".corrupt-" + std::to_string(unix_seconds);
  for (int n = 0; n <= kMaxCorruptSuffix; ++n) {
    const std::filesystem::path candidate =
        file.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
    const int err = rename_no_replace(file, candidate);
    if (err == 0) return candidate;
    if (err != EEXIST) return std::unexpected(os_error(err));
  }
  return fail(ErrorCode::Conflict, file.string() +
                                       " is damaged and could not be set aside: every backup "
                                       "name for " +
                                       std::to_string(unix_seconds) + " is taken");
}

}  // namespace corvalen::base
