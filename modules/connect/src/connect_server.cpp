/*
 * Carries out one open as a coroutine on the channel's strand: connect_server resolves the name
 * and builds the TLS settings on the calling thread, then run_connect goes from TCP to the
 * server's identity answer. One timer, with the state in ConnectDeadline, bounds first the
 * reaching and then the wait for the answer; when it expires it closes the socket, which makes the
 * pending operation fail. Failures that run_connect detects leave through `failed`, which closes
 * the socket and reports a timeout if the deadline had passed. The proof is handed over parsed but
 * unchecked.
 */
#include "corvalen/connect/connect_server.hpp"
#include "sanitizer_warnings.hpp"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <charconv>

#include "address.hpp"
#include "channel.hpp"
#include "corvalen/connect/envelope.hpp"
#include "once.hpp"
#include "openssl_text.hpp"
#include "tls_client.hpp"

namespace corvalen::connect {
namespace {

using boost::system::error_code;
using Awaitable = asio::awaitable<Result<ConnectedServer>>;

std::unexpected<Error> unreachable(ErrorCode code, std::string_view detail) {
  return fail(code, unreachable_text(detail));
}

// The deadline of the phase an open is in: reaching the server, then its
// answer. When it passes, the socket is closed under whatever waits on it.
struct ConnectDeadline {
  // Tested after awaits even when they report success, since the timer can run between an
  // operation's completion and the coroutine's resumption.
  bool expired = false;
  // Set once the outcome is fixed. Cancelling the timer does not recall a handler already queued,
  // which then arrives without an error; this flag keeps it from closing a channel already handed
  // to the caller.
  bool settled = false;
  tcp::resolver* resolving = nullptr;  // while a name is being looked up
};

// The endpoints an address text names, in the order the system gives them.
asio::awaitable<Result<std::vector<tcp::endpoint>>> endpoints_of(
    std::string address, std::shared_ptr<ConnectDeadline> deadline) {
  if (auto literal = literal_endpoint(address)) co_return std::vector<tcp::endpoint>{*literal};
  auto colon = address.rfind(':');
  if (colon == std::string::npos)
    co_return unreachable(ErrorCode::Invalid, "invalid socket address");
  std::string host = address.substr(0, colon);
  std::string_view port = std::string_view(address).substr(colon + 1);
  // from_chars takes no plus sign, so one is removed first: "+443" gives 443, while "++443",
  // "65536" and an empty port are refused.
  if (port.starts_with('+')) port.remove_prefix(1);
  std::uint16_t number = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc{} || end != port.data() + port.size())
    co_return unreachable(ErrorCode::Invalid, "invalid port value");

