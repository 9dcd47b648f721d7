#pragma once
// The files the user picked in the open chooser during this run. The pages
// may read a picked file back as text, and nothing else outside their own
// folders: a script in the page cannot name a path and have it read.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::desktop {

class ChosenFiles {
 public:
  // Only the latest picks are kept; an older one must be chosen again.
  static constexpr std::size_t kKept = 64;

  // May be called from any thread.
  void remember(const std::vector<std::string>& paths) {
    std::lock_guard lock(mutex_);
    for (const auto& path : paths) {
      std::erase(paths_, path);
      paths_.push_back(path);
      if (paths_.size() > kKept) paths_.pop_front();
    }
  }

  // Whether `path` is, byte for byte, one the chooser answered.
  bool contains(std::string_view path) const {
    std::lock_guard lock(mutex_);
    for (const auto& kept : paths_)
      if (kept == path) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> paths_;
};

}  // namespace corvalen::desktop
