#pragma once

// A community server for tests, on 127.0.0.1 and a port the system picks: TLS
// (Asio SSL) with a certificate made at test time, a WebSocket at "/ws", and an
// identity answer whose behaviour a scenario chooses. After a good answer it
// echoes every text frame, except the commands below, which make it send what
// a test needs:
//   "!text:<t>"    sends the text frame <t>
//   "!big:<n>"     sends a text frame of n bytes
//   "!binary:<n>"  sends a binary frame of n bytes
//   "!close"       closes the WebSocket with a close frame
//   "!drop"        drops the TCP connection
//   "!endless"     sends one text message in fragments that never end
// It records, per connection, the opening request, every message received and
// how the client's side ended, so a test can see that a client sent nothing
// more than it should.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "test_pki.hpp"

namespace corvalen::connect::testing {

enum class Scenario {
  Honest,           // signs the transcript of this session with its identity key
  OtherKey,         // presents and signs with another, self-consistent key
  EmptyContext,     // signs over the exporter taken with an empty (not absent) context
  Replayed,         // repeats the proof it sent on its previous connection
  WrongName,        // signs another name than the one asked
  WrongNonce,       // signs another nonce than the one sent
  UnreadableProof,  // an identity envelope whose payload is {}
  WelcomeFirst,     // a welcome envelope, then a good identity answer
  CloseAfterHello,  // a WebSocket close right after the hello
  NotJson,          // a text frame that is no JSON
  TcpDrop,          // drops the TCP connection after the hello
  Silent,           // never answers
  PingBinaryFirst,  // a ping and a binary frame, then a good identity answer
  BinaryOnly,       // a binary frame every 50 ms for 10 s, never an identity answer
  SilentUpgrade,    // completes TLS, then never answers the WebSocket upgrade
  OversizedAnswer,  // answers the hello with a text frame one byte over the frame limit
};

// An Ed25519 key: 32 secret bytes and 32 public bytes.
struct IdentityKey {
  std::vector<std::uint8_t> secret;
  std::vector<std::uint8_t> public_key;
  std::string public_text() const;  // padded standard Base64
  std::string key_id() const;
};

IdentityKey rfc8032_test1_key();  // the public test key of RFC 8032, section 7.1
IdentityKey generate_identity_key();

struct ServerConfig {
  ServerCredentials credentials;
  Scenario scenario = Scenario::Honest;
  IdentityKey identity = rfc8032_test1_key();
  int max_tls_version = 0;  // e.g. TLS1_2_VERSION; 0 = the library's highest
  unsigned threads = 1;
};

// What one connection brought.
struct ConnectionRecord {
  std::string tls_failure;            // the handshake's error, when it failed
  std::string request;                // the WebSocket opening request, headers only
  std::vector<std::string> messages;  // text frames, in order ("<binary n>" for binary)
  std::string ending;                 // "close frame", "close notify", "cut" or an error
  bool ended = false;
  std::string tls_version;  // "TLSv1.2", "TLSv1.3"
};

// A server that takes TCP connections and never says a word: a listening
// socket on 127.0.0.1 that nobody accepts on, so the system completes the
// connections and they wait. Closing it resets them.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      port_ = 0;
    else
      port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

class TestServer {
 public:
  explicit TestServer(ServerConfig config);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const;
  std::string address() const;  // "127.0.0.1:<port>"
  void set_scenario(Scenario scenario);

  // The records of every connection accepted so far.
  std::vector<ConnectionRecord> records() const;
  // Waits (bounded) until `count` connections have been accepted and ended.
  std::vector<ConnectionRecord> wait_for_ended(
      std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20)) const;
  // Waits (bounded) until `count` connections have been accepted.
  bool wait_for_accepted(std::size_t count,
                         std::chrono::seconds limit = std::chrono::seconds(20)) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corvalen::connect::testing
