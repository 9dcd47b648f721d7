// Key ids, fingerprints and their comparison, and invites read, refused and
// turned into pins, with the RFC 8032 test-1 key.
#include <gtest/gtest.h>

#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "test_keys.hpp"

using namespace corvalen::server_identity;
using namespace test_keys;

namespace {

// Computes a matching check for whatever name and key it gets, even empty or malformed ones, so a
// test can reach the steps that follow the check.
std::string invite(std::string_view name, std::string_view key) {
  return std::string(kInvitePrefix) + ":" + std::string(name) + ":" + std::string(key) + ":" +
         invite_check(name, key);
}

// Gives "<read>" for an invite that was accepted, so a wrong success shows up as a plain mismatch
// of texts.
std::string parse_error(std::string_view text) {
  auto r = parse_invite(text);
  return r ? "<read>" : r.error().message;
}

TEST(KeyId, NamesTheTestKeyByDigestAndFingerprint) {
  // Ties the key's bytes to its text form first, since the lines below use one or the other.
  EXPECT_EQ(kRfc1.public_text(), kRfc1KeyText);
  EXPECT_EQ(key_id_of(kRfc1.public_key), kRfc1KeyId);
  EXPECT_EQ(display_fingerprint(kRfc1KeyText), kRfc1Fingerprint);
  // A text that is not canonical Base64 is fingerprinted as no bytes (the digest
  // of the empty string starts e3b0c442 98fc1c14).
  EXPECT_EQ(display_fingerprint("not base64"), "E3B0 C442 98FC 1C14");
}

TEST(KeyId, IsNeverPaddedNorStandardAlphabet) {
  for (int seed = 0; seed < 64; ++seed) {
    // Each key is one byte repeated 32 times. The products run from 0 to 441 and wrap at 256, so
    // seed 37 gives 259 and thus 3; as 7 is odd, the 64 keys all differ.
    Bytes key(32, static_cast<std::uint8_t>(seed * 7));
    auto id = key_id_of(key);
    // A digest of 256 bits at 6 bits a character needs 43 characters when unpadded.
    EXPECT_EQ(id.size(), 43u);
    EXPECT_EQ(id.find_first_of("+/="), std::string::npos) << id;
    // The id stands in as the server name, so the check is computed over a different text in each
    // round.
    auto check = invite_check(id, kRfc1KeyText);
    EXPECT_EQ(check.size(), 10u);
    EXPECT_EQ(check.find_first_of("+/="), std::string::npos) << check;
  }
}

TEST(KeyId, TypedFingerprintsMatchOnLettersAndDigitsOnly) {
  const std::pair<std::string_view, bool> cases[] = {
      {"21FE 31DF A154 A261", true},
      {"21fe 31df a154 a261", true},
      {"21FE31DFA154A261", true},
      {"21fe-31df-a154-a261", true},
      {"21FE.31DF_A154 . A261", true},
      {"  21FE 31DF A154 A261\n", true},
      {"", false},
      {"   ", false},
      {" - - ", false},
      {"21FE 31DF A154 A26", false},
      {"21FE 31DF A154 A2611", false},
      {"21FE 31DF A154 A26I", false},
      {"21FE 31DF A154 A261 O", false},
      {"21FE 31DF A154 A26\u00B9", false},  // superscript one is no ASCII digit
  };
  for (auto [typed, match] : cases)
    EXPECT_EQ(fingerprints_match(typed, kRfc1Fingerprint), match) << typed;
  // A letter O in place of a zero.
  EXPECT_TRUE(fingerprints_match("1230", "1230"));
  EXPECT_FALSE(fingerprints_match("123O", "1230"));
}

TEST(Invite, ReadsTheTestInviteAlsoWithWhiteSpaceAround) {
  // Compares the computed check with the one in kRfc1Invite. Tests that build their invites with
  // invite_check on both sides could miss a change in how it hashes.
  EXPECT_EQ(invite("chat.example.org", kRfc1KeyText), kRfc1Invite);
  const ServerInvite expected{"chat.example.org", std::string(kRfc1KeyId),
                              std::string(kRfc1KeyText)};
  // The ideographic space U+3000 at the end shows that trimming goes beyond ASCII white space.
  for (std::string text : {std::string(kRfc1Invite), "  " + std::string(kRfc1Invite) + "\r\n",
                           "\n\t" + std::string(kRfc1Invite) + "\u3000"}) {
    auto read = parse_invite(text);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, expected);
  }
}

// Trimming reaches only the ends of the whole invite, and the name lies between colons, so its
// spaces and its non-ASCII letter must survive.
TEST(Invite, NameIsTakenAsItStands) {
  auto read = parse_invite(invite(" Chat \u00e9 ", kRfc1KeyText));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->name, " Chat \u00e9 ");
}

