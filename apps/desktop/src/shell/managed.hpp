#pragma once
// The only application-wide state object: the managed connections and the
// network runtime they run on. Start-up creates it empty; both are made on
// first use, so a session that never opens a connection starts no thread.
#include <corvalen/connect/managed.hpp>
#include <corvalen/connect/net_runtime.hpp>

#include <memory>
#include <mutex>

namespace corvalen::desktop {

class HostEvents;

class Managed {
 public:
  Managed() = default;
  ~Managed();  // the connections go before the runtime under them
  Managed(const Managed&) = delete;
  Managed& operator=(const Managed&) = delete;

  // Events of the connections go to `events`, whose emit may be called from any
  // thread; the first caller's is kept.
  connect::ManagedConnections& connections(HostEvents& events);
  connect::NetRuntime& runtime();

 private:
  std::mutex mutex_;
  std::unique_ptr<connect::NetRuntime> runtime_;
  std::unique_ptr<connect::ManagedConnections> connections_;
};

}  // namespace corvalen::desktop
