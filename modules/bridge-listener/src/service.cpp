/*
 * Runs the bridge's WebSocket listener on a loopback port and offers the host program its control
 * calls. Starting binds a port, loads the device registry, starts the io threads and spawns an
 * accept loop; each accepted socket then gets its own coroutine on its own strand, which checks
 * the origin, upgrades to WebSocket and hands over to a session. The control calls reach the same
 * state through the handle kept in the slot, under the slot mutex, and fail as unavailable until a
 * start has succeeded. Answers to actions go straight to the action executor and need no slot.
 */
#include "corvalen/bridge-listener/service.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "corvalen/bridge-listener/session.hpp"
#include "corvalen/bridge/registry_file.hpp"

namespace corvalen::bridge {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

// The first span covers the HTTP header, the upgrade and the login together, counted from the
// start of the connection's coroutine. The second takes over in the WebSocket stream once the
// handshake is done.
struct ConnectionTimes {
  std::chrono::milliseconds authenticate_within;
  std::chrono::milliseconds idle_timeout;
};

// The arguments are taken by value because the coroutine is spawned detached: its frame has to own
// them after the accept loop has moved on to the next socket.
asio::awaitable<void> accept_connection(tcp::socket socket, BridgeHandle handle,
                                        std::shared_ptr<ConnectionTicket> ticket,
                                        ConnectionTimes times) {
  const auto deadline = std::chrono::steady_clock::now() + times.authenticate_within;
  // Unauthenticated when the deadline comes: closed, whatever phase it is in.
  asio::steady_timer authenticate_by(socket.get_executor(), deadline);
  // Leaving the coroutine destroys the timer, which completes a wait still pending with an error,
  // so the ticket is not closed a second time. The captured pointer keeps the ticket alive until
  // this handler has run.
  authenticate_by.async_wait([ticket](error_code ec) {
    if (!ec && !ticket->authenticated()) ticket->close();
  });

  // The hooks below name this frame's objects: none may outlive it.
  struct ForgetHook {
    // Clears the hook on every way out, the early co_returns included, so no exit needs to
    // remember it.
    ConnectionTicket& ticket;
    ~ForgetHook() { ticket.on_close(nullptr); }
  } forget{*ticket};
  beast::tcp_stream stream(std::move(socket));
  ticket->on_close([&stream] { stream.close(); });
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  // A header over 16384 bytes makes the read fail, and the connection then ends without a reply.
  parser.header_limit(16 * 1024);
  error_code ec;
  // The same absolute deadline as the timer above, so a client that sends its header slowly gains
  // no extra time.
  stream.expires_at(deadline);
  co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  // This reference, and the origin view taken from it below, point into the parser, which must
  // therefore live until async_accept has finished.
  const auto& request = parser.get();

  // Keeps a missing header apart from an empty one: origin_allowed() accepts the first and refuses
  // the second.
  std::optional<std::string_view> origin;
  if (auto it = request.find("origin"); it != request.end())
    origin = std::string_view(it->value().data(), it->value().size());
  if (!origin_allowed(origin, *handle.origins)) {
    http::response<http::string_body> refusal{http::status::forbidden, request.version()};
    refusal.set(http::field::content_type, "text/plain; charset=utf-8");
    refusal.keep_alive(false);
    refusal.body() = kOriginRefused;
    // Computes the content length from the body, so it has to come after the body is set.
    refusal.prepare_payload();
    co_await http::async_write(stream, refusal, asio::redirect_error(asio::use_awaitable, ec));
    // Neither the result of the write nor that of the shutdown matters here, since the connection
    // ends either way.
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    co_return;
  }

  ticket->advance(ConnectionTicket::Progress::Upgraded);
  // The WebSocket stream brings its own timeouts, so the one on the TCP stream is turned off
  // first; otherwise the old deadline would still cut off an authenticated session.
  stream.expires_never();
  // The hook refers to the stream that the next line moves away, so it is cleared first and set
  // again for the new owner.
  ticket->on_close(nullptr);
  WebSocket ws(std::move(stream));
  ticket->on_close([&ws] { beast::get_lowest_layer(ws).close(); });
  // The handshake gets only what is left of the login time. With 10000 ms allowed and 3000 ms used
  // it gets 7000 ms; if the deadline passed 50 ms ago the difference is -50, and the max below
  // turns it into 1 ms.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  ws.set_option(websocket::stream_base::timeout{std::max(left, std::chrono::milliseconds(1)),
                                                times.idle_timeout, true});
  // A larger message fails the read, which ends the session.
  ws.read_message_max(kMaxMessageBytes);
  co_await ws.async_accept(request, asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return;
  ticket->on_close(nullptr);  // the session sets its own
  co_await run_bridge_session(std::move(ws), std::move(handle), ticket);
}

