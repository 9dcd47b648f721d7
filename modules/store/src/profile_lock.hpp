#pragma once

// The profile locks: a process-wide mutex, then an exclusive flock on
// "profile.lock" in the lock folder, so that loads and updates of profile.json
// are serialised within the process and against other processes sharing the
// state directory. When the lock file cannot be created or locked the work
// runs under the mutex alone; that is never reported.

#include <filesystem>
#include <mutex>

namespace corvalen::store {

class ProfileLocks {
 public:
  enum class Folder { Create, MustExist };
  explicit ProfileLocks(const std::filesystem::path& lock_folder, Folder folder = Folder::Create);
  ~ProfileLocks();
  ProfileLocks(const ProfileLocks&) = delete;
  ProfileLocks& operator=(const ProfileLocks&) = delete;

 private:
  std::unique_lock<std::mutex> mutex_;
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace corvalen::store
