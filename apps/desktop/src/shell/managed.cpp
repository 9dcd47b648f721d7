/*
 * Makes the runtime and the connections on demand under one mutex.
 */
#include "shell/managed.hpp"

#include "context/app_config.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop {

Managed::~Managed() {
  connections_.reset();
  runtime_.reset();
}

connect::NetRuntime& Managed::runtime() {
  std::lock_guard lock(mutex_);
  if (!runtime_) runtime_ = std::make_unique<connect::NetRuntime>(2);
  return *runtime_;
}

connect::ManagedConnections& Managed::connections(HostEvents& events) {
  // Called before the lock is taken: runtime() locks the same non-recursive mutex, so calling it
  // under the lock would deadlock.
  auto& net = runtime();
  std::lock_guard lock(mutex_);
  if (!connections_) {
    // The callback keeps a reference to events, which must outlive the connections.
    connections_ = std::make_unique<connect::ManagedConnections>(
        net,
        [&events](std::string_view event, std::string payload) {
          events.emit(event, std::move(payload));
        },
        connect::ManagedOptions{.client_version = std::string(app_config().version)});
  }
  return *connections_;
}

}  // namespace corvalen::desktop
