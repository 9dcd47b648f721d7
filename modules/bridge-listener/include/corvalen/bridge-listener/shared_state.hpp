#pragma once

// The running bridge: its endpoint, the state behind the bridge state lock
// (registry, published snapshot, viewer, link), the event channel, the action
// executor, the Origin allow-list and the press lock. Every command and every
// device connection holds a copy of the handle; all copies share the state.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "corvalen/bridge-listener/event_channel.hpp"
#include "corvalen/bridge-listener/executor.hpp"
#include "corvalen/bridge/registry.hpp"
#include "corvalen/protocol/snapshot.hpp"

namespace corvalen::bridge {

struct BridgeShared {
  BridgeRegistry registry;
  protocol::OpsSnapshot snapshot;
  std::string viewer_id;
  std::string link = "online";
  bool lan_mode = false;
};

// The state and its lock, and the sequence lock: held from raising `seq` until
// the event carrying it is on the channel, so that the channel's order is the
// order of `seq` for every path that raises it (publish, press, revocation).
// Lock order: the bridge slot lock, the sequence lock, the state lock.
struct LockedShared {
  std::mutex sequence;
  std::mutex mutex;
  BridgeShared state;
};

// Makes one press at a time among all sessions, from admission to recording,
// without holding a thread while a press waits for the pages.
class PressLock {
 public:
  boost::asio::awaitable<void> lock();
  void unlock();

 private:
  struct Waiter;
  std::mutex mutex_;
  bool locked_ = false;
  std::deque<std::shared_ptr<Waiter>> waiters_;
};

struct BridgeHandle {
  std::string endpoint;
  std::shared_ptr<LockedShared> shared;
  std::shared_ptr<EventChannel> events;
  std::shared_ptr<ActionExecutor> executor;
  std::shared_ptr<const std::vector<std::string>> origins;
  std::shared_ptr<PressLock> press_lock;
  // Where bridge.json lives; sessions save a new pairing there at once.
  std::filesystem::path state_dir;
};

BridgeHandle new_bridge_shared(protocol::OpsSnapshot snapshot, std::string viewer_id,
                               std::string endpoint, std::shared_ptr<ActionExecutor> executor);
BridgeHandle with_origins(BridgeHandle handle, std::vector<std::string> origins);

std::expected<PairingTicket, BridgeError> open_pairing(const BridgeHandle& handle,
                                                       const std::vector<std::string>& scopes);
bool pause_device(const BridgeHandle& handle, std::string_view device_id, bool paused);
std::vector<BridgeDevice> list_devices(const BridgeHandle& handle);
void publish_bridge_state(const BridgeHandle& handle, protocol::OpsSnapshot snapshot,
                          std::string viewer_id, std::string link);
bool revoke_and_notify(const BridgeHandle& handle, std::string_view device_id);
// The caller holds the sequence lock from raising `seq` until this returns.
void broadcast_bridge_delta(const BridgeHandle& handle, std::uint64_t seq,
                            const protocol::OpsSnapshot& snapshot, std::string_view viewer_id);
// Writes bridge.json under the state lock. Failures are the caller's to ignore.
Result<void> save_registry(const BridgeHandle& handle);

}  // namespace corvalen::bridge
