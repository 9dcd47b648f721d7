#pragma once

// One device connection after its WebSocket handshake: requests are read by a
// reader of their own into a small per-session queue and answered one at a
// time; bridge events are forwarded once the device has subscribed. All of a
// session's work runs on its connection's strand.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "corvalen/bridge-listener/connection_limits.hpp"
#include "corvalen/bridge-listener/shared_state.hpp"

namespace corvalen::bridge {

using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

inline constexpr std::size_t kMaxMessageBytes = 1 << 20;
// Requests read ahead of the one being answered; beyond it reading pauses.
inline constexpr std::size_t kMaxQueuedRequests = 16;

// Runs until the connection ends. The stream's executor must be a strand.
// With a ticket, the session takes its place among the authenticated sessions
// at its first successful "bridge.auth" (a device over the cap is answered 429
// and closed), and the ticket can end the session.
boost::asio::awaitable<void> run_bridge_session(WebSocket ws, BridgeHandle handle,
                                                std::shared_ptr<ConnectionTicket> ticket = {});

}  // namespace corvalen::bridge
