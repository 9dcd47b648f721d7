/*
 * Serves one upgraded WebSocket connection from greeting to close. A reader coroutine puts
 * incoming messages into a bounded inbox, and the main loop takes turns between that inbox and the
 * event channel, being the only one that handles requests and writes to the socket. A device must
 * say hello, then authenticate, before it can ping, subscribe or act. Both coroutines run on the
 * connection's strand, so the session's own members need no lock, while the state shared with
 * other sessions is used under its mutexes.
 */
#include "corvalen/bridge-listener/session.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <optional>

#include "corvalen/bridge-listener/frames.hpp"
#include "corvalen/bridge/admission.hpp"
#include "corvalen/bridge/params.hpp"
#include "corvalen/bridge/registry_file.hpp"
#include "corvalen/bridge/time_text.hpp"
#include "corvalen/bridge/viewer_state.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;
using json::Value;

// The 403 reply in subscribe() spells this scope out again, so the two have to change together.
constexpr std::string_view kReadScope = "state:read:operation";

// With close_after set, the main loop still sends the text and only then ends the session.
struct Reply {
  std::string text;
  bool close_after = false;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  // The timers take their executor from ws_, which works only because ws_ is declared before them
  // and so is built first.
  Session(WebSocket ws, BridgeHandle handle, std::shared_ptr<ConnectionTicket> ticket)
      : ws_(std::move(ws)),
        handle_(std::move(handle)),
        ticket_(std::move(ticket)),
        wake_(ws_.get_executor()),
        space_(ws_.get_executor()) {}

  asio::awaitable<void> run();

 private:
  asio::awaitable<void> read_loop();
  asio::awaitable<Reply> handle_request(std::string_view text);
  asio::awaitable<Reply> action(const BridgeRequest& request);
  asio::awaitable<bool> handle_event(const std::string& text);
  asio::awaitable<bool> send(std::string_view text);
  Reply hello(const BridgeRequest& request);
  Reply pair(const BridgeRequest& request);
  Reply auth(const BridgeRequest& request);
  Reply ping(const BridgeRequest& request);
  Reply subscribe(const BridgeRequest& request);
  bool device_revoked();
  // Harmless when nothing waits: the main loop looks at both queues again before it goes to sleep.
  void wake() { wake_.cancel(); }
  void end();

  WebSocket ws_;
  BridgeHandle handle_;
  std::shared_ptr<ConnectionTicket> ticket_;
  asio::steady_timer wake_;   // the main loop waits here for a request or an event
  asio::steady_timer space_;  // the reader waits here while the queue is full
  std::shared_ptr<EventReceiver> receiver_;
  std::deque<std::string> inbox_;
  bool ended_ = false;
  bool hello_done_ = false;
  bool subscribed_ = false;
  // A copy made at login. Later changes to the device do not reach it, which is why
  // device_revoked() asks the registry.
  std::optional<BridgeDevice> device_;
};

// Can be reached from both loops, the ticket's hook and the control callback, so a second call
// does nothing. The flag is set before the timers are cancelled, so that a loop woken by the
// cancel sees it and stops. Closing the socket also ends a read or write still in progress.
void Session::end() {
  if (ended_) return;
  ended_ = true;
  error_code ec;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket.close(ec);
  wake_.cancel();
  space_.cancel();
}

