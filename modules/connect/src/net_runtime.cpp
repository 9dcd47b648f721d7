/*
 * Runs one io_context on a fixed set of threads, kept inside run() by a work guard while idle,
 * until the destructor stops and joins them.
 */
#include "corvalen/connect/net_runtime.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace corvalen::connect {

struct NetRuntime::Guard {
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work;
};

NetRuntime::NetRuntime(unsigned threads)
    : context_(std::make_unique<boost::asio::io_context>()),
      guard_(std::make_unique<Guard>(Guard{boost::asio::make_work_guard(*context_)})) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i)
    threads_.emplace_back([this] { context_->run(); });
}

NetRuntime::~NetRuntime() {
  guard_.reset();
  // stop() makes run() return without draining queued handlers, so join() does not wait for them.
  context_->stop();
  for (auto& thread : threads_) thread.join();
}

}  // namespace corvalen::connect
