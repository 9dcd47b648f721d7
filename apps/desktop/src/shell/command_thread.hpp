#pragma once
// The one thread that runs the commands touching the disk or the database, in
// the order they arrived. It starts with the first task; destruction runs what
// is queued, then joins.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace corvalen::desktop {

class CommandThread {
 public:
  CommandThread() = default;
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  void post(std::function<void()> task);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace corvalen::desktop
