#pragma once

// The network runtime: one Asio io_context served by a small pool of threads.
// Every connection runs on a strand of it, so its reads, writes and timers never
// run at the same instant.

#include <memory>
#include <thread>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace corvalen::connect {

class NetRuntime {
 public:
  explicit NetRuntime(unsigned threads = 2);
  ~NetRuntime();  // stops the context and joins its threads
  NetRuntime(const NetRuntime&) = delete;
  NetRuntime& operator=(const NetRuntime&) = delete;

  boost::asio::io_context& context() { return *context_; }

 private:
  struct Guard;
  std::unique_ptr<boost::asio::io_context> context_;
  std::unique_ptr<Guard> guard_;
  std::vector<std::thread> threads_;
};

}  // namespace corvalen::connect
