// A whole snapshot with every record type, in both forms, read from the
// `snapshot` argument of `bridge_publish_state`, compared field by field with the
// records written out here; the argument's rejection texts; the deep copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "snapshot_fixture.hpp"

namespace {

using namespace snapshot_test;
using namespace corvalen::protocol;

// 18446744073709551615, used as the operation's revision. It fits neither a signed 64-bit integer
// nor a double (which would round it to 2^64), so the comparison holds only if the number is read
// as unsigned 64-bit all the way.
constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
// 9223372036854775807, used as a participation's hull_pct. A detour through double would turn it
// into 2^63, one more than the type can hold.
constexpr auto kI64Max = std::numeric_limits<std::int64_t>::max();

// What snapshot_full.json holds: every list has the same record twice, once
// sent as an object and once as an array, and so have the lists inside records.
template <class T>
std::vector<T> twice(const T& record) {
  // The braces pick the initializer-list constructor, giving two separate copies. Nested calls
  // multiply: two missions with two members each make four member records, which cover all
  // pairings of outer and inner form.
  return {record, record};
}

// Builds a fresh value on each call, so a test may alter or destroy one result and compare against
// another. The values are typed in by hand and must change together with snapshot_full.json.
// Designated initializers have to follow the declaration order of the struct, and a field left out
// silently keeps its default, so a new record field needs a line here to be checked for its value.
OpsSnapshot expected_snapshot() {
  OpsSnapshot s;
  // The only root member that is not a list; the twenty assignments that follow match the
  // remaining entries of kRootKeys, in the same order.
  s.seq = 42;
  // The description holds quotes and a line break, which JSON can carry only as escapes, so
  // equality here also proves that escapes are decoded.
  s.operations = twice(Operation{
      .id = "op-1",
      .name = "Night Harvest",
      .kind = "mining",
      .description = "Phase 2 \"deep\" run\nbring tools",
      .status = "live",
      .scheduled_at = "2026-03-01T18:00:00Z",
      .started_at = "2026-03-01T18:05:00Z",
      .completed_at = "",
      .tactical_board_id = "tb-1",
      .commander_id = "usr-cmd",
      .comms_category_id = "cat-1",
      .auto_start = "at-schedule",
      .auto_join = "always",
      .created_by = "usr-author",
      .created_at = "2026-02-20T10:00:00Z",
      .updated_at = "2026-03-01T18:05:01Z",
      .revision = kU64Max,
  });
  // Both elements carry the id unit-1, and their parent unit-0 is not in the list. The reader is
  // expected to keep duplicates and dangling references as they are, not merge or reject them.
  s.units = twice(Unit{
      .id = "unit-1",
      .operation_id = "op-1",
      .name = "Alpha",
      .kind = "squad",
      .parent_id = "unit-0",
      .leader_id = "usr-lead",
      .support_radius = 2500.0,
      .notes = "holds the ridge",
      .position = -3,
      .created_at = "2026-02-21T09:00:00Z",
      .updated_at = "2026-02-22T09:00:00Z",
      .revision = 4,
  });
  // The percentages lie outside 0 to 100 on purpose of the check: 150, -20 and the largest signed
  // value must arrive unchanged, so clamping in the reader would fail this test.
  s.participations = twice(Participation{
      .operation_id = "op-1",
      .account_id = "usr-7",
      .unit_id = "unit-1",
      .role = "pilot",
      .callsign = "Kestrel",
      .rsvp = "yes",
      .checked_in_at = "2026-03-01T17:55:00Z",
      .operational_state = "active",
      .state_changed_at = "2026-03-01T18:10:00Z",
      .state_source = "self",
      .state_note = "on station",
      .current_asset_id = "ea-1",
      .current_asset_label = "Prospector 2",
      .crew_station = "pilot seat",
      .fuel_pct = 150,
      .ammo_pct = -20,
      .hull_pct = kI64Max,
      .resources_updated_at = "2026-03-01T18:11:00Z",
      .location = "Daymar",
      .location_updated_at = "2026-03-01T18:12:00Z",
      .joined_at = "2026-02-25T12:00:00Z",
      .updated_at = "2026-03-01T18:12:30Z",
      .revision = 12,
  });
  // Progress is -5 and must stay negative, as with the percentages above. The members sit in the
  // middle of the record, so in array form a nested list has to be read without shifting the
  // fields after it.
  s.missions = twice(Mission{
      .id = "mis-1",
      .operation_id = "op-1",
      .title = "Recover the beacon",
      .kind = "salvage",
      .description = "Beacon lost near Yela",
      .system = "Stanton",
      .location = "Yela belt",
      .risk = "high",
      .reward = "12000 aUEC",
      .status = "active",
      .progress = -5,
      .leader_id = "usr-lead",
      .team_slots = 4,
      .members = twice(MissionMember{
          .account_id = "usr-7", .role = "scout", .joined_at = "2026-02-26T08:00:00Z"}),
      .starts_at = "2026-03-02T18:00:00Z",
      .expires_at = "2026-03-09T18:00:00Z",
      .activated_at = "2026-03-02T18:01:00Z",
      .completed_at = "",
      .image = "img/beacon.png",
      .comms_channel_id = "chn-9",
      .created_by = "usr-author",
      .created_at = "2026-02-27T10:00:00Z",
      .updated_at = "2026-03-02T18:01:30Z",
      .revision = 0,
  });
  // The maximum crew of -2 is below the minimum of 1; reading does not compare the two fields, it
  // only carries them over.
  s.asset_definitions = twice(AssetDefinition{
      .id = "def-1",
      .name = "Prospector",
      .manufacturer = "MISC",
      .kind = "ship",
      .asset_class = "mining",
      .game = "sc",
      .crew_min = 1,
      .crew_max = -2,
      .cargo_capacity = 32.5,
      .fungible = true,
      .catalog_entity_id = "cat-prospector",
      .created_by = "usr-admin",
      .created_at = "2026-01-01T00:00:00Z",
      .updated_at = "2026-01-02T00:00:00Z",
      .revision = 3,
  });
  s.orders = twice(Order{
      .id = "ord-1",
      .operation_id = "op-1",
      .text = "Hold at the ridge",
      .kind = "move",
      .unit_id = "unit-1",
      .priority = "high",
      .target_ref = "wp-3",
      .status = "issued",
      .issued_by = "usr-cmd",
      .issued_at = "2026-03-01T18:15:00Z",
      .updated_at = "2026-03-01T18:16:00Z",
      .receipts = twice(OrderReceipt{.account_id = "usr-7",
                                     .state = "acknowledged",
                                     .note = "copy",
                                     .updated_at = "2026-03-01T18:20:00Z"}),
      .revision = 2,
  });
  s.requests = twice(TacticalRequest{
      .id = "req-1",
      .operation_id = "op-1",
      .kind = "medevac",
      .requester_id = "usr-7",
      .unit_id = "unit-1",
      .location = "Daymar north",
      .priority = "urgent",
      .note = "two injured",
      .status = "open",
      .source = "device",
      .handler_id = "",
      .expires_at = "2026-03-01T19:00:00Z",
      .created_at = "2026-03-01T18:30:00Z",
      .updated_at = "2026-03-01T18:31:00Z",
      .revision = 1,
  });
  // The member ids are plain strings and not records, so they have no second form and are not
  // doubled. Two different ids make the order of the list count in the comparison.
  s.comms_groups = twice(CommsGroup{
      .id = "cg-1",
      .operation_id = "op-1",
      .name = "Alpha net",
      .kind = "unit",
      .unit_id = "unit-1",
      .channel_id = "chn-4",
      .member_ids = {"usr-7", "usr-8"},
      .open_to_all = false,
      .channel_kind = "text",
      .source = "template",
      .template_id = "rt-1",
      .auto_join = "members",
      .created_at = "2026-02-28T10:00:00Z",
      .updated_at = "2026-02-28T11:00:00Z",
      .revision = 5,
  });
  s.qualifications = twice(Qualification{
      .id = "q-1",
      .name = "Medic",
      .category = "support",
      .description = "Field medicine",
      .created_at = "2025-12-01T00:00:00Z",
      .updated_at = "2025-12-02T00:00:00Z",
      .revision = 7,
  });
  s.member_qualifications = twice(MemberQualification{
      .account_id = "usr-7",
      .qualification_id = "q-1",
      .granted_by = "usr-admin",
      .granted_at = "2025-12-05T00:00:00Z",
      .expires_at = "2026-12-05T00:00:00Z",
      .notes = "renew yearly",
  });
  s.event_assets = twice(EventAsset{
      .id = "ea-1",
      .operation_id = "op-1",
      .owned_asset_id = "own-3",
      .definition_id = "def-1",
      .label = "Prospector 2",
      .unit_id = "unit-1",
      .status = "ready",
      .loadout = "mining heads",
      .crew = twice(CrewStation{.station = "turret", .account_id = "usr-8"}),
      .committed_by = "usr-7",
      .created_at = "2026-02-28T12:00:00Z",
      .updated_at = "2026-02-28T13:00:00Z",
      .revision = 9,
  });
  s.locations = twice(LogisticsLocation{
      .id = "loc-1",
      .name = "Port Olisar",
      .kind = "station",
      .parent_id = "loc-0",
      .notes = "dock 4",
      .archived = true,
      .created_at = "2025-11-01T00:00:00Z",
      .updated_at = "2025-11-02T00:00:00Z",
      .revision = 11,
  });
  // The negative low_stock is kept as given; a reader that raised it to zero would break the
  // match.
  s.items = twice(LogisticsItem{
      .id = "item-1",
      .definition_id = "idef-1",
      .name = "Quantum fuel",
      .category = "fuel",
      .tracking = "bulk",
      .unit_label = "SCU",
      .owner_kind = "org",
      .owner_id = "org-1",
      .availability = "available",
      .low_stock = -2.0,
      .notes = "keep cold",
      .archived = false,
      .catalog_entity_id = "cat-qf",
      .created_at = "2025-11-03T00:00:00Z",
      .updated_at = "2025-11-04T00:00:00Z",
      .revision = 13,
  });
  // Quantities are compared exactly, with no tolerance. That works because 40, 12.5 (8 + 4 + 0.5)
  // and 0.25 have exact binary forms; the three values also differ, so swapped fields would show
  // up.
  s.positions = twice(InventoryPosition{
      .id = "pos-1",
      .item_id = "item-1",
      .location_id = "loc-1",
      .custodian_id = "usr-9",
      .quantity = 40.0,
      .reserved = 12.5,
      .checked_out = 0.25,
      .status = "held",
      .updated_at = "2025-11-05T00:00:00Z",
      .revision = 14,
  });
  // The requested 10.0 and approved 7.5 differ, so exchanging the two quantity fields cannot go
  // unnoticed.
  s.log_requests = twice(LogisticsRequest{
      .id = "lreq-1",
      .operation_id = "op-1",
      .requirement_id = "lrq-1",
      .kind = "supply",
      .item_id = "item-1",
      .category = "fuel",
      .quantity = 10.0,
      .needed_by = "2026-03-01T17:00:00Z",
      .destination_location_id = "loc-2",
      .priority = "normal",
      .notes = "for the haulers",
      .substitutes_ok = true,
      .requester_id = "usr-8",
      .status = "approved",
      .approved_quantity = 7.5,
      .approver_id = "usr-qm",
      .decision_note = "partial",
      .fulfiller_id = "usr-9",
      .created_at = "2026-02-25T00:00:00Z",
      .updated_at = "2026-02-26T00:00:00Z",
      .revision = 15,
  });
  s.reservations = twice(Reservation{
      .id = "res-1",
      .request_id = "lreq-1",
      .position_id = "pos-1",
      .item_id = "item-1",
      .quantity = 7.5,
      .destination_location_id = "loc-2",
      .assignee_id = "usr-9",
      .operation_id = "op-1",
      .status = "held",
      .expires_at = "2026-03-02T00:00:00Z",
      .created_at = "2026-02-26T01:00:00Z",
      .updated_at = "2026-02-26T02:00:00Z",
      .revision = 16,
  });
  // The crew names usr-7 twice and each line delivers 8.0 of a quantity of 7.5. Both must survive:
  // the reader neither removes repeated ids nor checks one amount against the other.
  s.transfers = twice(Transfer{
      .id = "tr-1",
      .operation_id = "op-1",
      .source_location_id = "loc-1",
      .destination_location_id = "loc-2",
      .carrier_asset_id = "ea-1",
      .carrier_label = "Prospector 2",
      .crew_ids = {"usr-7", "usr-7"},
      .escort_unit_id = "unit-1",
      .status = "in_transit",
      .notes = "",
      .eta = "2026-03-01T20:00:00Z",
      .lines = twice(TransferLine{.reservation_id = "res-1",
                                  .item_id = "item-1",
                                  .quantity = 7.5,
                                  .delivered_quantity = 8.0}),
      .created_by = "usr-qm",
      .created_at = "2026-02-27T00:00:00Z",
      .updated_at = "2026-02-27T01:00:00Z",
      .revision = 17,
  });
  s.requirements = twice(LogisticsRequirement{
      .id = "lrq-1",
      .operation_id = "op-1",
      .item_id = "item-1",
      .category = "fuel",
      .label = "Fuel for haulers",
      .quantity = -0.5,
      .priority = "high",
      .staging_location_id = "loc-1",
      .notes = "stage early",
      .created_at = "2026-02-24T00:00:00Z",
      .updated_at = "2026-02-24T01:00:00Z",
      .revision = 18,
  });
  // An empty member list must read as an empty vector, in contrast to the two ids of the comms
  // group.
  s.room_templates = twice(RoomTemplate{
      .id = "rt-1",
      .operation_id = "op-1",
      .name = "Alpha room",
      .kind = "unit",
      .channel_kind = "voice",
      .membership = "unit",
      .unit_id = "unit-1",
      .member_ids = {},
      .appears_at = "staging",
      .retention = "delete",
      .auto_join = "members",
      .position = -1,
      .notes = "per unit",
      .created_at = "2026-02-23T00:00:00Z",
      .updated_at = "2026-02-23T01:00:00Z",
      .revision = 19,
  });
  // This seq is the entry's own number, 20, and is independent of the root's 42.
  s.lifecycle = twice(LifecycleEntry{
      .seq = 20,
      .operation_id = "op-1",
      .at = "2026-03-01T18:05:00Z",
      .actor_id = "usr-cmd",
      .kind = "status",
      .from_status = "staging",
      .to_status = "live",
      .reason = "on time",
      .detail = "started by commander",
  });
  return s;
}

// Wraps the value as the arguments object of the command. The two sibling keys are present in
// every call made through here, so successful reads also show that they do not disturb the lookup
// of the snapshot key. A null passed in still leaves the key present, which gives a different
// error from leaving the key out.
json::Value arguments_with(json::Value snapshot) {
  return json::Value::object(
      {{"snapshot", std::move(snapshot)}, {"viewerId", "usr-7"}, {"link", "wss://example.org/ws"}});
}

// On a mismatch, shows both snapshots as JSON rather than as bytes.
void expect_same(const OpsSnapshot& got, const OpsSnapshot& want) {
  // A failed expectation does not stop the caller, and the JSON text is produced only when the
  // comparison fails.
  EXPECT_TRUE(got == want) << "got:\n"
                           << json::to_pretty(got) << "\nwant:\n"
                           << json::to_pretty(want);
}

TEST(SnapshotArgument, WholeSnapshotInBothFormsReadsEveryRecordField) {
  // If the file cannot be parsed, full_snapshot() returns a string holding the reason instead of
  // an object. Stopping here prints that reason, before the fixtures look up members in a value
  // that has none.
  ASSERT_TRUE(full_snapshot().is_object()) << full_snapshot().as_string();
  const auto want = expected_snapshot();

  auto from_object = read_snapshot_argument(arguments_with(object_fixture("OpsSnapshot")));
  ASSERT_TRUE(from_object) << from_object.error();
  expect_same(*from_object, want);

  // The array form is put together from kRootKeys, so a field table in another order would read a
  // list into the wrong field. Only the root changes form; the lists inside are the same as in the
  // first half and still mix both element forms.
  auto from_array = read_snapshot_argument(arguments_with(array_fixture("OpsSnapshot")));
  ASSERT_TRUE(from_array) << from_array.error();
  expect_same(*from_array, want);
}

TEST(SnapshotArgument, RejectionTexts) {
  const std::string prefix = "invalid args `snapshot` for command `bridge_publish_state`: ";
  // Makes a copy of the shared snapshot with one more element at the end of the named list. The
  // two valid elements come first, so the failure arises at index 2. The list name must be an
  // existing root key, since the result of find is dereferenced unchecked.
  auto snapshot_with = [](std::string_view list, json::Value element) {
    json::Value root = full_snapshot();
    // Plain auto copies the list, so the push does not touch the root until set stores the
    // extended list back.
    auto items = root.find(list)->as_array();
    items.push_back(std::move(element));
    root.set(std::string(list), json::Value(std::move(items)));
    return root;
  };
  json::Value operation_without_id = object_fixture("Operation");
  std::erase_if(operation_without_id.as_object(), [](const auto& m) { return m.first == "id"; });
  json::Value transfer_with_bad_line = object_fixture("Transfer");
  // In array form the second position is item_id, so "r" is accepted as reservation_id and 5 fails
  // as a non-string. The array is also two elements short, but the type error is reported because
  // position 1 is reached first.
  transfer_with_bad_line.set("lines", json::Value::array({json::Value::array({"r", 5})}));

  // Each text is what follows the shared prefix. Arguments that are no object at all count as a
  // missing key, while a key holding null or the string "{}" is a type error: text inside a string
  // is not parsed as JSON.
  const std::pair<json::Value, std::string> cases[] = {
      {json::Value::object({{"viewerId", "usr-7"}}),
       "command bridge_publish_state missing required key snapshot"},
      {json::Value("not an object"), "command bridge_publish_state missing required key snapshot"},
      {arguments_with(nullptr), "invalid type: null, expected struct OpsSnapshot"},
      {arguments_with("{}"), "invalid type: string \"{}\", expected struct OpsSnapshot"},
      // Deep failures arrive unchanged, with no hint of the list or the place.
      {arguments_with(snapshot_with("operations", operation_without_id)), "missing field `id`"},
      {arguments_with(snapshot_with("transfers", transfer_with_bad_line)),
       "invalid type: integer `5`, expected a string"},
  };
  for (const auto& [args, message] : cases) {
    auto r = read_snapshot_argument(args);
    // Must stop the test on an unexpected success, because error() may be read only when there is
    // no value.
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error().message, prefix + message);
  }

  const std::uint8_t bytes[] = {1, 2, 3};
  // The explicit span selects the overload for byte payloads, whose error speaks of the kind of
  // payload and not of the bytes in it.
  auto from_bytes = read_snapshot_argument(std::span<const std::uint8_t>(bytes));
  ASSERT_FALSE(from_bytes);
  EXPECT_EQ(from_bytes.error().message,
            prefix +
                "command bridge_publish_state expected a value for key snapshot but the IPC call "
                "used a bytes payload");
}

TEST(SnapshotArgument, CopyIsEqualAndOutlivesItsSource) {
  // Held in an optional so that the source can be destroyed before the end of the test while the
  // copy lives on.
  auto source = std::make_optional(expected_snapshot());
  OpsSnapshot copy = clone_ops_snapshot(*source);
  expect_same(copy, *source);
  // Changes a string two lists deep. If the copy shared the storage of transfers or of their
  // lines, "changed" would appear in it and the last comparison would fail.
  source->transfers[0].lines[0].item_id = "changed";
  source.reset();
  // The source is gone by now, so the copy is compared with a newly built snapshot.
  expect_same(copy, expected_snapshot());
}

}  // namespace
