#pragma once

// The device bridge of one process: the bridge slot (empty until the first
// start, never emptied), the loopback WebSocket listener, and the bodies of the
// bridge commands the pages call. Plain C++: the pages are reached only through
// the executor's emit function.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "corvalen/base/error.hpp"
#include "corvalen/bridge-listener/connection_limits.hpp"
#include "corvalen/bridge-listener/executor.hpp"
#include "corvalen/bridge-listener/shared_state.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

inline constexpr std::uint16_t kDefaultBridgePort = 8799;
inline constexpr int kPortWindow = 10;
// Authenticated sessions at once.
inline constexpr std::size_t kMaxConnections = 64;
// Connections still authenticating at once; a newcomer beyond them pushes the
// oldest out.
inline constexpr std::size_t kMaxAuthenticating = 64;
// From accepting a connection until its device has authenticated.
inline constexpr std::chrono::seconds kAuthenticateWithin{5};
// A session that receives nothing for half of this is pinged, and closed when
// nothing comes for the other half either.
inline constexpr std::chrono::seconds kIdleTimeout{60};
inline constexpr std::string_view kNotRunning = "the bridge is not running";
inline constexpr std::string_view kOriginRefused = "origin not allowed";

struct BridgeOptions {
  std::filesystem::path state_dir;
  // The Origin of the pages as their web view sends it; handshakes with any
  // other Origin are refused.
  std::vector<std::string> allowed_origins;
  ActionExecutor::Emit emit;
  std::chrono::milliseconds action_timeout = kActionTimeout;
  std::size_t max_connections = kMaxConnections;
  std::size_t max_authenticating = kMaxAuthenticating;
  std::chrono::milliseconds authenticate_within = kAuthenticateWithin;
  std::chrono::milliseconds idle_timeout = kIdleTimeout;
  int threads = 2;
};

class BridgeService {
 public:
  explicit BridgeService(BridgeOptions options);
  ~BridgeService();  // stops the listener and every session
  BridgeService(const BridgeService&) = delete;
  BridgeService& operator=(const BridgeService&) = delete;

  // bridge_start: the endpoint "ws://127.0.0.1:<port>". Overlapping calls are
  // serialised; a start while running returns the running endpoint.
  Result<std::string> start(std::optional<std::uint16_t> port);

  // bridge_status: {devices, endpoint, running}, keys in byte order.
  json::Value status();
  Result<std::vector<BridgeDevice>> devices();
  Result<bool> pause(std::string_view device_id, bool paused);
  Result<bool> revoke(std::string_view device_id);
  Result<PairingTicket> pairing_code(const std::vector<std::string>& scopes);
  Result<void> publish_state(protocol::OpsSnapshot snapshot, std::string viewer_id,
                             std::string link);
  // bridge_action_result.
  Result<void> action_result(std::string_view ticket, bool ok, std::string message,
                             std::optional<std::int32_t> code, std::optional<std::string> kind);

  // The running bridge, if any (for tests and the harness).
  std::optional<BridgeHandle> handle();
  std::size_t open_connections() const { return limits_->open(); }
  ActionExecutor& executor() { return *executor_; }

 private:
  std::optional<BridgeHandle> running();
  void ensure_threads();

  // Declared first so that it goes last: timers of waiting presses and the
  // sessions' sockets belong to it.
  boost::asio::io_context io_;
  BridgeOptions options_;
  std::shared_ptr<ActionExecutor> executor_;
  std::shared_ptr<ConnectionLimits> limits_;
  std::mutex start_mutex_;  // whole starts, one at a time
  std::mutex slot_mutex_;   // the bridge slot lock
  std::optional<BridgeHandle> slot_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
};

// The Origin check of a handshake: absent accepted; empty, "null", a value with
// a byte outside 0x20..0x7E (tab allowed) or one not in the list refused.
bool origin_allowed(const std::optional<std::string_view>& origin,
                    const std::vector<std::string>& allowed);

}  // namespace corvalen::bridge
