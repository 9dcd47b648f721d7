/*
 * Creates a thread pool on the first spawn and posts tasks to it, where they may overlap.
 */
#include "shell/async_runtime.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <thread>

namespace corvalen::desktop {

AsyncRuntime::AsyncRuntime() = default;

AsyncRuntime::~AsyncRuntime() {
  if (pool_) pool_->join();
}

void AsyncRuntime::spawn(std::function<void()> task) {
  boost::asio::thread_pool* pool;
  {
    // Keeps two simultaneous first calls from each building a pool.
    std::lock_guard lock(mutex_);
    if (!pool_) {
      // hardware_concurrency may return 0, so the count is held between 2 and 4: 0 gives 2, 16
      // gives 4.
      const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
      pool_ = std::make_unique<boost::asio::thread_pool>(std::min(cores, 4u));
    }
    pool = pool_.get();
  }
  boost::asio::post(*pool, std::move(task));
}

bool AsyncRuntime::started() const {
  std::lock_guard lock(mutex_);
  return pool_ != nullptr;
}

}  // namespace corvalen::desktop
