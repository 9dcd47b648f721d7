#pragma once

// The one type a connection lives in: the TLS configuration made for it and the
// WebSocket over TLS over TCP, bound to one strand of the network runtime.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "corvalen/connect/connect_server.hpp"

namespace corvalen::connect {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;
using TlsSocket = asio::ssl::stream<asio::basic_stream_socket<tcp, Strand>>;
using WebSocket = websocket::stream<TlsSocket>;

struct Channel {
  // The TLS stream takes its settings from the context when it is made, so the
  // context comes fully configured.
  Channel(Strand on, asio::ssl::context configured)
      : strand(on), tls(std::move(configured)), ws(on, tls) {}

  auto& socket() { return beast::get_lowest_layer(ws); }

  // Closes the TCP connection at once: no close frame, no TLS close notice.
  void drop() {
    boost::system::error_code ignored;
    socket().close(ignored);
  }

  Strand strand;
  asio::ssl::context tls;
  WebSocket ws;
};

}  // namespace corvalen::connect
