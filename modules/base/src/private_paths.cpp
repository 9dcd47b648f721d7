#include "corvalen/base/private_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace corvalen::base {
namespace {

// Whether something is at `path`; `ec` tells a file in the way.
bool exists_as_folder(const std::filesystem::path& path, std::error_code& ec) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) ec = std::make_error_code(std::errc::not_a_directory);
  return true;
}

}  // namespace

void create_private_folders(const std::filesystem::path& folder, std::error_code& ec) {
  ec.clear();
  if (folder.empty() || exists_as_folder(folder, ec)) return;
  const std::filesystem::path parent = folder.parent_path();
  if (!parent.empty() && parent != folder) {
    create_private_folders(parent, ec);
    if (ec) return;
  }
  if (::mkdir(folder.c_str(), 0700) == 0) return;
  const int code = errno;
  // Made by someone else in the meantime: fine when it is a folder.
  if (code == EEXIST && exists_as_folder(folder, ec)) return;
  ec.assign(code, std::generic_category());
}

void create_private_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace corvalen::base