// Accepts until the listener is closed. An accept error (for example no file
// descriptor left) is waited out with a growing pause instead of ending the
// loop, so the bridge keeps accepting once descriptors are free again.
asio::awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor, BridgeHandle handle,
                                  std::shared_ptr<ConnectionLimits> limits, ConnectionTimes times) {
  auto ex = co_await asio::this_coro::executor;
  asio::steady_timer pause(ex);
  // Doubles after each failure in a row: 10, 20, 40, 80, 160, 320, 640, then 1000 ms from there
  // on. One successful accept sets it back to 10.
  auto backoff = std::chrono::milliseconds(10);
  while (acceptor->is_open()) {
    error_code ec;
    // Each socket gets a strand of its own. Several threads may run io_, yet the handlers of one
    // connection then never run at the same time, which the session relies on in place of a mutex.
    tcp::socket socket = co_await acceptor->async_accept(
        asio::make_strand(ex), asio::redirect_error(asio::use_awaitable, ec));
    if (ec) {
      // This is how a pending accept ends when the acceptor is closed, so it stops the loop
      // instead of being retried.
      if (ec == asio::error::operation_aborted) co_return;
      pause.expires_after(backoff);
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
      backoff = std::min(backoff * 2, std::chrono::milliseconds(1000));
      continue;
    }
    backoff = std::chrono::milliseconds(10);
    // Taken before the socket is moved into the coroutine, which must run on the socket's own
    // strand.
    auto sex = socket.get_executor();
    auto ticket = limits->admit(sex);
    asio::co_spawn(sex, accept_connection(std::move(socket), handle, std::move(ticket), times),
                   asio::detached);
  }
}

std::unexpected<Error> not_running() {
  return fail(ErrorCode::Unavailable, std::string(kNotRunning));
}

}  // namespace

// A request without an Origin header passes. One that has it must match a listed entry byte for
// byte, so letter case and a trailing slash count, and an empty list refuses every origin that is
// present.
bool origin_allowed(const std::optional<std::string_view>& origin,
                    const std::vector<std::string>& allowed) {
  if (!origin) return true;
  if (origin->empty() || *origin == "null") return false;
  for (char ch : *origin) {
    const auto c = static_cast<unsigned char>(ch);
    // Lets through printable ASCII and tab only; a byte such as 0xC3 from UTF-8 text refuses the
    // whole value.
    if ((c < 0x20 || c > 0x7E) && c != '\t') return false;
  }
  return std::ranges::find(allowed, *origin) != allowed.end();
}

// Opens no socket and starts no thread; that waits for start().
BridgeService::BridgeService(BridgeOptions options)
    : options_(std::move(options)),
      executor_(std::make_shared<ActionExecutor>(options_.emit, options_.action_timeout)),
      limits_(std::make_shared<ConnectionLimits>(options_.max_connections,
                                                 options_.max_authenticating)) {}

// Dropping the work guard and stopping the context makes run() return in each thread. The threads
// are joined before the slot is emptied, so no handler is still running when the handle goes.
BridgeService::~BridgeService() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
  std::lock_guard lock(slot_mutex_);
  slot_.reset();
}

void BridgeService::ensure_threads() {
  if (!threads_.empty()) return;
  // The guard must exist before the threads do, since run() returns at once when the context has
  // no work.
  work_.emplace(io_.get_executor());
  // A thread count of zero or less still gives one thread.
  for (int i = 0; i < std::max(1, options_.threads); ++i)
    threads_.emplace_back([this] { io_.run(); });
}

// Returns a copy of the handle, whose shared pointers still lead to the same live state. It locks
// slot_mutex_ itself, so a caller must not hold that mutex.
std::optional<BridgeHandle> BridgeService::running() {
  std::lock_guard lock(slot_mutex_);
  return slot_;
}

std::optional<BridgeHandle> BridgeService::handle() {
  return running();
}

