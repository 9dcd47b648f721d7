/*
 * Makes the nonce for a challenge and judges the server's signed answer. The text from new_nonce
 * goes into an IdentityChallenge; the reply, once read by read_identity_proof, goes to
 * verify_identity_proof together with that challenge, the connection's exporter value and the pin,
 * if there is one. The transcript is rebuilt from the caller's own values, so the proof supplies
 * only a key, its id and a signature. Verified has a single path, a signature that holds under a
 * stored pin; any other result carries a verdict that verdict_text can put into words.
 */
#include "corvalen/server-identity/proof.hpp"

#include <array>

#include "corvalen/protocol/base64.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "crypto.hpp"

namespace corvalen::server_identity {
namespace {

constexpr std::string_view kNothingSent = " Nothing was sent.";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Writes the length first, high byte first, so the 27-byte label starts with 00 00 00 1B. The
// counts keep neighbouring fields apart: "ab" then "c" gives other bytes than "a" then "bc". A
// field must be shorter than 2^32 bytes for its count to be true.
void append_counted(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  auto n = static_cast<std::uint32_t>(bytes.size());
  out.push_back(static_cast<std::uint8_t>(n >> 24));
  out.push_back(static_cast<std::uint8_t>(n >> 16));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The decoded bytes when the text is canonical Base64 of exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_exact(std::string_view text, std::size_t size) {
  // Valid Base64 can hold any number of bytes, so the size needs its own test.
  auto raw = protocol::decode_base64(text);
  if (!raw || raw->size() != size) return std::nullopt;
  return raw;
}

Refused unreadable(std::string detail) {
  return Refused{Unreadable{std::move(detail)}};
}

}  // namespace

Result<std::string> new_nonce() {
  std::array<std::uint8_t, 32> raw{};
  // On failure no text is returned, so the zeros that fill the array at the start cannot go out as
  // a nonce.
  if (!crypto::random_bytes(raw)) return fail(ErrorCode::Internal, "could not generate a nonce");
  return protocol::encode_base64(raw);
}

std::expected<ServerIdentityProof, json::Error> read_identity_proof(const json::Value& payload) {
  return json::from_value<ServerIdentityProof>(payload);
}

std::string verdict_text(const IdentityVerdict& verdict) {
  // std::visit needs an overload for each alternative, so a verdict type added to the variant does
  // not compile until it has a sentence here.
  struct Texts {
    std::string operator()(const NotSecured&) const {
      return "This server could not prove it is the one this name belongs to, because the "
             "connection is not secured the way a Corvalen name requires." +
             std::string(kNothingSent);
    }
    std::string operator()(const WrongIdentity&) const {
      return "This server is answering to the right name with the wrong identity. That is what a "
             "redirected name looks like. Nothing was sent, and your saved sign-in was not used.";
    }
    std::string operator()(const ProofFails&) const {
      return "This server's proof of identity does not check out." + std::string(kNothingSent);
    }
    std::string operator()(const DifferentQuestion&) const {
      return "This server answered a different question than the one it was asked, which is what "
             "sitting in the middle of a connection looks like." +
             std::string(kNothingSent);
    }
    std::string operator()(const NeverSeen&) const {
      return "Corvalen has never seen this server before and has nothing to check it against. Use "
             "an invite from whoever runs it.";
    }
    std::string operator()(const Unreadable& u) const {
      return "This server's answer could not be read: " + u.detail + "." +
             std::string(kNothingSent);
    }
  };
  return std::visit(Texts{}, verdict);
}

std::vector<std::uint8_t> identity_transcript(std::span<const std::uint8_t> name,
                                              std::span<const std::uint8_t> nonce,
                                              std::span<const std::uint8_t> exporter) {
  std::vector<std::uint8_t> out;
  // Four counts of 4 bytes plus the contents. A 16-byte name with a 32-byte nonce and exporter
  // value makes 16 + 27 + 16 + 32 + 32 = 123 bytes.
  out.reserve(4 * 4 + kTranscriptLabel.size() + name.size() + nonce.size() + exporter.size());
  // The signature covers these exact bytes, so the server must use the same order and the same
  // counts. A change here makes existing signers fail.
  append_counted(out, bytes_of(kTranscriptLabel));
  append_counted(out, name);
  append_counted(out, nonce);
  append_counted(out, exporter);
  return out;
}

IdentityOutcome verify_identity_proof(std::string_view asked_name,
                                      const IdentityChallenge& challenge,
                                      std::span<const std::uint8_t> exporter,
                                      const ServerIdentityProof& proof,
                                      const std::optional<Pin>& pin) {
  if (challenge.name != asked_name) return Refused{DifferentQuestion{}};
  // An exporter value of any other length, an empty one included, cannot tie the proof to the
  // connection, so nothing is decoded.
  if (exporter.size() != 32) return Refused{NotSecured{}};

  // The fields are tested in turn, and the first bad one decides the detail the user reads.
  auto nonce = decode_exact(challenge.nonce, 32);
  if (!nonce) return unreadable("the nonce is not 32 bytes");
  auto key = decode_exact(proof.public_key, 32);
  if (!key) return unreadable("the public key is not an Ed25519 key");
  auto signature = decode_exact(proof.signature, 64);
  if (!signature) return unreadable("the signature is not 64 bytes");
  // This ties the id to the key, so the presented id in a WrongIdentity verdict is truly that of
  // the key in the proof.
  if (key_id_of(*key) != proof.key_id)
    return unreadable("the key id does not belong to the key beside it");

  // The nonce goes in as its 32 decoded bytes, not as its 44 characters of Base64.
  auto transcript = identity_transcript(bytes_of(asked_name), *nonce, exporter);

  // With a pin this block always returns, so ProofFails and NeverSeen arise only without one.
  // ed25519_verify tests the length of the pinned key, and a wrong length ends as WrongIdentity.
  if (pin) {
    auto pinned = protocol::decode_base64(pin->public_key);
    if (!pinned) return unreadable("the stored pin is unreadable");
    // What must verify is the signature under the key the user accepted; the
    // proof's own key only has to be well formed.
    if (crypto::ed25519_verify(*pinned, transcript, *signature)) return Verified{};
    return Refused{WrongIdentity{pin->key_id, proof.key_id}};
  }
  // Without a pin the proof can only be tested against its own key. Success shows that the server
  // holds that key, not that the key belongs to the name.
  if (!crypto::ed25519_verify(*key, transcript, *signature)) return Refused{ProofFails{}};
  return Refused{NeverSeen{}};
}

}  // namespace corvalen::server_identity
