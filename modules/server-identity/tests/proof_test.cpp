// Identity proofs: the transcript's bytes, every outcome of the verification in
// the order its checks run, the refusal texts, the proof's JSON shapes, nonces.
#include <gtest/gtest.h>

#include "corvalen/server-identity/key_id.hpp"
#include "corvalen/server-identity/proof.hpp"
#include "test_keys.hpp"

namespace json = corvalen::json;
using corvalen::protocol::encode_base64;
using namespace corvalen::server_identity;
using namespace test_keys;

namespace {

// Used as the name asked for, in the signed transcript and in the pins, so a test that wants a
// mismatch has to bring its own challenge.
const std::string kName = "chat.example.org";
// The nonce and the exporter have the same length but different bytes, so swapping them in the
// transcript would show.
const Bytes kNonce(32, 0x5a);
const Bytes kExporter(32, 0xe7);

Bytes bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// A proof from `holder` that presents `shown`'s key, as a server would send it.
ServerIdentityProof proof_by(const KeyPair& holder, const KeyPair& shown,
                             const Bytes& exporter = kExporter) {
  // The signature comes from the holder's secret key, while the id and key text come from `shown`.
  // When the two differ, the proof is still well formed, and only the signature check can tell.
  auto signature = sign(holder, identity_transcript(bytes_of(kName), kNonce, exporter));
  return {key_id_of(shown.public_key), shown.public_text(), encode_base64(signature)};
}

Pin pin_of(const KeyPair& key) {
  return {kName, key_id_of(key.public_key), key.public_text(), PinOrigin::Invite,
          "2026-01-01T00:00:00Z"};
}

// Built from kName and kNonce, so it has to stay below them: constants in one file are initialized
// from top to bottom.
const IdentityChallenge kChallenge{kName, encode_base64(kNonce)};

// Puts the arguments that tests vary first. The expected name is fixed to kName; the name inside
// the challenge can still differ.
IdentityOutcome verify(const ServerIdentityProof& proof, const std::optional<Pin>& pin,
                       const Bytes& exporter = kExporter,
                       const IdentityChallenge& challenge = kChallenge) {
  return verify_identity_proof(kName, challenge, exporter, proof, pin);
}

// The refusal's text, or "verified".
std::string outcome_text(const IdentityOutcome& outcome) {
  if (std::holds_alternative<Verified>(outcome)) return "verified";
  return verdict_text(std::get<Refused>(outcome).verdict);
}

// Wraps a detail in the sentence shared by all refusals for malformed input, so the cases below
// need to state only what was wrong.
std::string unreadable(std::string_view detail) {
  return "This server's answer could not be read: " + std::string(detail) + ". Nothing was sent.";
}

// The answer whenever a readable proof does not verify under the pinned key, whether the signature
// is damaged, made for another connection or made by another key.
const std::string kWrongIdentity =
    "This server is answering to the right name with the wrong identity. That is what a "
    "redirected name looks like. Nothing was sent, and your saved sign-in was not used.";
// A correct proof without a pin still ends here: it shows that the server holds the key, not that
// the key is the right one.
const std::string kNeverSeen =
    "Corvalen has never seen this server before and has nothing to check it against. Use an "
    "invite from whoever runs it.";
// Appears only without a pin. The same bad signature under a pin is reported as the wrong
// identity.
const std::string kProofFails =
    "This server's proof of identity does not check out. Nothing was sent.";
const std::string kNotSecured =
    "This server could not prove it is the one this name belongs to, because the connection is "
    "not secured the way a Corvalen name requires. Nothing was sent.";
const std::string kDifferentQuestion =
    "This server answered a different question than the one it was asked, which is what sitting "
    "in the middle of a connection looks like. Nothing was sent.";

TEST(IdentityProof, SignaturesAreRfc8032AndOneFlippedBitBreaksThem) {
  // The tests' signer gives the RFC's signature of the empty message, so what
  // the verification accepts below is plain Ed25519.
  EXPECT_EQ(sign(kRfc1, {}),
            hex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33b"
                "acc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"));
  auto proof = proof_by(kRfc1, kRfc1);
  EXPECT_EQ(outcome_text(verify(proof, pin_of(kRfc1))), "verified");
  // Flips a single bit in the decoded bytes. The signature is still 64 bytes of valid Base64, so
  // it passes the format checks and only the signature check can refuse it.
  auto raw = *corvalen::protocol::decode_base64(proof.signature);
  raw[10] ^= 1;
  proof.signature = encode_base64(raw);
  EXPECT_EQ(outcome_text(verify(proof, pin_of(kRfc1))), kWrongIdentity);
}

