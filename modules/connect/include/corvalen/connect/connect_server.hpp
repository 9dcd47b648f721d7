#pragma once

// Opening a connection to a community server and asking it to prove which
// server it is: resolve, TCP, TLS, the session's exporter value, a WebSocket to
// "/ws", the hello with a fresh challenge, and the server's first envelope. The
// proof is checked by the caller against the pin (server-identity).

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/connect/net_runtime.hpp"
#include "corvalen/connect/resolver.hpp"
#include "corvalen/connect/trust_roots.hpp"
#include "corvalen/server-identity/proof.hpp"

namespace corvalen::connect {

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
};

// The label of the exporter value the proof binds; its context is absent, not
// empty (the two differ under TLS 1.2).
inline constexpr std::string_view kExporterLabel = "EXPORTER-corvalen-server-identity";

// Opens, under a TLS configuration made for this call alone, and waits for the
// server's answer. Blocks the calling thread, which must not be one of the
// runtime's. Every failure closes the socket without a closing handshake of
// either protocol and is one of the user sentences below, its code telling an
// unreachable server (Unavailable), a timeout (Timeout), a refused certificate
// or missing proof (Unauthorized) and a server speaking nonsense (Protocol)
// apart.
Result<ConnectedServer> connect_server(NetRuntime& runtime, std::string_view name,
                                       const ServerResolver& resolver, const SharedRoots& roots,
                                       const ConnectOptions& options);

// The sentences a failed open shows.
std::string no_address_text(std::string_view name);
std::string unreachable_text(std::string_view detail);
std::string no_proof_text();

}  // namespace corvalen::connect
