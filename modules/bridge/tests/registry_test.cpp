/*
 * Follows a device through the registry: a pairing code is issued, exchanged for a device and
 * credential, and the device then authenticates, is paused or is revoked. The clock is passed in
 * on each call that needs it, so expiry is tested to the millisecond without waiting. Pending
 * codes and devices live in the registry object, and many tests inspect it directly after a call
 * to see what a success or a refusal left behind. Digest, time and error texts are checked too.
 */
#include <gtest/gtest.h>

#include <regex>

#include "corvalen/bridge/registry.hpp"
#include "corvalen/bridge/time_text.hpp"

namespace corvalen::bridge {
namespace {

// In UTC this is 2023-11-14T22:13:20Z, a whole second, so the fractions in expected texts come
// from the offsets added below.
constexpr std::int64_t kRegistryNow = 1700000000000;

// Uses EXPECT because the fatal ASSERT macros return without a value, which a function with a
// result does not allow.
BridgeRegistry with_code(std::vector<std::string> scopes = {"action:order"}) {
  BridgeRegistry r;
  EXPECT_TRUE(begin_pairing(r, scopes, "ws://127.0.0.1:8799", kRegistryNow));
  return r;
}

// The result must hold an error; callers use this where a refusal is expected.
BridgeError error_of(const auto& result) {
  return result.error();
}

TEST(Registry, ScopesAreKeptAsGivenAndUnknownOnesRefused) {
  BridgeRegistry r;
  auto twice = begin_pairing(r, {"action:order", "action:order"}, "ws://e", kRegistryNow);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->scopes, (std::vector<std::string>{"action:order", "action:order"}));
  EXPECT_EQ(r.pending[0].scopes, twice->scopes);
  EXPECT_EQ(twice->endpoint, "ws://e");
  EXPECT_EQ(twice->expires_at, format_unix_ms(kRegistryNow + 120000));
  EXPECT_TRUE(std::regex_match(twice->code, std::regex("[0-9]{6}")));
  // A code lives 120000 ms, which is two minutes.
  EXPECT_EQ(r.pending[0].expires_ms, kRegistryNow + 120000);

  // Scopes are compared exactly: an empty list, a capital letter, a leading blank or one unknown
  // name among good ones refuses the whole request.
  for (const auto& scopes : std::vector<std::vector<std::string>>{
           {}, {"Action:order"}, {"action:order", "state:read"}, {" action:order"}}) {
    auto refused = begin_pairing(r, scopes, "ws://e", kRegistryNow + 200000);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), BridgeError::make(BridgeErrorKind::BadRequest, "unknown scope"));
  }
  // A refused request prunes nothing; the next good one prunes the expired code.
  EXPECT_EQ(r.pending.size(), 1u);
  // This is the exact millisecond at which the first code expires, and it is already pruned.
  ASSERT_TRUE(begin_pairing(r, {"overlay:control"}, "ws://e", kRegistryNow + 120000));
  ASSERT_EQ(r.pending.size(), 1u);
  EXPECT_EQ(r.pending[0].scopes, std::vector<std::string>{"overlay:control"});

  // The number is taken modulo 1000000 and padded to six digits, so 4294967295 gives 967295.
  EXPECT_EQ(pairing_code_from(4217), "004217");
  EXPECT_EQ(pairing_code_from(4294967295u), "967295");
}

TEST(Registry, CodesAreUniqueAmongPendingOnes) {
  BridgeRegistry r;
  // All requests share one instant, so no code expires and all 300 stay pending together.
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(begin_pairing(r, {"action:order"}, "", kRegistryNow));
  std::set<std::string> codes;
  for (const auto& p : r.pending) codes.insert(p.code);
  EXPECT_EQ(codes.size(), 300u);
}

TEST(Registry, CompletingAPairing) {
  auto r = with_code({"action:order", "state:read:operation"});
  // Copied first, because a successful pairing removes the pending entry that holds it.
  const std::string code = r.pending[0].code;
  auto paired = complete_pairing(r, code, " Deck 1 ", "streamdeck", kRegistryNow + 500);
  ASSERT_TRUE(paired);
  const BridgeDevice& d = paired->device;
  EXPECT_TRUE(std::regex_match(d.device_id, std::regex("dev_[0-9a-f]{12}7[0-9a-f]{19}")));
  // Outer blanks are trimmed and the inner one is kept.
  EXPECT_EQ(d.label, "Deck 1");
  EXPECT_EQ(d.device_kind, "streamdeck");
  EXPECT_EQ(d.scopes, (std::vector<std::string>{"action:order", "state:read:operation"}));
  EXPECT_EQ(d.paired_at, "2023-11-14T22:13:20.5Z");
  EXPECT_EQ(d.last_seen_at, d.paired_at);
  EXPECT_FALSE(d.revoked);
  EXPECT_FALSE(d.paused);
  // The credential is 64 hex digits in two runs of 32, each with a 4 in thirteenth place, where a
  // UUID without dashes has its version digit.
  EXPECT_TRUE(
      std::regex_match(paired->credential, std::regex("[0-9a-f]{12}4[0-9a-f]{31}4[0-9a-f]{19}")));
  ASSERT_EQ(r.devices.size(), 1u);
  // The device entry stores the digest; the plain credential is handed back in the pairing result.
  EXPECT_EQ(r.devices[0].credential_digest, sha256_hex(paired->credential));
  EXPECT_TRUE(std::regex_match(r.devices[0].credential_digest, std::regex("[0-9a-f]{64}")));
  // A new bucket starts full: capacity 10, five tokens a second, ten tokens, stamped with the
  // pairing time.
  EXPECT_EQ(r.devices[0].bucket, (TokenBucket{10, 5, 10.0, kRegistryNow + 500}));
  EXPECT_TRUE(r.devices[0].recent_keys.empty());
  EXPECT_TRUE(r.pending.empty());

  // Only 600 ms have passed, so the refusal comes from the code being used and not from expiry.
  auto again = complete_pairing(r, code, "Deck", "phone", kRegistryNow + 600);
  EXPECT_EQ(error_of(again),
            BridgeError::make(BridgeErrorKind::Gone, "pairing code unknown or already used"));
}

