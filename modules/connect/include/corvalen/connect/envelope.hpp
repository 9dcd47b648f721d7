#pragma once

// The frame every message on a community server's WebSocket travels in: a small
// header (version, kind, optional id, stream and sequence number) around a free
// JSON payload. The native side writes one frame itself, the hello, and reads
// one, the server's identity answer; after that frames pass through unread.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::connect {

enum class EnvelopeKind : std::uint8_t {
  Req,
  Res,
  Event,
  Ack,
  Ping,
  Pong,
  Hello,
  Welcome,
  Identity,
  Error,
};

struct Envelope {
  std::uint16_t v = 1;
  EnvelopeKind kind = EnvelopeKind::Hello;
  std::optional<std::string> id;
  std::optional<std::string> stream;
  std::optional<std::uint64_t> seq;
  json::Value payload;

  friend bool operator==(const Envelope&, const Envelope&) = default;
};

// Compact JSON text; absent id, stream and seq leave no key at all.
std::string write_envelope(const Envelope& envelope);

// One whole text frame, object or array form; failures are the JSON reader's
// texts with their line and column.
std::expected<Envelope, json::Error> read_envelope(std::string_view text);

// ---- the hello ---------------------------------------------------------------

enum class ClientCapability : std::uint8_t {
  Presence,
  Typing,
  Receipts,
  Resume,
  Deflate,
  BinaryCodec
};

struct ClientInfo {
  std::string name;
  std::string version;
  std::string platform;
};

struct StreamCursor {
  std::string stream;
  std::uint64_t seq = 0;
};

struct ResumeState {
  std::string session;
  std::vector<StreamCursor> cursors;
};

struct HelloChallenge {
  std::string name;
  std::string nonce;
};

struct HelloPayload {
  std::vector<std::uint16_t> protocol_versions;
  std::vector<ClientCapability> client_caps;
  std::optional<std::string> auth;
  std::optional<ResumeState> resume;
  ClientInfo client;
  std::optional<HelloChallenge> identity_challenge;
};

// The payload as a JSON object value, so its members (and those of every object
// inside it) stand sorted by key in the frame text.
json::Value hello_to_json(const HelloPayload& hello);

// What this build says about itself in the hello.
inline constexpr std::string_view kClientName = "corvalen";
inline constexpr std::string_view kClientPlatform = "linux";

// The hello the connect client sends: version 1, no capabilities, the client
// description and the identity challenge.
Envelope hello_envelope(std::string_view client_version, std::string_view name,
                        std::string_view nonce);

}  // namespace corvalen::connect

template <>
struct corvalen::json::Enum<corvalen::connect::EnvelopeKind> {
  static constexpr std::string_view name = "EnvelopeKind";
  static constexpr std::array<std::string_view, 10> variants{
      "req", "res", "event", "ack", "ping", "pong", "hello", "welcome", "identity", "error"};
};

template <>
struct corvalen::json::Enum<corvalen::connect::ClientCapability> {
  static constexpr std::string_view name = "ClientCapability";
  static constexpr std::array<std::string_view, 6> variants{"presence", "typing",  "receipts",
                                                            "resume",   "deflate", "binaryCodec"};
};

template <>
struct corvalen::json::Record<corvalen::connect::Envelope> {
  using T = corvalen::connect::Envelope;
  static constexpr std::string_view name = "Envelope";
  static constexpr auto fields = std::tuple{
      required("v", &T::v),           required("kind", &T::kind), optional("id", &T::id),
      optional("stream", &T::stream), optional("seq", &T::seq),   required("payload", &T::payload),
  };
};
