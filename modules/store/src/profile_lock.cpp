/*
 * Takes the process-wide mutex first and then the file lock, holding both for the object's
 * lifetime; a failure on the file side ends the constructor early with only the mutex held.
 */
#include "profile_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "corvalen/base/private_paths.hpp"

namespace corvalen::store {
namespace {

std::mutex& profile_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

ProfileLocks::ProfileLocks(const std::filesystem::path& lock_folder, Folder folder)
    : mutex_(profile_mutex()) {
  if (folder == Folder::Create) {
    std::error_code ec;
    base::create_private_folders(lock_folder, ec);
    if (ec) return;
  }
  // Created empty when missing, never truncated: only its lock matters.
  fd_ = ::open((lock_folder / "profile.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  int r;
  do {
    r = ::flock(fd_, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  locked_ = r == 0;
}

// The body runs before mutex_ is destroyed, so the file lock goes first and the mutex last.
ProfileLocks::~ProfileLocks() {
  if (locked_) ::flock(fd_, LOCK_UN);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace corvalen::store
