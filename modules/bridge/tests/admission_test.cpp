/*
 * Exercises the decision on whether a device's button press may run. The fixture pairs a device in
 * an in-memory registry and offers two actions; each press then goes through admission with a
 * chosen key, seq, revision and clock. The tests pin the order of the checks, the token cost of
 * refusals, and how recorded keys answer repeated presses.
 */
#include <gtest/gtest.h>

#include "corvalen/bridge/admission.hpp"
#include "corvalen/bridge/time_text.hpp"

namespace corvalen::bridge {
namespace {

constexpr std::int64_t kAdmissionNow = 1700000000000;

struct Fixture {
  BridgeRegistry registry;
  std::string device_id;
  std::vector<actions::ActionDescriptor> offered;

  // The default scope covers the order action but not the transfer, so the transfer is offered yet
  // refused for its scope.
  explicit Fixture(std::vector<std::string> scopes = {"action:order"}) {
    auto t = begin_pairing(registry, scopes, "", kAdmissionNow);
    device_id =
        complete_pairing(registry, t->code, "Deck", "phone", kAdmissionNow)->device.device_id;
    registry.seq = 5;
    actions::ActionDescriptor a;
    a.id = "order:acknowledge:ord_1";
    a.scope = "action:order";
    a.expected_revision = 7;
    offered.push_back(a);
    // The descriptor is reused, so the transfer action also expects revision 7.
    a.id = "transfer:stage:trf_1";
    a.scope = "action:logistics";
    offered.push_back(a);
  }