// Calling it again while running returns the existing endpoint and ignores the port asked for.
// start_mutex_ is held throughout so that two callers cannot both bind, while slot_mutex_ is taken
// only briefly and status() need not wait for the port search.
Result<std::string> BridgeService::start(std::optional<std::uint16_t> port) {
  std::lock_guard serial(start_mutex_);
  if (auto h = running()) return h->endpoint;

  const unsigned base = port.value_or(kDefaultBridgePort);
  const unsigned end = std::min(base + kPortWindow, 65535u);
  // The port that binds and listens is the one kept: probing with one socket
  // and binding another would let a program take the port in between.
  auto acceptor = std::make_shared<tcp::acceptor>(io_);
  bool listening = false;
  for (unsigned p = base; p < end && !listening; ++p) {
    error_code ec;
    // An acceptor left open by a failed round has to be closed before it can be opened again. From
    // here each step runs only if the one before it succeeded, so ec holds the first failure of
    // the round.
    if (acceptor->is_open()) acceptor->close(ec);
    acceptor->open(tcp::v4(), ec);
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind({asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(p)}, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    listening = !ec;
  }
  if (!listening)
    return fail(ErrorCode::Unavailable,
                "no free loopback port in " + std::to_string(base) + ".." + std::to_string(end));

  // Stays false until publish_state() has delivered a first state.
  executor_->set_window_ready(false);
  error_code ec;
  // With port 0 the system picks the port; the endpoint names the one bound.
  const std::string endpoint =
      "ws://127.0.0.1:" + std::to_string(acceptor->local_endpoint(ec).port());

  BridgeHandle handle =
      with_origins(new_bridge_shared(protocol::OpsSnapshot{}, "", endpoint, executor_),
                   options_.allowed_origins);
  // The handle has to be complete here, with its directory set and its registry loaded, because
  // the accept loop copies it for every connection.
  handle.state_dir = options_.state_dir;
  {
    std::lock_guard lock(handle.shared->mutex);
    handle.shared->state.registry = load_bridge_registry(options_.state_dir);
  }
  ensure_threads();
  asio::co_spawn(io_,
                 accept_loop(acceptor, handle, limits_,
                             ConnectionTimes{options_.authenticate_within, options_.idle_timeout}),
                 asio::detached);
  {
    std::lock_guard lock(slot_mutex_);
    slot_ = handle;
  }
  return endpoint;
}

// While nothing runs this is still a valid answer: no devices, an empty endpoint and running
// false. Like the calls below, it takes slot_mutex_ first and the shared mutex inside it, an order
// to keep.
json::Value BridgeService::status() {
  std::lock_guard lock(slot_mutex_);
  json::Value::Array devices;
  std::string endpoint;
  if (slot_) {
    endpoint = slot_->endpoint;
    for (const auto& d : list_devices(*slot_)) devices.push_back(write_bridge_device_value(d));
  }
  return json::Value::object({{"devices", json::Value(std::move(devices))},
                              {"endpoint", endpoint},
                              {"running", slot_.has_value()}});
}

Result<std::vector<BridgeDevice>> BridgeService::devices() {
  std::lock_guard lock(slot_mutex_);
  if (!slot_) return not_running();
  return list_devices(*slot_);
}

Result<bool> BridgeService::pause(std::string_view device_id, bool paused) {
  std::lock_guard lock(slot_mutex_);
  if (!slot_) return not_running();
  const bool found = pause_device(*slot_, device_id, paused);
  (void)save_registry(*slot_);
  return found;
}

// The notice goes out to the sessions before the registry is written to disk. The returned flag
// speaks of the change in memory, not of the write.
Result<bool> BridgeService::revoke(std::string_view device_id) {
  std::lock_guard lock(slot_mutex_);
  if (!slot_) return not_running();
  const bool found = revoke_and_notify(*slot_, device_id);
  (void)save_registry(*slot_);
  return found;
}

// The scopes are checked before anything is locked or changed, so one unknown scope turns down the
// whole request and opens no pairing.
Result<PairingTicket> BridgeService::pairing_code(const std::vector<std::string>& scopes) {
  for (const auto& scope : scopes)
    if (!is_bridge_scope(scope)) return fail(ErrorCode::Invalid, "unknown scope " + scope);
  std::lock_guard lock(slot_mutex_);
  if (!slot_) return not_running();
  auto ticket = open_pairing(*slot_, scopes);
  if (!ticket) return fail(ErrorCode::Invalid, bridge_error_message(ticket.error()));
  (void)save_registry(*slot_);
  return std::move(*ticket);
}

Result<void> BridgeService::publish_state(protocol::OpsSnapshot snapshot, std::string viewer_id,
                                          std::string link) {
  std::lock_guard lock(slot_mutex_);
  if (!slot_) return not_running();
  publish_bridge_state(*slot_, std::move(snapshot), std::move(viewer_id), std::move(link));
  (void)save_registry(*slot_);
  // Set last, when the published state is already in place.
  executor_->set_window_ready(true);
  return {};
}

Result<void> BridgeService::action_result(std::string_view ticket, bool ok, std::string message,
                                          std::optional<std::int32_t> code,
                                          std::optional<std::string> kind) {
  // A default outcome means success, so with ok true the message, code and kind are ignored. A
  // failure without a code of its own becomes 409.
  ActionOutcome outcome;
  if (!ok)
    outcome =
        std::unexpected(ActionFailure{std::move(message), std::move(kind), code.value_or(409)});
  return executor_->answer(ticket, std::move(outcome));
}

}  // namespace corvalen::bridge
