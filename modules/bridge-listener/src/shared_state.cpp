/*
 * Holds the state that all connections share and the operations that change it. A handle is a
 * bundle of shared pointers, so its copies reach the same registry, event channel and press lock.
 * Changes that devices must hear of take the sequence mutex first and the state mutex inside it,
 * raise the registry's sequence number and send one event. The press lock is a separate lock for
 * coroutines, which wait in line without blocking a thread.
 */
#include "corvalen/bridge-listener/shared_state.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "corvalen/bridge-listener/frames.hpp"
#include "corvalen/bridge/registry_file.hpp"
#include "corvalen/bridge/time_text.hpp"
#include "corvalen/bridge/viewer_state.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::bridge {

namespace asio = boost::asio;

// The timer is only a place to wait: it is set to the end of time and ends by being cancelled.
struct PressLock::Waiter {
  explicit Waiter(asio::any_io_executor ex) : timer(ex, asio::steady_timer::time_point::max()) {}
  asio::steady_timer timer;
};

// On return the caller owns the lock and must call unlock() exactly once.
asio::awaitable<void> PressLock::lock() {
  auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor);
  {
    std::lock_guard guard(mutex_);
    if (!locked_) {
      locked_ = true;
      co_return;
    }
    waiters_.push_back(waiter);
  }
  // unlock() hands the lock over by cancelling this wait; the cancel is posted
  // to this coroutine's executor, so it cannot run before the wait starts.
  boost::system::error_code ec;
  co_await waiter->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

// Passes the lock to the longest waiter and leaves locked_ true, so no newcomer can slip in
// between. If A holds it and B and C wait, unlocking gives it to B, and a D arriving now queues
// behind C.
void PressLock::unlock() {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard guard(mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  // The timer may only be touched on its waiter's executor, as unlock() can run on another thread.
  // The captured pointer keeps it alive until then.
  asio::post(next->timer.get_executor(), [next] { next->timer.cancel(); });
}

BridgeHandle new_bridge_shared(protocol::OpsSnapshot snapshot, std::string viewer_id,
                               std::string endpoint, std::shared_ptr<ActionExecutor> executor) {
  BridgeHandle h;
  h.endpoint = std::move(endpoint);
  h.shared = std::make_shared<LockedShared>();
  h.shared->state.snapshot = std::move(snapshot);
  h.shared->state.viewer_id = std::move(viewer_id);
  h.events = std::make_shared<EventChannel>();
  h.executor = std::move(executor);
  // Starts with no allowed origin, so until with_origins() is used, a request that names an origin
  // is refused.
  h.origins = std::make_shared<const std::vector<std::string>>();
  h.press_lock = std::make_shared<PressLock>();
  return h;
}

// Swaps in a new list instead of editing the shared one, so other copies of the handle keep
// theirs.
BridgeHandle with_origins(BridgeHandle handle, std::vector<std::string> origins) {
  handle.origins = std::make_shared<const std::vector<std::string>>(std::move(origins));
  return handle;
}

std::expected<PairingTicket, BridgeError> open_pairing(const BridgeHandle& h,
                                                       const std::vector<std::string>& scopes) {
  std::lock_guard lock(h.shared->mutex);
  return begin_pairing(h.shared->state.registry, scopes, h.endpoint, now_ms());
}

// Raises no sequence number and sends no event, so open sessions are not told.
bool pause_device(const BridgeHandle& h, std::string_view device_id, bool paused) {
  std::lock_guard lock(h.shared->mutex);
  return set_device_paused(h.shared->state.registry, device_id, paused);
}

std::vector<BridgeDevice> list_devices(const BridgeHandle& h) {
  std::lock_guard lock(h.shared->mutex);
  return list_bridge_devices(h.shared->state.registry);
}

void publish_bridge_state(const BridgeHandle& h, protocol::OpsSnapshot snapshot,
                          std::string viewer_id, std::string link) {
  std::lock_guard order(h.shared->sequence);
  std::uint64_t seq;
  protocol::OpsSnapshot copy;
  std::string viewer;
  {
    std::lock_guard lock(h.shared->mutex);
    auto& s = h.shared->state;
    s.snapshot = std::move(snapshot);
    s.viewer_id = std::move(viewer_id);
    s.link = std::move(link);
    seq = ++s.registry.seq;
    copy = protocol::clone_ops_snapshot(s.snapshot);
    // Read back from the state because the parameter has been moved from.
    viewer = s.viewer_id;
  }
  broadcast_bridge_delta(h, seq, copy, viewer);
}

// Call it with sequence held, so that seq enters the channel in order, and without the state
// mutex, which it takes itself.
void broadcast_bridge_delta(const BridgeHandle& h, std::uint64_t seq,
                            const protocol::OpsSnapshot& snapshot, std::string_view viewer_id) {
  std::string link;
  {
    std::lock_guard lock(h.shared->mutex);
    link = h.shared->state.link;
  }
  // Uses the default query, so every subscriber gets the same delta, whatever query it subscribed
  // with.
  ViewerState v =
      bridge_state_for_viewer(snapshot, viewer_id, {}, protocol::now_rfc3339(), link, seq);
  BridgeState delta{seq, std::move(v.context), std::move(v.actions), false};
  h.events->send(
      bridge_event(seq, json::Value::object({{"delta", write_bridge_state_value(delta)}})));
}

// Marks the device first, so sessions checking the registry see it at once, then numbers and sends
// the notice. The mutex is let go in between because sequence must be taken before it. If
// revoke_device() reports false, no number is used and nothing is sent.
bool revoke_and_notify(const BridgeHandle& h, std::string_view device_id) {
  {
    std::lock_guard lock(h.shared->mutex);
    if (!revoke_device(h.shared->state.registry, device_id)) return false;
  }
  std::lock_guard order(h.shared->sequence);
  std::uint64_t seq;
  {
    std::lock_guard lock(h.shared->mutex);
    seq = ++h.shared->state.registry.seq;
  }
  BridgeState notice{.seq = seq, .revoked = true};
  // The device_id beside the delta is what handle_event() looks for to tell a notice from a plain
  // delta.
  h.events->send(bridge_event(seq, json::Value::object({{"delta", write_bridge_state_value(notice)},
                                                        {"device_id", device_id}})));
  return true;
}

Result<void> save_registry(const BridgeHandle& h) {
  // Held during the write so that the file shows the registry at one moment, not halfway through a
  // change.
  std::lock_guard lock(h.shared->mutex);
  return save_bridge_registry(h.state_dir, h.shared->state.registry);
}

}  // namespace corvalen::bridge