// Each row expects the message of the first test that fails, so the table also fixes the order in
// parse_invite: prefix, number of fields, empty name or key, check, decoding, key length.
TEST(Invite, RefusesEachDefectWithItsText) {
  const std::string key(kRfc1KeyText);
  const std::string not_invite = "that is not a Corvalen invite";
  const std::string incomplete = "that invite is not complete \u2014 it may have been cut short";
  const std::string missing = "that invite is missing the server's name or key";
  const std::string altered =
      "that invite has been altered or did not arrive intact. Ask for it again rather than "
      "correcting it by hand.";
  const std::string good = invite("a", key);
  std::string one_changed = good;
  // The new last character depends on the old one, so it differs whatever the check ends in.
  one_changed.back() = one_changed.back() == 'x' ? 'y' : 'x';
  // Flips the case of the letters in the last 10 characters, which are the check. Base64url tells
  // the cases apart, so the comparison must not ignore them.
  std::string other_case = good;
  for (auto i = other_case.size() - 10; i < other_case.size(); ++i)
    if (std::isalpha(static_cast<unsigned char>(other_case[i]))) other_case[i] ^= 0x20;
  // One byte below and one above the 32 that a key needs. Both decode well and get a matching
  // check from invite(), so only the length test can refuse them.
  const std::string key_31 = corvalen::protocol::encode_base64(Bytes(31, 1));
  const std::string key_33 = corvalen::protocol::encode_base64(Bytes(33, 1));

  // Cutting the key to 43 characters drops its one padding sign. With the old check that reads as
  // altered; with a fresh check it gets as far as the decoder, which refuses the missing padding.
  const std::pair<std::string, std::string> cases[] = {
      {"", not_invite},
      {"corvalen-invite:v1", not_invite},
      {"corvalen-invite:v1:", not_invite},
      {"corvalen-invite:v2:a:" + key + ":" + invite_check("a", key), not_invite},
      {"CORVALEN-INVITE:V1:a:" + key + ":" + invite_check("a", key), not_invite},
      {"corvalen-invite:v1:a:" + key, incomplete},
      {good + ":more", incomplete},
      {"corvalen-invite:v1:a:b:c:d", incomplete},
      {invite("", key), missing},
      {invite("a", ""), missing},
      {"corvalen-invite:v1:a:" + key + ":", altered},
      {one_changed, altered},
      {other_case, altered},
      // A space beside a colon becomes part of the field and breaks the check.
      {"corvalen-invite:v1:a :" + key + ":" + invite_check("a", key), altered},
      {"corvalen-invite:v1:a:" + key + ": " + invite_check("a", key), altered},
      // The check is tested before the key, so a corrected key reads as altered.
      {"corvalen-invite:v1:a:" + key.substr(0, 43) + ":" + invite_check("a", key), altered},
      {invite("a", key.substr(0, 43)), "that invite's key is not readable"},
      {invite("a", "11qY AYKx"), "that invite's key is not readable"},
      {invite("a", key_31), "that invite's key is not an Ed25519 key"},
      {invite("a", key_33), "that invite's key is not an Ed25519 key"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(parse_error(text), error) << text;
}

TEST(Invite, MakesAnInvitePinOnlyFromAKeyThatBelongsToItsId) {
  auto pin = pin_from_invite("a", kRfc1KeyId, kRfc1KeyText, "2026-01-02T03:04:05Z");
  ASSERT_TRUE(pin) << pin.error().message;
  EXPECT_EQ(*pin, (Pin{"a", std::string(kRfc1KeyId), std::string(kRfc1KeyText), PinOrigin::Invite,
                       "2026-01-02T03:04:05Z"}));

  // The text fails to decode, so the id beside it is never compared.
  EXPECT_EQ(pin_from_invite("a", kRfc1KeyId, "11qY AYKx", "t").error().message,
            "the invite's key is not base64");
  const std::string mismatch = "this invite's key and key id do not belong together";
  // Both values are well formed here, but the id belongs to the other test key.
  EXPECT_EQ(pin_from_invite("a", key_id_of(kRfc2.public_key), kRfc1KeyText, "t").error().message,
            mismatch);
  // The id does belong to this 31-byte key, so the length alone causes the refusal, which shares
  // its message with a wrong id.
  const auto short_key = corvalen::protocol::encode_base64(Bytes(31, 1));
  EXPECT_EQ(pin_from_invite("a", key_id_of(Bytes(31, 1)), short_key, "t").error().message,
            mismatch);
}

}  // namespace