TEST(Registry, KindAndLabelChecksKeepTheCode) {
  auto r = with_code();
  const std::string code = r.pending[0].code;
  const std::string bad_label = "label must be 1–64 characters";
  struct Case {
    std::string label, kind, error;
  };
  // Kinds are case-sensitive. The label of blanks includes U+00A0 and U+3000, so trimming must
  // know Unicode spaces for it to end up empty.
  const Case refused[] = {
      {"Deck", "Phone", "unknown device kind"},
      {"Deck", "", "unknown device kind"},
      {std::string(65, 'a'), "phone", bad_label},
      {" \t\u00a0\u3000 ", "phone", bad_label},
      {"", "phone", bad_label},
  };
  for (const auto& c : refused) {
    // Every case tries the same code, which works as a check only because a refusal leaves it
    // pending.
    auto result = complete_pairing(r, code, c.label, c.kind, kRegistryNow);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, c.error) << c.label << "/" << c.kind;
    EXPECT_EQ(result.error().kind, BridgeErrorKind::BadRequest);
    EXPECT_EQ(r.pending.size(), 1u);
  }
  EXPECT_EQ(bad_label.size(), 31u);  // the dash is U+2013

  std::string euros;
  // These 64 characters take 192 bytes, so a limit counted in bytes would refuse them.
  for (int i = 0; i < 64; ++i) euros += "€";
  for (const std::string& ok : {std::string(64, 'a'), euros}) {
    // Each good label needs its own registry, since success uses up the code.
    auto fresh = with_code();
    auto result = complete_pairing(fresh, fresh.pending[0].code, ok, "phone", kRegistryNow);
    ASSERT_TRUE(result) << ok;
    EXPECT_EQ(result->device.label, ok);
  }
}

TEST(Registry, ExpiryIsInclusiveAndRemovesTheCode) {
  auto r = with_code();
  const std::string code = r.pending[0].code;
  auto late = complete_pairing(r, code, "Deck", "phone", kRegistryNow + 120000);
  EXPECT_EQ(error_of(late), BridgeError::make(BridgeErrorKind::Gone, "pairing code expired"));
  EXPECT_TRUE(r.pending.empty());
  // The clock is back before expiry, yet the code is unknown: the late attempt removed it.
  EXPECT_EQ(complete_pairing(r, code, "Deck", "phone", kRegistryNow).error().message,
            "pairing code unknown or already used");

  auto on_time = with_code();
  EXPECT_TRUE(
      complete_pairing(on_time, on_time.pending[0].code, "Deck", "phone", kRegistryNow + 119999));
}

TEST(Registry, WrongCodesVoidEveryPendingPairing) {
  auto r = with_code();
  ASSERT_TRUE(begin_pairing(r, {"action:request"}, "", kRegistryNow));
  const std::string code = r.pending[0].code;
  const std::string wrong = code == "000000" ? "000001" : "000000";
  // Kind and label failures do not count as guesses.
  for (int i = 0; i < 10; ++i)
    EXPECT_FALSE(complete_pairing(r, wrong, "Deck", "Phone", kRegistryNow));
  // Four wrong codes leave both pairings in place; the fifth clears them all, so even the right
  // code fails afterwards.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(complete_pairing(r, wrong, "Deck", "phone", kRegistryNow).error().message,
              "pairing code unknown or already used");
    EXPECT_EQ(r.pending.size(), 2u);
  }
  EXPECT_FALSE(complete_pairing(r, wrong, "Deck", "phone", kRegistryNow));
  EXPECT_TRUE(r.pending.empty());
  EXPECT_EQ(complete_pairing(r, code, "Deck", "phone", kRegistryNow).error().message,
            "pairing code unknown or already used");

  // A new code starts the count again.
  ASSERT_TRUE(begin_pairing(r, {"action:order"}, "", kRegistryNow));
  const std::string fresh = r.pending[0].code;
  // With a letter added, the guess has seven characters and cannot equal a six-digit code. Four
  // misses stay below the limit of five.
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(complete_pairing(r, fresh + "x", "Deck", "phone", kRegistryNow));
  EXPECT_TRUE(complete_pairing(r, fresh, "Deck", "phone", kRegistryNow));
}