  tcp::resolver resolver(co_await asio::this_coro::executor);
  // During a lookup no socket is open, so dropping the channel would not end it. The timer cancels
  // the resolver through this pointer, which must be cleared before the local resolver goes away.
  deadline->resolving = &resolver;
  error_code error;
  auto results = co_await resolver.async_resolve(host, std::to_string(number),
                                                 asio::redirect_error(asio::use_awaitable, error));
  deadline->resolving = nullptr;
  if (error) co_return unreachable(ErrorCode::Unavailable, error.message());
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  co_return endpoints;
}

Awaitable run_connect(std::shared_ptr<Channel> channel, std::string name, std::string address,
                      ConnectOptions options) {
  auto deadline = std::make_shared<ConnectDeadline>();
  asio::steady_timer timer(channel->strand);
  auto arm = [&](std::chrono::steady_clock::duration limit) {
    timer.expires_after(limit);
    // The handler can run after the coroutine's frame is gone, so it shares ownership of the
    // channel and the deadline and touches no local.
    timer.async_wait([channel, deadline](const error_code& waited) {
      if (waited || deadline->settled) return;
      deadline->expired = true;
      if (deadline->resolving) deadline->resolving->cancel();
      channel->drop();
    });
  };
  // Whatever failed once the deadline had passed failed because of it.
  auto failed = [&](std::unexpected<Error> error) -> Result<ConnectedServer> {
    deadline->settled = true;
    timer.cancel();
    channel->drop();
    if (deadline->expired)
      return unreachable(ErrorCode::Timeout, "the server did not answer in time");
    return error;
  };
  error_code error;
  auto with_error = asio::redirect_error(asio::use_awaitable, error);

  arm(options.reach_deadline);
  auto endpoints = co_await endpoints_of(address, deadline);
  if (!endpoints) co_return failed(std::unexpected(endpoints.error()));
  if (endpoints->empty())
    co_return failed(unreachable(ErrorCode::Unavailable, "could not resolve to any address"));

  std::string last_error;
  bool connected = false;
  for (const auto& endpoint : *endpoints) {
    if (deadline->expired) break;
    // async_connect opens a closed socket for the endpoint's own protocol, so closing first lets
    // an IPv4 attempt follow an IPv6 one. For the same reason the loop stops on expiry: another
    // attempt would reopen what the timer closed.
    channel->drop();
    co_await channel->socket().async_connect(endpoint, with_error);
    if (!error) {
      connected = true;
      break;
    }
    last_error = error.message();
  }
  if (!connected || deadline->expired)
    co_return failed(unreachable(ErrorCode::Unavailable, last_error));
  channel->socket().set_option(tcp::no_delay(true), error);

  // The name as given, not the address dialled, is what TLS and the WebSocket upgrade use. One
  // that is neither form ends the open before any TLS byte goes out.
  if (!is_dns_name(name) && !is_ip_literal(name))
    co_return failed(unreachable(ErrorCode::Invalid, name + " is not a usable server name"));
  if (auto named = set_server_name(channel->ws.next_layer().native_handle(), name); !named)
    co_return failed(unreachable(named.error().code, named.error().message));

  co_await channel->ws.next_layer().async_handshake(asio::ssl::stream_base::client, with_error);
  if (error || deadline->expired) {
    SSL* ssl = channel->ws.next_layer().native_handle();
    // The verify result stays X509_V_OK when the handshake broke before a certificate was judged,
    // so a cut connection is Unavailable and a rejected certificate Unauthorized.
    bool refused = SSL_get_verify_result(ssl) != X509_V_OK;
    co_return failed(unreachable(refused ? ErrorCode::Unauthorized : ErrorCode::Unavailable,
                                 handshake_error(ssl, error)));
  }

  ConnectedServer server;
  // Possible only after the handshake, as the value is derived from this session's secrets. The
  // final 0 marks the context as absent; a null pointer with length 0 alone would not tell that
  // from an empty one.
  if (SSL_export_keying_material(channel->ws.next_layer().native_handle(), server.exporter.data(),
                                 server.exporter.size(), kExporterLabel.data(),
                                 kExporterLabel.size(), nullptr, 0, 0) != 1)
    co_return failed(unreachable(ErrorCode::Unauthorized,
                                 "channel binding: " + take_openssl_error("export failed")));

  // Only the standard opening headers: no user agent, subprotocol or origin.
  channel->ws.set_option(websocket::stream_base::decorator(
      [](websocket::request_type& request) { request.erase(beast::http::field::user_agent); }));
  // The server's frames are counted here and by the pump, against the
  // connection's limit, so that no message is read to its end past it.
  channel->ws.read_message_max(0);
  co_await channel->ws.async_handshake(name, "/ws", with_error);
  if (error || deadline->expired)
    co_return failed(unreachable(ErrorCode::Unavailable, "websocket: " + error.message()));

  auto nonce = server_identity::new_nonce();
  if (!nonce) co_return failed(unreachable(ErrorCode::Internal, nonce.error().message));
  server.name = name;
  server.nonce = *nonce;
  // Must live until the write has finished, because asio::buffer only refers to it.
  std::string hello = write_envelope(hello_envelope(options.client_version, name, *nonce));
  channel->ws.text(true);
  co_await channel->ws.async_write(asio::buffer(hello), with_error);
  if (error || deadline->expired)
    co_return failed(unreachable(ErrorCode::Unavailable, error.message()));

  // One deadline for the whole wait for the answer; nothing that arrives
  // renews it.
  arm(options.answer_deadline);
  while (true) {
    // One message, counted as it comes: one over the limit is given up on
    // as soon as it passes it.
    beast::flat_buffer buffer;
    bool over = false;
    do {
      co_await channel->ws.async_read_some(buffer, 64 * 1024, with_error);
      // A message of exactly 1048576 bytes passes, one byte more does not. With reads of at most
      // 65536 bytes the buffer cannot grow past 1114112.
      over = buffer.size() > kFrameLimit;
    } while (!error && !over && !channel->ws.is_message_done());
    if (deadline->expired)
      co_return failed(unreachable(ErrorCode::Timeout, "the server did not answer in time"));
    // A close frame in place of an answer counts as missing proof; a connection that merely breaks
    // is Unavailable.
    if (error == websocket::error::closed)
      co_return failed(fail(ErrorCode::Unauthorized, no_proof_text()));
    if (error) co_return failed(unreachable(ErrorCode::Unavailable, error.message()));
    if (over)
      co_return failed(unreachable(ErrorCode::Protocol, frame_over_limit_text(std::nullopt)));
    // Skipped only after the limit check, so an oversized binary message ends the open too.
    if (channel->ws.got_binary()) continue;
    deadline->settled = true;
    timer.cancel();
    auto envelope = read_envelope(beast::buffers_to_string(buffer.data()));
    if (!envelope)
      co_return failed(
          unreachable(ErrorCode::Protocol, "unreadable frame: " + envelope.error().message));
    // The first text frame decides: any other kind, a welcome or an error included, ends the open.
    if (envelope->kind != EnvelopeKind::Identity)
      co_return failed(fail(ErrorCode::Unauthorized, no_proof_text()));
    auto proof = server_identity::read_identity_proof(envelope->payload);
    if (!proof)
      co_return failed(
          fail(ErrorCode::Protocol,
               server_identity::verdict_text(server_identity::Unreadable{proof.error().message})));
    server.proof = std::move(*proof);
    server.channel = channel;
    co_return server;
  }
}

}  // namespace

