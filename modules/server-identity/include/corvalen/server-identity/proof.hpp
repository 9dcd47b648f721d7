#pragma once

// A server's proof, inside the very TLS connection that carries the traffic,
// that it holds the Ed25519 key pinned for its name: it signs a transcript that
// binds the protocol label, the asked name, the client's fresh nonce and the
// connection's TLS exporter value, so a proof made for one connection never
// verifies on another.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvalen/json/json.hpp"
#include "corvalen/server-identity/pin.hpp"

namespace corvalen::server_identity {

inline constexpr std::string_view kTranscriptLabel = "corvalen-server-identity-v1";

// 32 bytes from the system random source as padded standard Base64 (44
// characters), or "could not generate a nonce".
Result<std::string> new_nonce();

// What the client asked on one connection.
struct IdentityChallenge {
  std::string name;
  std::string nonce;  // as new_nonce made it
};

// The server's answer. The reader only checks the JSON shape (an object with the
// three keys, or an array of three texts); the contents are the verification's.
struct ServerIdentityProof {
  std::string key_id;
  std::string public_key;  // padded standard Base64 of the raw 32-byte key
  std::string signature;   // padded standard Base64 of the 64-byte signature

  friend bool operator==(const ServerIdentityProof&, const ServerIdentityProof&) = default;
};

std::expected<ServerIdentityProof, json::Error> read_identity_proof(const json::Value& payload);

// Why a proof was refused.
struct NotSecured {};
struct WrongIdentity {
  std::string expected_key_id;   // the pin's
  std::string presented_key_id;  // the proof's
};
struct ProofFails {};
struct DifferentQuestion {};
struct NeverSeen {};
struct Unreadable {
  std::string detail;
};
using IdentityVerdict =
    std::variant<NotSecured, WrongIdentity, ProofFails, DifferentQuestion, NeverSeen, Unreadable>;

struct Verified {};
struct Refused {
  IdentityVerdict verdict;
};
using IdentityOutcome = std::variant<Verified, Refused>;

// The sentence the user sees for a refusal.
std::string verdict_text(const IdentityVerdict& verdict);

// Length-prefixed (32-bit big-endian) label, name, nonce and exporter value.
std::vector<std::uint8_t> identity_transcript(std::span<const std::uint8_t> name,
                                              std::span<const std::uint8_t> nonce,
                                              std::span<const std::uint8_t> exporter);

// Checks a proof against the pin of the asked name. With a pin, the signature
// must verify under the pinned key; without one, a good proof is still refused
// (NeverSeen), because nothing vouches for the key. Keeps no state.
IdentityOutcome verify_identity_proof(std::string_view asked_name,
                                      const IdentityChallenge& challenge,
                                      std::span<const std::uint8_t> exporter,
                                      const ServerIdentityProof& proof,
                                      const std::optional<Pin>& pin);

}  // namespace corvalen::server_identity

template <>
struct corvalen::json::Record<corvalen::server_identity::ServerIdentityProof> {
  using T = corvalen::server_identity::ServerIdentityProof;
  static constexpr std::string_view name = "ServerIdentityProof";
  static constexpr auto fields = std::tuple{
      required("keyId", &T::key_id),
      required("publicKey", &T::public_key),
      required("signature", &T::signature),
  };
};
