#pragma once

// The action executor: the bridge performs nothing itself. An admitted press
// goes to the pages as the event "bridge://action" {action, source, ticket};
// the pages carry it out and answer with `bridge_action_result`, which this
// hands back to the waiting press. A press waits up to six seconds, on the
// session's own executor, never blocking a worker thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "corvalen/actions/catalogue.hpp"
#include "corvalen/base/error.hpp"

namespace corvalen::bridge {

inline constexpr std::chrono::milliseconds kActionTimeout{6000};
inline constexpr std::string_view kActionEvent = "bridge://action";

inline constexpr std::string_view kWindowNotReady =
    "the Corvalen window is not ready to perform presses yet — it has not subscribed and "
    "published since the bridge started";
inline constexpr std::string_view kWindowUnavailable =
    "the Corvalen window is not available to perform this action";
inline constexpr std::string_view kActionTimedOut =
    "timed out waiting for the app to perform the action";
inline constexpr std::string_view kNoSuchPending = "no such pending bridge action";

struct ActionFailure {
  std::string message;
  std::optional<std::string> kind;
  std::int32_t code = 409;

  friend bool operator==(const ActionFailure&, const ActionFailure&) = default;
};

using ActionOutcome = std::expected<void, ActionFailure>;

class ActionExecutor {
 public:
  // Hands an event to the pages; false when it could not be emitted. The
  // desktop program posts it to the GTK main thread.
  using Emit = std::function<bool(std::string_view event, std::string payload_json)>;

  explicit ActionExecutor(Emit emit, std::chrono::milliseconds timeout = kActionTimeout)
      : emit_(std::move(emit)), timeout_(timeout) {}

  // The window-ready flag: set by a publish, cleared by a start and a timeout.
  void set_window_ready(bool ready) { window_ready_.store(ready); }
  bool window_ready() const { return window_ready_.load(); }

  // Performs through the pages; runs on the calling coroutine's executor.
  boost::asio::awaitable<ActionOutcome> perform(const actions::ActionDescriptor& action,
                                                std::string_view device_kind);

  // The pages' answer for a ticket. Fails with "no such pending bridge action"
  // when no press waits under it.
  Result<void> answer(std::string_view ticket, ActionOutcome outcome);

  std::size_t pending_count();

 private:
  struct Pending;
  Emit emit_;
  std::chrono::milliseconds timeout_;
  std::atomic<bool> window_ready_{false};
  std::mutex mutex_;  // the pending action lock: one insert, lookup or removal
  std::map<std::string, std::shared_ptr<Pending>, std::less<>> pending_;
};

// The ticket of a press: the action's id, "#" and nanoseconds since 1970.
std::string make_ticket(std::string_view action_id);

}  // namespace corvalen::bridge