asio::awaitable<void> Session::run() {
  auto self = shared_from_this();
  auto ex = ws_.get_executor();
  // The callbacks hold only a weak pointer. The session owns the stream that stores one of them,
  // so a strong pointer there would keep the session alive for ever.
  std::weak_ptr<Session> weak = self;
  // The session listens from the start, not from bridge.subscribe, because a revocation must also
  // end a session that never subscribed. The callback can come from another connection's thread,
  // so it posts to this strand before touching the timer.
  receiver_ = handle_.events->subscribe([weak, ex] {
    asio::post(ex, [weak] {
      if (auto s = weak.lock()) s->wake();
    });
  });
  if (ticket_)
    ticket_->on_close([weak] {
      if (auto s = weak.lock()) s->end();
    });
  ws_.text(true);
  // Pings and close frames from a device end its session. Pongs answer the
  // pings the stream sends to a session that has been quiet (see the idle
  // timeout of the listener), and keep it open.
  ws_.control_callback([weak, ex](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::pong) return;
    // Posted, so the socket is not closed from inside the read that is calling back.
    asio::post(ex, [weak] {
      if (auto s = weak.lock()) s->end();
    });
  });
  // The reader holds its own strong pointer and may finish after run() has returned. The lambda is
  // passed uncalled so that co_spawn keeps it, and the pointer it captured, alive while it runs.
  asio::co_spawn(
      ex, [self]() -> asio::awaitable<void> { co_await self->read_loop(); }, asio::detached);

  // Flips on every round so that neither side starves the other. With three requests and two
  // events waiting, the order is request, event, request, event, request.
  bool events_first = false;
  while (!ended_) {
    std::optional<std::string> request;
    std::optional<std::shared_ptr<const std::string>> event;
    auto pop = [&] {
      if (inbox_.empty()) return;
      request = std::move(inbox_.front());
      inbox_.pop_front();
      // Tells a reader that stopped at a full queue that there is room again.
      space_.cancel();
    };
    if (events_first) {
      event = receiver_->next();
      if (!event) pop();
    } else {
      pop();
      if (!request) event = receiver_->next();
    }
    events_first = !events_first;

    if (request) {
      // The next request is not looked at until this one is answered, so replies leave in the
      // order the requests came. Events wait in the receiver meanwhile.
      Reply reply = co_await handle_request(*request);
      if (!co_await send(reply.text) || reply.close_after) break;
    } else if (event) {
      if (!co_await handle_event(**event)) break;
    } else {
      // The timer never runs out by itself; wake() or end() cancels it. Nothing suspends between
      // finding both queues empty and starting this wait, so a wake posted in between runs on the
      // strand afterwards and is not lost.
      wake_.expires_at(asio::steady_timer::time_point::max());
      error_code ec;
      co_await wake_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
  // Also stops the reader, which could otherwise sit in its read or its wait.
  end();
}

asio::awaitable<void> Session::read_loop() {
  while (!ended_) {
    beast::flat_buffer buffer;
    error_code ec;
    co_await ws_.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec || !ws_.got_text()) break;  // errors and any non-text message end the session
    inbox_.push_back(beast::buffers_to_string(buffer.data()));
    wake();
    // With the inbox full the reader stops taking data from the socket, which in time slows the
    // sender down instead of letting memory grow.
    while (!ended_ && inbox_.size() >= kMaxQueuedRequests) {
      space_.expires_at(asio::steady_timer::time_point::max());
      co_await space_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
  }
  // Cancels the main loop's wait too, so a lost connection ends the whole session.
  end();
}

// The text is not copied, so the caller must keep it alive until this returns; the callers hold it
// in their own coroutine frames. A false result ends the session.
asio::awaitable<bool> Session::send(std::string_view text) {
  error_code ec;
  co_await ws_.async_write(asio::buffer(text.data(), text.size()),
                           asio::redirect_error(asio::use_awaitable, ec));
  co_return !ec;
}

// Needs device_ to be set, and locks the shared mutex itself, so the caller must not hold it. A
// device no longer in the registry counts as not revoked.
bool Session::device_revoked() {
  std::lock_guard lock(handle_.shared->mutex);
  const DeviceRecord* record = find_device(handle_.shared->state.registry, device_->device_id);
  return record && record->device.revoked;
}

// False tells the main loop to end the session; true means carry on, also when the event was
// skipped.
asio::awaitable<bool> Session::handle_event(const std::string& text) {
  std::optional<std::string> revoked_id;
  // Only revocation notices name a device; deltas are forwarded unparsed.
  if (text.find("\"device_id\"") == std::string::npos) {
    if (!subscribed_) co_return true;
    // A device is marked as revoked before its notice is queued, so this check stops deltas that
    // still stand ahead of the notice.
    if (device_ && device_revoked()) co_return false;
    co_return co_await send(text);
  }
  // The text search can also hit the key somewhere inside a delta. Only an id directly in the
  // payload counts as a notice; anything else falls through and is treated as a delta.
  if (auto parsed = json::parse(text)) {
    if (const Value* payload = parsed->find("payload")) {
      if (const Value* id = payload->find("device_id"); id && id->is_string())
        revoked_id = id->as_string();
    }
  }
  if (revoked_id) {
    // A revoked device loses every session at once; a subscribed one hears why.
    if (!device_ || device_->device_id != *revoked_id) co_return true;
    if (subscribed_) {
      co_await send(text);
      // Gives the closing handshake two seconds, so a device that does not answer cannot hold the
      // session open.
      ws_.set_option(websocket::stream_base::timeout{std::chrono::seconds(2),
                                                     websocket::stream_base::none(), false});
      error_code ec;
      co_await ws_.async_close(websocket::close_reason{},
                               asio::redirect_error(asio::use_awaitable, ec));
    }
    co_return false;
  }
  if (!subscribed_) co_return true;
  if (device_ && device_revoked()) co_return false;
  co_return co_await send(text);
}

// The order of the checks is the protocol: hello first, then pair or auth, and the rest only with
// a device. A refusal here leaves the connection open, so the device can send the missing step.
// Text that is not JSON is answered with an empty id, as none could be read.
asio::awaitable<Reply> Session::handle_request(std::string_view text) {
  auto request = read_bridge_request(text);
  if (!request) co_return Reply{reply_error("", 400, "not json")};
  const std::string& method = request->method;
  if (method == "bridge.hello") co_return hello(*request);
  if (!hello_done_) co_return Reply{reply_error(request->id, 426, "send bridge.hello first")};
  if (method == "bridge.pair") co_return pair(*request);
  if (method == "bridge.auth") co_return auth(*request);
  if (!device_) co_return Reply{reply_error(request->id, 401, "authenticate first")};
  if (method == "bridge.ping") co_return ping(*request);
  if (method == "bridge.action") co_return co_await action(*request);
  if (method == "bridge.subscribe") co_return subscribe(*request);
  co_return Reply{reply_error(request->id, 404, "unknown method " + method)};
}

Reply Session::hello(const BridgeRequest& request) {
  std::uint64_t protocol = 0;
  if (request.params.is_object()) {
    // A missing, negative, fractional or text value leaves 0, and the refusal below then reports
    // 0.
    if (const Value* p = request.params.find("protocol"); p && p->kind() == Value::Kind::Unsigned)
      protocol = p->as_unsigned() % 65536;
  }
  if (protocol != kBridgeProtocol)
    return {reply_error(request.id, 426,
                        "bridge protocol " + std::to_string(protocol) +
                            " unsupported; this bridge speaks " + std::to_string(kBridgeProtocol))};
  hello_done_ = true;
  if (ticket_) ticket_->advance(ConnectionTicket::Progress::Greeted);
  bool lan_mode;
  {
    std::lock_guard lock(handle_.shared->mutex);
    lan_mode = handle_.shared->state.lan_mode;
  }
  return {reply_result(request.id, hello_value(lan_mode))};
}

// Pairing hands out a credential but does not log the session in: device_ stays unset until
// bridge.auth is sent with it.
Reply Session::pair(const BridgeRequest& request) {
  auto params = read_pair_params(request.params);
  if (!params) return {reply_error(request.id, 400, "bad params")};
  std::lock_guard lock(handle_.shared->mutex);
  auto& registry = handle_.shared->state.registry;
  const auto pending_before = registry.pending.size();
  auto result =
      complete_pairing(registry, params->code, params->label, params->device_kind, now_ms());
  // A new device, a used code or codes voided by the guard reach the file at once.
  if (registry.pending.size() != pending_before && !handle_.state_dir.empty())
    (void)save_bridge_registry(handle_.state_dir, registry);
  if (!result) return {reply_bridge_error(request.id, result.error())};
  return {reply_result(request.id, pair_result_value(*result))};
}

Reply Session::auth(const BridgeRequest& request) {
  auto params = read_auth_params(request.params);
  if (!params) return {reply_error(request.id, 400, "bad params")};
  std::lock_guard lock(handle_.shared->mutex);
  auto& registry = handle_.shared->state.registry;
  auto device = authenticate_device(registry, params->device_id, params->credential, now_ms());
  if (!device) return {reply_bridge_error(request.id, device.error())};
  // Asked only after the credential has proved right. Without a place the device is told so and
  // the connection closes, with device_ still unset.
  if (ticket_ && !ticket_->authenticate())
    return {reply_error(request.id, 429, "too many devices connected"), true};
  device_ = *device;
  return {reply_result(request.id, auth_result_value(*device, registry.seq))};
}

Reply Session::ping(const BridgeRequest& request) {
  // Must come before the lock below, since device_revoked() takes the same mutex.
  if (device_revoked())
    return {reply_bridge_error(request.id,
                               BridgeError::make(BridgeErrorKind::Unauthorized, "device revoked")),
            true};
  std::lock_guard lock(handle_.shared->mutex);
  return {reply_result(request.id, ping_value(handle_.shared->state.registry.seq))};
}

Reply Session::subscribe(const BridgeRequest& request) {
  if (std::ranges::find(device_->scopes, kReadScope) == device_->scopes.end())
    return {reply_error(request.id, 403, "scope state:read:operation not granted")};
  // Parameters that cannot be read fall back to the default query instead of being refused.
  auto query = read_actions_query(request.params).value_or(actions::ActionsQuery{});
  // Under both locks the state answered here holds every event on the channel
  // and no event waits between its numbering and the channel, so skipping to
  // the channel's end leaves exactly the events newer than this answer. A
  // revocation not yet seen here sends its notice after the skip.
  std::lock_guard order(handle_.shared->sequence);
  // Always after sequence, the same order as in action() and publish_bridge_state(); taking them
  // the other way round could deadlock.
  std::lock_guard lock(handle_.shared->mutex);
  auto& s = handle_.shared->state;
  const DeviceRecord* record = find_device(s.registry, device_->device_id);
  if (record && record->device.revoked)
    return {reply_bridge_error(request.id,
                               BridgeError::make(BridgeErrorKind::Unauthorized, "device revoked")),
            true};
  subscribed_ = true;
  receiver_->skip_to_end();
  ViewerState v = bridge_state_for_viewer(s.snapshot, s.viewer_id, query, protocol::now_rfc3339(),
                                          s.link, s.registry.seq);
  return {reply_result(request.id, write_viewer_state_value(v))};
}

// Admits, performs and records one action while holding the press lock that all sessions share.
// Without it, two requests with the same idempotency key could both be admitted before either was
// recorded. The shared mutex is held only for short steps, never across an await.
asio::awaitable<Reply> Session::action(const BridgeRequest& request) {
  auto params = read_action_request(request.params);
  if (!params) co_return Reply{reply_error(request.id, 400, "bad params")};
  const std::string device_id = device_->device_id;

  co_await handle_.press_lock->lock();
  // Frees the lock on every co_return and lets the success path free it sooner. The held flag
  // prevents a second unlock, which would let another waiter in too early.
  struct Release {
    PressLock& lock;
    bool held = true;
    void now() {
      if (held) lock.unlock();
      held = false;
    }
    ~Release() { now(); }
  } release{*handle_.press_lock};

  AdmissionResult admitted;
  std::string viewer;
  {
    std::lock_guard lock(handle_.shared->mutex);
    auto& s = handle_.shared->state;
    // Copied so that the delta sent at the end is built for the viewer this action was admitted
    // for, even if a new state is published while it is being performed.
    viewer = s.viewer_id;
    ViewerState v = bridge_state_for_viewer(s.snapshot, viewer, {}, protocol::now_rfc3339(), s.link,
                                            s.registry.seq);
    admitted = admit_action_request(s.registry, device_id, *params, v.actions.actions, now_ms());
  }
  if (auto* error = std::get_if<BridgeError>(&admitted))
    co_return Reply{reply_bridge_error(request.id, *error)};
  // The action was already done under this key, so nothing is performed or broadcast, and the
  // reply carries the sequence number stored for it.
  if (auto* replay = std::get_if<Replayed>(&admitted))
    co_return Reply{reply_result(
        request.id, action_outcome_value(params->action_id, "replayed", nullptr, replay->seq))};

  const auto& action = std::get<Admitted>(admitted).action;
  // Can take long, so only the press lock is held here; other sessions can still ping, log in and
  // subscribe.
  ActionOutcome outcome = co_await handle_.executor->perform(action, device_->device_kind);
  if (!outcome) {
    const ActionFailure& f = outcome.error();
    std::optional<std::string_view> kind;
    if (f.kind) kind = *f.kind;
    co_return Reply{reply_error(request.id, f.code, f.message, kind)};
  }
  std::uint64_t seq;
  protocol::OpsSnapshot copy;
  {
    // Held from numbering to sending, so events enter the channel in the order of their numbers.
    std::lock_guard order(handle_.shared->sequence);
    {
      std::lock_guard lock(handle_.shared->mutex);
      auto& s = handle_.shared->state;
      seq = record_action(s.registry, device_id, params->idempotency_key, action.id);
      copy = protocol::clone_ops_snapshot(s.snapshot);
    }
    // The next action may now be admitted while this delta is being built. Its event still cannot
    // overtake: if this one is number 8, the next has to wait for sequence before it can be given
    // 9.
    release.now();
    broadcast_bridge_delta(handle_, seq, copy, viewer);
  }
  co_return Reply{
      reply_result(request.id, action_outcome_value(action.id, "performed", &action, seq))};
}

}  // namespace

asio::awaitable<void> run_bridge_session(WebSocket ws, BridgeHandle handle,
                                         std::shared_ptr<ConnectionTicket> ticket) {
  auto session = std::make_shared<Session>(std::move(ws), std::move(handle), std::move(ticket));
  co_await session->run();
}

}  // namespace corvalen::bridge
