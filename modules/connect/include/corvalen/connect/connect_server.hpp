#pragma once

// Opening a connection to a community server and asking it to prove which
// server it is: resolve, TCP, TLS, the session's exporter value, a WebSocket to
// "/ws", the hello with a fresh challenge, and the server's first envelope. The
// proof is checked by the caller against the pin (server-identity).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/connect/net_runtime.hpp"
#include "corvalen/connect/resolver.hpp"
#include "corvalen/connect/trust_roots.hpp"
#include "corvalen/server-identity/proof.hpp"

namespace corvalen::connect {

// The most UTF-8 bytes one text frame may carry, in either direction.
inline constexpr std::size_t kFrameLimit = 1048576;

// The open WebSocket over TLS; only this module looks inside.
struct Channel;

// A server that answered the challenge. Nothing is verified yet.
struct ConnectedServer {
  std::shared_ptr<Channel> channel;
  std::array<std::uint8_t, 32> exporter{};
  std::string name;   // of the challenge as sent
  std::string nonce;  // of the challenge as sent
  server_identity::ServerIdentityProof proof;
};

struct ConnectOptions {
  std::string client_version;  // the program's version, sent in the hello
  // How long the server has to answer the hello, counted from the moment it
  // was sent.
  std::chrono::steady_clock::duration answer_deadline = std::chrono::seconds(20);
  // How long reaching the server may take, up to the hello sent: the TCP
  // connection, the TLS handshake and the WebSocket upgrade. A server that
  // takes the connection and then says nothing is given up on here.
  std::chrono::steady_clock::duration reach_deadline = std::chrono::seconds(20);
};

// Called once with the outcome of an open.
using ConnectDone = std::function<void(Result<ConnectedServer>)>;

// The label of the exporter value the proof binds; its context is absent, not
// empty (the two differ under TLS 1.2).
inline constexpr std::string_view kExporterLabel = "EXPORTER-corvalen-server-identity";

// Opens, under a TLS configuration made for this call alone, and hands the
// server's answer to `done`. Nothing waits on the network: the resolver is
// asked on the calling thread, everything after it runs on the runtime, and
// `done` is called there (or at once, on the calling thread, when the name
// does not resolve). Every failure closes the socket without a closing
// handshake of either protocol and is one of the user sentences below, its
// code telling an unreachable server (Unavailable), a timeout (Timeout), a
// refused certificate or missing proof (Unauthorized), a server speaking
// nonsense (Protocol) and a runtime that went away first (Cancelled) apart.
void connect_server(NetRuntime& runtime, std::string_view name, const ServerResolver& resolver,
                    const SharedRoots& roots, const ConnectOptions& options, ConnectDone done);

// The sentences a failed open shows.
std::string no_address_text(std::string_view name);
std::string unreachable_text(std::string_view detail);
std::string no_proof_text();
// Why a connection ends on a server's frame over kFrameLimit: of `size` bytes,
// or, when it was given up on before its end, of unknown length.
std::string frame_over_limit_text(std::optional<std::uint64_t> size);

}  // namespace corvalen::connect
