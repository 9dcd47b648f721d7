/*
 * Queues tasks and runs them one at a time, in posting order, on a thread started by the first
 * post.
 */
#include "shell/command_thread.hpp"

namespace corvalen::desktop {

CommandThread::~CommandThread() {
  {
    // Set under the lock, or the worker could miss the wake-up between its test and its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CommandThread::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void CommandThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to run
    auto task = std::move(queue_.front());
    queue_.pop_front();
    // Released so that others, and the task itself, can post meanwhile.
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace corvalen::desktop
