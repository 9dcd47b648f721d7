#include "corvalen/base/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "corvalen/base/io.hpp"
#include "corvalen/base/private_paths.hpp"
#include "corvalen/base/unique_fd.hpp"
#include "corvalen/base/utf8.hpp"

namespace corvalen::base {
namespace {

std::atomic<std::uint64_t> temp_counter{0};

// How often a taken temporary name is skipped before giving up; only leftovers
// of a crashed process with the same id can take one.
constexpr int kTempAttempts = 1000;

void remove_quietly(const std::filesystem::path& path) {
  ::unlink(path.c_str());
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return fail(ErrorCode::Io, "failed to write whole buffer");
    } else if (errno != EINTR) {
      return std::unexpected(os_error(errno));
    }
  }
  return {};
}

// Makes the rename itself durable; the new content is in place either way.
void sync_folder(const std::filesystem::path& folder) {
  const UniqueFd fd =
      open_retrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd) ::fsync(fd.get());
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  const std::uint64_t n = temp_counter.fetch_add(1);
  std::string name = to_valid_utf8(target.filename().native());
  if (name.empty()) name = "file";
  const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
  // A target name near the system's limit still gets a temporary name that
  // fits: the name is cut, never inside a character.
  const std::size_t room = kMaxFileNameBytes - 1 - suffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return target.parent_path() / ("." + name + suffix);
}

Result<void> atomic_write_file(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    create_private_folders(folder, ec);
    if (ec) return std::unexpected(io_error(ec));
  }

  // A fresh file of our own, never one that already exists or a link planted
  // under the name, and readable by this user only.
  std::filesystem::path temp;
  UniqueFd fd;
  for (int attempt = 0; !fd; ++attempt) {
    temp = temp_path_for(target);
    fd = open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (!fd && (errno != EEXIST || attempt + 1 >= kTempAttempts))
      return std::unexpected(os_error(errno));
  }

  if (auto written = write_all(fd.get(), bytes); !written) {
    fd.reset();
    remove_quietly(temp);
    return written;
  }
  if (::fsync(fd.get()) != 0) {
    const int err = errno;
    fd.reset();
    remove_quietly(temp);
    return std::unexpected(os_error(err));
  }
  fd.reset();
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    remove_quietly(temp);
    return std::unexpected(os_error(err));
  }
  sync_folder(folder);
  return {};
}

}  // namespace corvalen::base
