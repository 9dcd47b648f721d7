/*
 * Turns a press into an event and suspends the calling coroutine until an answer or the timeout.
 * perform() registers a Pending under the ticket, emits, then waits on its timer; answer() finds
 * that entry, stores the outcome and cancels the timer to resume the coroutine. One lock guards
 * the map, and each Pending has another for its outcome.
 */
#include "corvalen/bridge-listener/executor.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

namespace asio = boost::asio;

// One waiting press. The timer lives on the waiting coroutine's executor; an
// answer from another thread stores the outcome and posts the wake-up there.
struct ActionExecutor::Pending {
  explicit Pending(asio::any_io_executor ex) : timer(ex) {}
  asio::steady_timer timer;
  std::mutex mutex;
  std::optional<ActionOutcome> outcome;
};

std::string make_ticket(std::string_view action_id) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock set before 1970 gives 0, as a negative count would wrap to a huge number.
  return std::string(action_id) + "#" + std::to_string(ns < 0 ? 0 : static_cast<std::uint64_t>(ns));
}

asio::awaitable<ActionOutcome> ActionExecutor::perform(const actions::ActionDescriptor& action,
                                                       std::string_view device_kind) {
  if (!window_ready())
    co_return std::unexpected(ActionFailure{std::string(kWindowNotReady), {}, 503});

  const std::string ticket = make_ticket(action.id);
  auto pending = std::make_shared<Pending>(co_await asio::this_coro::executor);
  pending->timer.expires_after(timeout_);
  {
    std::lock_guard lock(mutex_);
    // Registered before the event goes out, so that an answer arriving during emit_ finds its
    // entry.
    pending_.insert_or_assign(ticket, pending);
  }
  auto remove = [&] {
    std::lock_guard lock(mutex_);
    // A later press with an equal ticket replaces the entry, and this one must not erase it.
    if (auto it = pending_.find(ticket); it != pending_.end() && it->second == pending)
      pending_.erase(it);
  };

  json::Value payload = json::Value::object({{"action", actions::write_action_value(action)},
                                             {"source", "bridge:" + std::string(device_kind)},
                                             {"ticket", ticket}});
  if (!emit_(kActionEvent, json::write_compact(payload))) {
    remove();
    co_return std::unexpected(ActionFailure{std::string(kWindowUnavailable), {}, 409});
  }

  bool answered;
  {
    std::lock_guard lock(pending->mutex);
    // An answer that came during emit_ needs no wait.
    answered = pending->outcome.has_value();
  }
  if (!answered) {
    boost::system::error_code ec;
    co_await pending->timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
  }
  remove();
  std::lock_guard lock(pending->mutex);
  // The outcome decides, not ec: an answer stored just as the timer expires still counts.
  if (pending->outcome) co_return std::move(*pending->outcome);
  // Later presses now fail at once with 503 until the flag is set again.
  window_ready_.store(false);
  co_return std::unexpected(ActionFailure{std::string(kActionTimedOut), {}, 409});
}

Result<void> ActionExecutor::answer(std::string_view ticket, ActionOutcome outcome) {
  std::shared_ptr<Pending> pending;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(ticket);
    if (it == pending_.end()) return fail(ErrorCode::NotFound, std::string(kNoSuchPending));
    pending = it->second;
  }
  {
    std::lock_guard lock(pending->mutex);
    if (pending->outcome) return {};  // only the first answer counts
    pending->outcome = std::move(outcome);
  }
  // Posted because a timer must not be used from two threads at once. On a strand, the cancel also
  // cannot run between the outcome check and the wait in perform(), where it would wake nothing.
  asio::post(pending->timer.get_executor(), [pending] { pending->timer.cancel(); });
  return {};
}

std::size_t ActionExecutor::pending_count() {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace corvalen::bridge