TEST(Registry, AuthenticationPauseAndRevocation) {
  auto r = with_code();
  auto paired = complete_pairing(r, r.pending[0].code, "Deck", "phone", kRegistryNow);
  ASSERT_TRUE(paired);
  const std::string id = paired->device.device_id;
  const std::string cred = paired->credential;

  EXPECT_EQ(authenticate_device(r, "dev_nope", cred, kRegistryNow).error().message,
            "unknown device");
  EXPECT_EQ(authenticate_device(r, id, cred + "0", kRegistryNow).error().message, "bad credential");
  EXPECT_EQ(authenticate_device(r, id, "", kRegistryNow).error().kind,
            BridgeErrorKind::Unauthorized);

  // A paused device can still authenticate and have its last-seen time updated; the returned
  // record carries the flag.
  EXPECT_TRUE(set_device_paused(r, id, true));
  auto paused = authenticate_device(r, id, cred, kRegistryNow + 1000);
  ASSERT_TRUE(paused);
  EXPECT_TRUE(paused->paused);
  EXPECT_EQ(paused->last_seen_at, format_unix_ms(kRegistryNow + 1000));

  EXPECT_FALSE(revoke_device(r, "dev_nope"));
  EXPECT_FALSE(set_device_paused(r, "dev_nope", true));
  EXPECT_TRUE(revoke_device(r, id));
  // Revoking again still returns true, so the result tells whether the device exists, not whether
  // anything changed.
  EXPECT_TRUE(revoke_device(r, id));
  // The credential is compared before revocation is looked at, so a caller with a wrong one does
  // not learn that the device is revoked.
  EXPECT_EQ(authenticate_device(r, id, "wrong", kRegistryNow).error().message, "bad credential");
  EXPECT_EQ(authenticate_device(r, id, cred, kRegistryNow).error().message, "device revoked");
  // Clearing the pause works on a revoked device but does not bring it back.
  EXPECT_TRUE(set_device_paused(r, id, false));
  auto listed = list_bridge_devices(r);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].revoked);
  EXPECT_FALSE(listed[0].paused);
  // Pairing, pausing and revoking leave the action sequence alone.
  EXPECT_EQ(r.seq, 0u);
}

TEST(Registry, DigestAndTimeTexts) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  EXPECT_FALSE(constant_time_equal("abc", "ab"));

  // The pairs sit on both sides of each limit. One millisecond before year 0 or after year 9999
  // gives empty text, and the 64-bit extremes must do so as well. Leading zeros of the fraction
  // stay (.007), trailing ones go (.12).
  const std::pair<std::int64_t, const char*> times[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1700000000123, "2023-11-14T22:13:20.123Z"},
      {1700000000500, "2023-11-14T22:13:20.5Z"},
      {1700000000007, "2023-11-14T22:13:20.007Z"},
      {1700000000120, "2023-11-14T22:13:20.12Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {-62167219200000, "0000-01-01T00:00:00Z"},
      {-62167219200001, ""},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, ""},
      {std::numeric_limits<std::int64_t>::min(), ""},
      {std::numeric_limits<std::int64_t>::max(), ""},
  };
  for (auto [ms, text] : times) EXPECT_EQ(format_unix_ms(ms), text) << ms;

  EXPECT_EQ(bridge_error_message(BridgeError::rate_limited(250)),
            "rate limited; retry after 250 ms");
  EXPECT_EQ(bridge_error_code(BridgeErrorKind::Gone), 410);
  EXPECT_EQ(bridge_error_code(BridgeErrorKind::RateLimited), 429);
}

TEST(Registry, ANewOverlayReplacesTheRevokedOnes) {
  BridgeRegistry r;
  // Runs a whole pairing for the given kind and returns the new device's id; the code is used one
  // millisecond after it is issued.
  auto pair = [&](std::string_view kind) {
    auto ticket = begin_pairing(r, {"state:read:operation"}, "ws://127.0.0.1:8799", kRegistryNow);
    EXPECT_TRUE(ticket);
    auto paired = complete_pairing(r, ticket->code, "Device", kind, kRegistryNow + 1);
    EXPECT_TRUE(paired);
    return paired->device.device_id;
  };
  const std::string deck = pair("streamdeck");
  revoke_device(r, deck);
  std::string overlay = pair("overlay");
  // Each round revokes the current overlay and pairs another. Four overlays are made in all, yet
  // only the last is listed. The revoked deck stays, so the replacement is limited to the overlay
  // kind.
  for (int start = 0; start < 3; ++start) {
    revoke_device(r, overlay);
    overlay = pair("overlay");
  }
  const auto devices = list_bridge_devices(r);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].device_id, deck);
  EXPECT_TRUE(devices[0].revoked);
  EXPECT_EQ(devices[1].device_id, overlay);
  EXPECT_FALSE(devices[1].revoked);
}

}  // namespace
}  // namespace corvalen::bridge