  AdmissionResult press(std::string key, std::string action = "order:acknowledge:ord_1",
                        std::uint64_t seq = 5, std::uint64_t revision = 7,
                        std::int64_t now = kAdmissionNow) {
    return admit_action_request(registry, device_id, {action, seq, revision, key}, offered, now);
  }
  const TokenBucket& bucket() { return find_device(registry, device_id)->bucket; }
};

// Folds the three possible outcomes into one string, so that a failed expectation shows the
// refusal text.
std::string message(const AdmissionResult& r) {
  if (auto* e = std::get_if<BridgeError>(&r)) return bridge_error_message(*e);
  return std::holds_alternative<Admitted>(r) ? "admitted" : "replayed";
}

TEST(Admission, ChecksInOrder) {
  Fixture f;
  EXPECT_EQ(message(admit_action_request(f.registry, "dev_x", {"a", 0, 0, "k"}, f.offered,
                                         kAdmissionNow)),
            "unknown device");
  const std::pair<std::string, std::string> refused[] = {
      {"", "idempotencyKey required (≤ 128 chars)"},
      {std::string(129, 'k'), "idempotencyKey required (≤ 128 chars)"},
  };
  for (const auto& [key, text] : refused) EXPECT_EQ(message(f.press(key)), text);
  EXPECT_EQ(f.bucket().tokens, 10.0);  // refused before the bucket

  EXPECT_EQ(message(f.press("k1", "order:nope")), "action order:nope is not available at seq 5");
  EXPECT_EQ(message(f.press("k2", "transfer:stage:trf_1")), "scope action:logistics not granted");
  EXPECT_EQ(message(f.press("k3", "order:acknowledge:ord_1", 5, 6)),
            "revision moved: expected 6 is now 7");
  EXPECT_EQ(message(f.press("k4", "order:acknowledge:ord_1", 6)),
            "client seq is ahead of the bridge");
  // Presses k1 to k4 each took one token: 10 - 4 = 6.
  EXPECT_EQ(f.bucket().tokens, 6.0);  // refusals from the action check on used tokens
  auto conflict = std::get<BridgeError>(f.press("k5", "order:nope"));
  EXPECT_EQ(conflict.kind, BridgeErrorKind::Conflict);

  std::string wide;
  // The euro sign takes three bytes, so this key has 128 characters in 384 bytes; it is admitted
  // because the limit counts characters. The press also sends seq 0, which shows that a client
  // behind the bridge is accepted while one ahead is not.
  for (int i = 0; i < 128; ++i) wide += "€";
  auto ok = f.press(wide, "order:acknowledge:ord_1", 0, 7, kAdmissionNow + 1500);
  ASSERT_TRUE(std::holds_alternative<Admitted>(ok)) << message(ok);
  EXPECT_EQ(std::get<Admitted>(ok).action.id, "order:acknowledge:ord_1");
  EXPECT_EQ(find_device(f.registry, f.device_id)->device.last_seen_at,
            format_unix_ms(kAdmissionNow + 1500));

  set_device_paused(f.registry, f.device_id, true);
  EXPECT_EQ(message(f.press("k6")), "device paused");
  // The device is still paused here, so the answer shows that revocation is tested before the
  // pause.
  revoke_device(f.registry, f.device_id);
  EXPECT_EQ(message(f.press("k6")), "device revoked");
}

TEST(Admission, RateLimitPerDevice) {
  Fixture f;
  // Ten presses of an unknown action are refused and use the ten tokens.
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(message(f.press("k" + std::to_string(i), "nope")),
              "action nope is not available at seq 5");
  auto limited = std::get<BridgeError>(f.press("k10", "nope"));
  EXPECT_EQ(limited.kind, BridgeErrorKind::RateLimited);
  // The bucket refills five tokens a second, so an empty one needs 1000 / 5 = 200 ms for the next
  // token.
  EXPECT_EQ(limited.retry_after_ms, 200);
  EXPECT_EQ(bridge_error_message(limited), "rate limited; retry after 200 ms");

  // After 60 ms there are 0.3 tokens, so the wait should be near 140 ms; the range leaves room for
  // rounding.
  auto later = std::get<BridgeError>(f.press("k11", "nope", 5, 7, kAdmissionNow + 60));
  EXPECT_GE(later.retry_after_ms, 1);
  EXPECT_LE(later.retry_after_ms, 200);
  EXPECT_EQ(later.kind, BridgeErrorKind::RateLimited);
  EXPECT_TRUE(std::holds_alternative<Admitted>(
      f.press("k12", "order:acknowledge:ord_1", 5, 7, kAdmissionNow + 200)));
  // A clock that went back refills nothing.
  EXPECT_EQ(std::get<BridgeError>(f.press("k13", "nope", 5, 7, kAdmissionNow)).kind,
            BridgeErrorKind::RateLimited);

  // Another device has its own bucket.
  auto t = begin_pairing(f.registry, {"action:order"}, "", kAdmissionNow);
  auto other =
      complete_pairing(f.registry, t->code, "Other", "tablet", kAdmissionNow)->device.device_id;
  EXPECT_TRUE(std::holds_alternative<Admitted>(admit_action_request(
      f.registry, other, {"order:acknowledge:ord_1", 0, 7, "k"}, f.offered, kAdmissionNow)));

  // With no refill, half a token never becomes a whole one, so the wait is reported as the largest
  // value.
  find_device(f.registry, f.device_id)->bucket = {10, 0, 0.5, kAdmissionNow};
  EXPECT_EQ(std::get<BridgeError>(f.press("k14")).retry_after_ms,
            std::numeric_limits<std::int64_t>::max());
}

TEST(Admission, ReplayAndEviction) {
  Fixture f;
  ASSERT_TRUE(std::holds_alternative<Admitted>(f.press("key")));
  // Recording raises the registry's seq from 5 to 6 and stores it under the key; the replay below
  // must return that stored number.
  EXPECT_EQ(record_action(f.registry, f.device_id, "key", "order:acknowledge:ord_1"), 6u);
  const double tokens = f.bucket().tokens;
  f.offered.clear();  // the action has left the list: a replay still answers
  auto replay = f.press("key");
  ASSERT_TRUE(std::holds_alternative<Replayed>(replay));
  EXPECT_EQ(std::get<Replayed>(replay).seq, 6u);
  // A replay costs no token, so a client can repeat a press after a lost answer.
  EXPECT_EQ(f.bucket().tokens, tokens);
  EXPECT_EQ(message(f.press("key", "other")), "idempotencyKey reused for a different action");

  set_device_paused(f.registry, f.device_id, true);
  // The pause is tested before the key lookup, so even a recorded press gets no replay.
  EXPECT_EQ(message(f.press("key")), "device paused");

  // The oldest performed press is evicted, not the smallest key.
  auto& keys = find_device(f.registry, f.device_id)->recent_keys;
  // With "key" already stored, 255 more fill the table to 256. The next record pushes out "key",
  // the first one made, while "a0", which sorts before it, stays.
  for (int i = 0; i < 255; ++i)
    record_action(f.registry, f.device_id, "a" + std::to_string(i), "x");
  EXPECT_EQ(keys.size(), 256u);
  record_action(f.registry, f.device_id, "zzz", "x");
  EXPECT_EQ(keys.size(), 256u);
  EXPECT_FALSE(keys.contains("key"));
  EXPECT_TRUE(keys.contains("a0"));
  EXPECT_EQ(keys.at("zzz").seq, f.registry.seq);

  // An unknown device gets the registry's seq back instead of an error.
  EXPECT_EQ(record_action(f.registry, "dev_unknown", "k", "a"), f.registry.seq);
}

}  // namespace
}  // namespace corvalen::bridge