std::string no_address_text(std::string_view name) {
  return std::string(name) + " does not point at a server right now. Nothing was sent.";
}

std::string unreachable_text(std::string_view detail) {
  return "Corvalen could not reach that server: " + std::string(detail) + ". Nothing was sent.";
}

// Without capital or full stop, because run_connect puts it inside unreachable_text. A size of
// 1048577 gives "the server sent a 1048577 byte frame, over the 1048576 byte limit this connection
// carries".
std::string frame_over_limit_text(std::optional<std::uint64_t> size) {
  const std::string limit = std::to_string(kFrameLimit);
  if (!size)
    return "the server sent a frame longer than the " + limit +
           " byte limit this connection carries";
  return "the server sent a " + std::to_string(*size) + " byte frame, over the " + limit +
         " byte limit this connection carries";
}

std::string no_proof_text() {
  return "That server did not prove which server it is, which a Corvalen name requires. "
         "Nothing was sent.";
}

void connect_server(NetRuntime& runtime, std::string_view name, const ServerResolver& resolver,
                    const SharedRoots& roots, const ConnectOptions& options, ConnectDone done) {
  auto address = resolver.resolve(name);
  if (!address) return done(fail(ErrorCode::Unavailable, no_address_text(name)));

  std::shared_ptr<Channel> channel;
  try {
    auto tls = client_tls(roots);
    if (!tls) return done(fail(tls.error().code, unreachable_text(tls.error().message)));
    channel = std::make_shared<Channel>(asio::make_strand(runtime.context()), std::move(*tls));
  } catch (const std::exception& e) {
    return done(fail(ErrorCode::Internal, unreachable_text(std::string("TLS: ") + e.what())));
  }
  Once<Result<ConnectedServer>> once(std::move(done), [] -> Result<ConnectedServer> {
    return fail(ErrorCode::Cancelled, unreachable_text("the connection was abandoned"));
  });
  // The coroutine, its timer and its socket share this strand, which is why ConnectDeadline needs
  // no lock.
  asio::co_spawn(channel->strand,
                 run_connect(channel, std::string(name), std::move(*address), options),
                 [once, channel](std::exception_ptr thrown, Result<ConnectedServer> result) {
                   if (thrown) {
                     // An exception bypasses `failed`, so the socket is closed here instead.
                     channel->drop();
                     result = fail(ErrorCode::Internal, unreachable_text("the connection failed"));
                   }
                   once(std::move(result));
                 });
}

}  // namespace corvalen::connect
