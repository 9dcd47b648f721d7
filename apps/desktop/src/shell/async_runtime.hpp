#pragma once
// The runtime of asynchronous commands: a small pool of worker threads that
// exists only once something has been spawned on it.
#include <functional>
#include <memory>
#include <mutex>

namespace boost::asio {
class thread_pool;
}

namespace corvalen::desktop {

class AsyncRuntime {
 public:
  AsyncRuntime();
  ~AsyncRuntime();  // waits for the tasks that are running
  AsyncRuntime(const AsyncRuntime&) = delete;
  AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  void spawn(std::function<void()> task);
  [[nodiscard]] bool started() const;

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<boost::asio::thread_pool> pool_;
};

}  // namespace corvalen::desktop