// Each part follows its length as four big-endian bytes. Label 4 + 27, name 4 + 1, nonce 4 + 32
// and exporter 4 + 32 add up to 108, so the nonce starts at 40 and the exporter at 76. With empty
// nonce and exporter the frame is 43 bytes, and the accented letter adds two.
TEST(IdentityProof, TranscriptIsLengthPrefixedLabelNameNonceExporter) {
  auto t = identity_transcript(bytes_of("a"), kNonce, kExporter);
  ASSERT_EQ(t.size(), 108u);
  // The lengths contain zero bytes, so the strings are built with explicit sizes. "a" is a
  // separate literal because it would otherwise be read as a further digit of the \x01 escape.
  const auto head = bytes_of(std::string("\0\0\0\x1b", 4) + std::string(kTranscriptLabel) +
                             std::string("\0\0\0\x01"
                                         "a"
                                         "\0\0\0\x20",
                                         9));
  EXPECT_EQ(Bytes(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
  EXPECT_EQ(Bytes(t.begin() + 40, t.begin() + 72), kNonce);
  EXPECT_EQ(Bytes(t.begin() + 72, t.begin() + 76), (Bytes{0, 0, 0, 32}));
  EXPECT_EQ(Bytes(t.begin() + 76, t.end()), kExporter);
  // The name goes in as its UTF-8 bytes, counted in bytes.
  EXPECT_EQ(identity_transcript(bytes_of("\u00e9"), {}, {}).size(), 43u + 2u);
}

TEST(IdentityProof, OutcomesWithAndWithoutAPin) {
  // Under the pin of the key that signed: verified, whatever well-formed key the
  // proof shows beside its own id.
  EXPECT_EQ(outcome_text(verify(proof_by(kRfc1, kRfc1), pin_of(kRfc1))), "verified");
  // The second key is shown with its own matching id, yet the proof passes, because the signature
  // is checked against the pinned key and not the one presented.
  EXPECT_EQ(outcome_text(verify(proof_by(kRfc1, kRfc2), pin_of(kRfc1))), "verified");
  // No pin: a good proof has nothing vouching for it, a bad one fails.
  EXPECT_EQ(outcome_text(verify(proof_by(kRfc1, kRfc1), std::nullopt)), kNeverSeen);
  // Without a pin the signature is checked against the key in the proof, and the second key's
  // signature does not fit the first key.
  EXPECT_EQ(outcome_text(verify(proof_by(kRfc2, kRfc1), std::nullopt)), kProofFails);
  // A proof made on another connection does not verify on this one.
  EXPECT_EQ(outcome_text(verify(proof_by(kRfc1, kRfc1, Bytes(32, 1)), pin_of(kRfc1))),
            kWrongIdentity);
}

TEST(IdentityProof, ANewSelfConsistentKeyUnderAPinIsTheWrongIdentity) {
  auto outcome = verify(proof_by(kRfc2, kRfc2), pin_of(kRfc1));
  // Has to stop the test here if it fails, since std::get on the next line would throw for a
  // verified outcome.
  ASSERT_TRUE(std::holds_alternative<Refused>(outcome));
  auto* wrong = std::get_if<WrongIdentity>(&std::get<Refused>(outcome).verdict);
  ASSERT_NE(wrong, nullptr);
  // The verdict carries both ids, the pinned one and the one presented, although its text mentions
  // neither.
  EXPECT_EQ(wrong->expected_key_id, kRfc1KeyId);
  EXPECT_EQ(wrong->presented_key_id, key_id_of(kRfc2.public_key));
  EXPECT_EQ(verdict_text(*wrong), kWrongIdentity);
}

TEST(IdentityProof, ChecksRunInOrderAndTheFirstFailureDecides) {
  const auto good = proof_by(kRfc1, kRfc1);
  // Changes a copy and returns it, so each case has one fault and `good` stays valid for the
  // others.
  auto with = [&](auto change) {
    auto p = good;
    change(p);
    return p;
  };
  // Drops the final "=", leaving 43 of 44 characters. Paired with another fault, it shows that the
  // other check runs first.
  const auto short_key = with([](auto& p) { p.public_key.pop_back(); });
  // The id is the right one; only the key text cannot be decoded.
  const auto bad_pin = Pin{kName, std::string(kRfc1KeyId), "not base64", PinOrigin::Invite, ""};
  // This text is valid Base64 for 31 bytes. It counts as a pin that verifies nothing, so the
  // result is the wrong identity and not an unreadable pin.
  const auto short_pin =
      Pin{kName, std::string(kRfc1KeyId), encode_base64(Bytes(31, 1)), PinOrigin::Invite, ""};

  struct Case {
    std::string what;
    IdentityOutcome outcome;
    std::string text;
  };
  // The name, exporter and nonce cases use the short key as a second fault, proving that those
  // three checks come before the key is read. The short key under a bad pin shows that the proof's
  // key is read before the pin. Padding is required: 64 bytes take 88 characters, and cutting the
  // last two "=" is refused. The key id is compared as text, so an added "=" breaks it.
  const Case cases[] = {
      {"name differs in case only",
       verify_identity_proof(kName, {"Chat.example.org", kChallenge.nonce}, kExporter, short_key,
                             pin_of(kRfc1)),
       kDifferentQuestion},
      {"31-byte exporter", verify(short_key, pin_of(kRfc1), Bytes(31, 0)), kNotSecured},
      {"33-byte exporter", verify(good, pin_of(kRfc1), Bytes(33, 0)), kNotSecured},
      {"no exporter", verify(good, pin_of(kRfc1), Bytes{}), kNotSecured},
      {"nonce of 31 bytes",
       verify(short_key, pin_of(kRfc1), kExporter, {kName, encode_base64(Bytes(31, 0))}),
       unreadable("the nonce is not 32 bytes")},
      {"nonce not base64", verify(good, pin_of(kRfc1), kExporter, {kName, "nonce"}),
       unreadable("the nonce is not 32 bytes")},
      {"key without its final =", verify(short_key, pin_of(kRfc1)),
       unreadable("the public key is not an Ed25519 key")},
      {"key of 33 bytes",
       verify(with([](auto& p) { p.public_key = encode_base64(Bytes(33, 2)); }), pin_of(kRfc1)),
       unreadable("the public key is not an Ed25519 key")},
      {"signature without ==", verify(with([](auto& p) { p.signature.resize(86); }), pin_of(kRfc1)),
       unreadable("the signature is not 64 bytes")},
      {"signature of 63 bytes",
       verify(with([](auto& p) { p.signature = encode_base64(Bytes(63, 0)); }), pin_of(kRfc1)),
       unreadable("the signature is not 64 bytes")},
      {"padded key id", verify(with([](auto& p) { p.key_id += "="; }), pin_of(kRfc1)),
       unreadable("the key id does not belong to the key beside it")},
      {"another key's id",
       verify(with([](auto& p) { p.key_id = key_id_of(kRfc2.public_key); }), pin_of(kRfc1)),
       unreadable("the key id does not belong to the key beside it")},
      {"pin not base64", verify(good, bad_pin), unreadable("the stored pin is unreadable")},
      {"malformed proof under a bad pin", verify(short_key, bad_pin),
       unreadable("the public key is not an Ed25519 key")},
      {"pinned key of 31 bytes", verify(good, short_pin), kWrongIdentity},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome_text(c.outcome), c.text) << c.what;
}

TEST(IdentityProof, ReadsObjectOrArrayOfThreeTexts) {
  // One-letter values are enough, because reading checks only the shape; Base64 and lengths are
  // left to the verification.
  const ServerIdentityProof expected{"k", "p", "s"};
  // Members may come in any order and unknown ones are skipped. The array form has no names, so
  // its order is fixed: key id, public key, signature.
  auto object = json::parse(R"({"signature":"s","extra":[1],"publicKey":"p","keyId":"k"})");
  EXPECT_EQ(read_identity_proof(*object), expected);
  EXPECT_EQ(read_identity_proof(*json::parse(R"(["k","p","s"])")), expected);

  // Each text is valid JSON, so the error comes from reading the proof and not from the parser.
  // Arrays that are too short and too long have different messages.
  const std::pair<std::string_view, std::string_view> failures[] = {
      {R"({"keyId":"k","publicKey":"p"})", "missing field `signature`"},
      {R"({"keyId":"k","publicKey":1,"signature":"s"})",
       "invalid type: integer `1`, expected a string"},
      {R"(["k","p"])", "invalid length 2, expected struct ServerIdentityProof with 3 elements"},
      {R"(["k","p","s","t"])", "invalid length 4, expected fewer elements in array"},
      {R"("proof")", "invalid type: string \"proof\", expected struct ServerIdentityProof"},
      {"null", "invalid type: null, expected struct ServerIdentityProof"},
  };
  for (auto [text, error] : failures) {
    auto read = read_identity_proof(*json::parse(text));
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().message, error) << text;
  }
}

TEST(IdentityProof, NoncesAreFresh32ByteTexts) {
  auto a = new_nonce();
  auto b = new_nonce();
  ASSERT_TRUE(a && b);
  // 32 bytes encode to 44 characters: 30 of them give 40, and the last two give three characters
  // and one "=".
  EXPECT_EQ(a->size(), 44u);
  EXPECT_EQ(a->back(), '=');
  EXPECT_EQ(corvalen::protocol::decode_base64(*a)->size(), 32u);
  EXPECT_NE(*a, *b);
}

}  // namespace
