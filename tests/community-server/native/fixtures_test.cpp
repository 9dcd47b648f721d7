// What the test community server sends must read in the native program: its
// `ops.snapshot` answer through the snapshot reader, and its identity proof
// through the verification, under a pin of its key and without one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/base64.hpp"
#include "corvalen/protocol/snapshot.hpp"
#include "corvalen/server-identity/proof.hpp"

namespace {

namespace json = corvalen::json;
using namespace corvalen::server_identity;

json::Value read_fixture(std::string_view name) {
  std::ifstream in(std::filesystem::path(CORVALEN_SERVER_FIXTURES) / name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str());
  if (!parsed) {
    ADD_FAILURE() << name << ": " << parsed.error().message;
    return json::Value();
  }
  return std::move(*parsed);
}

std::string text_at(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member != nullptr && member->is_string() ? std::string(member->as_string()) : "";
}

TEST(CommunityServerFixtures, EverySnapshotRecordReads) {
  auto snapshot = corvalen::protocol::read_snapshot_argument(read_fixture("ops-snapshot.json"));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  // The server answers one record or more of every kind, so each record
  // table was exercised, nested lists included.
  EXPECT_FALSE(snapshot->operations.empty());
  EXPECT_FALSE(snapshot->units.empty());
  EXPECT_FALSE(snapshot->participations.empty());
  EXPECT_FALSE(snapshot->missions.empty());
  EXPECT_FALSE(snapshot->missions.front().members.empty());
  EXPECT_FALSE(snapshot->asset_definitions.empty());
  EXPECT_FALSE(snapshot->orders.empty());
  EXPECT_FALSE(snapshot->orders.front().receipts.empty());
  EXPECT_FALSE(snapshot->requests.empty());
  EXPECT_FALSE(snapshot->comms_groups.empty());
  EXPECT_FALSE(snapshot->qualifications.empty());
  EXPECT_FALSE(snapshot->member_qualifications.empty());
  EXPECT_FALSE(snapshot->event_assets.empty());
  EXPECT_FALSE(snapshot->event_assets.front().crew.empty());
  EXPECT_FALSE(snapshot->locations.empty());
  EXPECT_FALSE(snapshot->items.empty());
  EXPECT_FALSE(snapshot->positions.empty());
  EXPECT_FALSE(snapshot->log_requests.empty());
  EXPECT_FALSE(snapshot->reservations.empty());
  EXPECT_FALSE(snapshot->transfers.empty());
  EXPECT_FALSE(snapshot->transfers.front().lines.empty());
  EXPECT_FALSE(snapshot->requirements.empty());
  EXPECT_FALSE(snapshot->room_templates.empty());
  EXPECT_FALSE(snapshot->lifecycle.empty());
}

TEST(CommunityServerFixtures, IdentityProofVerifies) {
  const json::Value fixture = read_fixture("identity-proof.json");
  const json::Value* payload = fixture.find("proof");
  ASSERT_NE(payload, nullptr);
  auto proof = read_identity_proof(*payload);
  ASSERT_TRUE(proof.has_value()) << proof.error().message;
  const std::string name = text_at(fixture, "name");
  const IdentityChallenge challenge{name, text_at(fixture, "nonce")};
  auto exporter = corvalen::protocol::decode_base64(text_at(fixture, "exporter"));
  ASSERT_TRUE(exporter.has_value());

  const Pin pin{name, proof->key_id, proof->public_key, PinOrigin::Invite, "2026-01-01T00:00:00Z"};
  auto pinned = verify_identity_proof(name, challenge, *exporter, *proof, pin);
  EXPECT_TRUE(std::holds_alternative<Verified>(pinned));

  // Without a pin a good signature is still refused, as never seen, and not
  // as a proof that fails.
  auto unpinned = verify_identity_proof(name, challenge, *exporter, *proof, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<Refused>(unpinned));
  EXPECT_TRUE(std::holds_alternative<NeverSeen>(std::get<Refused>(unpinned).verdict));

  // The same proof on a connection with another exporter value does not check
  // out, even under its own key.
  auto other = *exporter;
  other[0] ^= 1;
  auto moved = verify_identity_proof(name, challenge, other, *proof, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<Refused>(moved));
  EXPECT_TRUE(std::holds_alternative<ProofFails>(std::get<Refused>(moved).verdict));
}

}  // namespace
