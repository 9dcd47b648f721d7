/*
 * Pairs plain value structs with compile-time tables that tell the JSON reader which key fills
 * which member. A `required` row makes its key mandatory in the object form, while a `defaulted`
 * row supplies a value when the key is absent. Mission and EventAsset own their nested lists by
 * value, so copying a parent copies its members or crew too. Links between records, such as a
 * unit's operation, are plain id strings that nothing here resolves. A member and its row have to
 * change together, since the reader knows a struct through its table.
 */
#pragma once

// The core records of the operations snapshot: operations, units, participations,
// missions with their members, event assets with their crew seats, and asset
// definitions. The pages publish them; the native side only reads them, from a
// JSON object (by key) or a JSON array (by position), and never checks a value
// beyond its JSON kind: ids, statuses and times are kept exactly as sent.

#include <cstdint>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

// Units, participations, missions and event assets point here through their operation_id. Reading
// does not check that such an id matches a listed operation, so code that follows one must cope
// with finding nothing.
struct Operation {
  std::string id;
  std::string name;
  std::string kind;
  std::string description;
  std::string status;  // the bridge acts on "staging", "live" and "completing"
  // Times are carried as text and compared as text: "12:00Z" and "12:00+00:00" mean the same
  // moment but make two records unequal.
  std::string scheduled_at;
  std::string started_at;
  std::string completed_at;
  std::string tactical_board_id;
  std::string commander_id;
  std::string comms_category_id;
  std::string auto_start;
  // A missing `autoJoin` key reads as "prompt", not as the empty string this member starts with.
  // An empty string that was actually sent stays empty.
  std::string auto_join;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  // Compares member by member, bookkeeping included: two operations with the same content but
  // revisions 3 and 4 are unequal.
  friend bool operator==(const Operation&, const Operation&) = default;
};

// The parent link is an id and not a pointer, and neither a missing parent nor a loop of parents
// is looked for. A walk up the chain therefore needs its own way to stop.
struct Unit {
  std::string id;
  std::string operation_id;
  std::string name;
  std::string kind;
  std::string parent_id;
  std::string leader_id;
  // Compared exactly by operator==, without a tolerance: a computed 0.1 + 0.2 does not equal 0.3.
  double support_radius = 0;
  std::string notes;
  // Signed, so -1 can be held, and two units may share a position. Code that sorts by it has to
  // settle ties itself.
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const Unit&, const Unit&) = default;
};

// One account taking part in one operation; it has no id of its own and is found
// by its operation and account.
struct Participation {
  // Forms the lookup key together with account_id, but reading does not enforce uniqueness: the
  // same pair sent twice gives two records.
  std::string operation_id;
  std::string account_id;
  std::string unit_id;
  std::string role;
  std::string callsign;
  std::string rsvp;
  std::string checked_in_at;  // empty until the account checks in
  std::string operational_state;
  std::string state_changed_at;
  std::string state_source;
  std::string state_note;
  std::string current_asset_id;
  // Sent alongside current_asset_id and not checked against it, so the label and the id can
  // disagree.
  std::string current_asset_label;
  std::string crew_station;
  std::int64_t fuel_pct = 0;  // levels are whatever the pages report, not clamped
  std::int64_t ammo_pct = 0;
  std::int64_t hull_pct = 0;
  std::string resources_updated_at;
  std::string location;
  std::string location_updated_at;
  std::string joined_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const Participation&, const Participation&) = default;
};

// Carries no id or revision of its own. A change to one entry shows up as inequality of the whole
// Mission, whose comparison includes the list.
struct MissionMember {
  std::string account_id;
  std::string role;
  std::string joined_at;

  friend bool operator==(const MissionMember&, const MissionMember&) = default;
};

struct Mission {
  std::string id;
  std::string operation_id;
  std::string title;
  std::string kind;
  std::string description;
  std::string system;
  std::string location;
  std::string risk;
  std::string reward;
  std::string status;
  std::int64_t progress = 0;  // a percentage by convention, not clamped
  std::string leader_id;
  // Not compared with the length of members: 2 slots with 3 members reads without complaint.
  std::int64_t team_slots = 0;
  std::vector<MissionMember> members;  // in the order sent, repeats kept
  std::string starts_at;
  std::string expires_at;
  std::string activated_at;
  std::string completed_at;
  std::string image;
  std::string comms_channel_id;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  // The member lists are compared in order, so the same two members listed the other way round
  // make the missions unequal.
  friend bool operator==(const Mission&, const Mission&) = default;
};

// One crew seat of an event asset.
struct CrewStation {
  std::string station;
  std::string account_id;

  friend bool operator==(const CrewStation&, const CrewStation&) = default;
};

// An asset committed to an operation.
struct EventAsset {
  std::string id;
  std::string operation_id;
  std::string owned_asset_id;
  std::string definition_id;
  std::string label;
  std::string unit_id;
  std::string status;
  std::string loadout;
  // The same station or account may occur twice, since seats are not checked against each other.
  std::vector<CrewStation> crew;
  std::string committed_by;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const EventAsset&, const EventAsset&) = default;
};

// A kind of asset an organisation fields: a vehicle or an equipment type.
struct AssetDefinition {
  std::string id;
  std::string name;
  std::string manufacturer;
  std::string kind;
  // Differs from its JSON key `class`, because that word is reserved in C++ and cannot name a
  // member.
  std::string asset_class;
  std::string game;
  std::int64_t crew_min = 0;  // not compared with crew_max
  std::int64_t crew_max = 0;
  double cargo_capacity = 0;
  bool fungible = false;
  // Empty when the key was missing and also when an empty string was sent; after reading, the two
  // cases look the same.
  std::string catalog_entity_id;
  std::string created_by;
  std::string created_at;
  std::string updated_at;
  std::uint64_t revision = 0;

  friend bool operator==(const AssetDefinition&, const AssetDefinition&) = default;
};

}  // namespace corvalen::protocol

// Field tables: the order of each table is the position in the array form and
// the order in which missing keys are reported.

template <>
struct corvalen::json::Record<corvalen::protocol::Operation> {
  using T = corvalen::protocol::Operation;
  static constexpr std::string_view name = "Operation";
  // Counting from zero, `id` is position 0, `status` 4 and `revision` 16, so a row inserted in the
  // middle moves all later positions of the array form. If an object lacks both `name` and
  // `status`, `name` is the one reported, because its row comes first.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("kind", &T::kind),
      required("description", &T::description),
      required("status", &T::status),
      required("scheduledAt", &T::scheduled_at),
      required("startedAt", &T::started_at),
      required("completedAt", &T::completed_at),
      required("tacticalBoardId", &T::tactical_board_id),
      required("commanderId", &T::commander_id),
      required("commsCategoryId", &T::comms_category_id),
      defaulted("autoStart", &T::auto_start),
      defaulted("autoJoin", &T::auto_join, [] { return std::string("prompt"); }),
      required("createdBy", &T::created_by),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Unit> {
  using T = corvalen::protocol::Unit;
  static constexpr std::string_view name = "Unit";
  // A tuple, because pointers to string, double and integer members have different types and could
  // not share a plain array.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("name", &T::name),
      required("kind", &T::kind),
      required("parentId", &T::parent_id),
      required("leaderId", &T::leader_id),
      required("supportRadius", &T::support_radius),
      required("notes", &T::notes),
      required("position", &T::position),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Participation> {
  using T = corvalen::protocol::Participation;
  static constexpr std::string_view name = "Participation";
  // The three levels sit at positions 14, 15 and 16 and share one type. Swapping their rows would
  // still compile, but array-form values would land in the wrong members.
  static constexpr auto fields = std::tuple{
      required("operationId", &T::operation_id),
      required("accountId", &T::account_id),
      required("unitId", &T::unit_id),
      required("role", &T::role),
      required("callsign", &T::callsign),
      required("rsvp", &T::rsvp),
      required("checkedInAt", &T::checked_in_at),
      required("operationalState", &T::operational_state),
      required("stateChangedAt", &T::state_changed_at),
      required("stateSource", &T::state_source),
      required("stateNote", &T::state_note),
      required("currentAssetId", &T::current_asset_id),
      required("currentAssetLabel", &T::current_asset_label),
      required("crewStation", &T::crew_station),
      required("fuelPct", &T::fuel_pct),
      required("ammoPct", &T::ammo_pct),
      required("hullPct", &T::hull_pct),
      required("resourcesUpdatedAt", &T::resources_updated_at),
      required("location", &T::location),
      required("locationUpdatedAt", &T::location_updated_at),
      required("joinedAt", &T::joined_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

// Stands ahead of the Mission table, which refers to a list of these. C++ requires an explicit
// specialisation to be declared before any use that would instantiate the template for that type.
template <>
struct corvalen::json::Record<corvalen::protocol::MissionMember> {
  using T = corvalen::protocol::MissionMember;
  static constexpr std::string_view name = "MissionMember";
  static constexpr auto fields = std::tuple{
      required("accountId", &T::account_id),
      required("role", &T::role),
      required("joinedAt", &T::joined_at),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Mission> {
  using T = corvalen::protocol::Mission;
  static constexpr std::string_view name = "Mission";
  // In the array form `members` is position 13 and is itself a list, so the outer array still has
  // one element per row.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("title", &T::title),
      required("kind", &T::kind),
      required("description", &T::description),
      required("system", &T::system),
      required("location", &T::location),
      required("risk", &T::risk),
      required("reward", &T::reward),
      required("status", &T::status),
      required("progress", &T::progress),
      required("leaderId", &T::leader_id),
      required("teamSlots", &T::team_slots),
      required("members", &T::members),
      required("startsAt", &T::starts_at),
      required("expiresAt", &T::expires_at),
      required("activatedAt", &T::activated_at),
      required("completedAt", &T::completed_at),
      required("image", &T::image),
      required("commsChannelId", &T::comms_channel_id),
      required("createdBy", &T::created_by),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::CrewStation> {
  using T = corvalen::protocol::CrewStation;
  static constexpr std::string_view name = "CrewStation";
  // Both rows are strings, so in the array form ["pilot", "a1"] the order alone tells station from
  // account; the reverse would read just as well.
  static constexpr auto fields = std::tuple{
      required("station", &T::station),
      required("accountId", &T::account_id),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::EventAsset> {
  using T = corvalen::protocol::EventAsset;
  static constexpr std::string_view name = "EventAsset";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("operationId", &T::operation_id),
      required("ownedAssetId", &T::owned_asset_id),
      required("definitionId", &T::definition_id),
      required("label", &T::label),
      required("unitId", &T::unit_id),
      required("status", &T::status),
      required("loadout", &T::loadout),
      required("crew", &T::crew),
      required("committedBy", &T::committed_by),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::AssetDefinition> {
  using T = corvalen::protocol::AssetDefinition;
  static constexpr std::string_view name = "AssetDefinition";
  // `catalogEntityId` is the one row here that may be left out of an object. It still occupies
  // position 10 of the table, between `fungible` and `createdBy`.
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("name", &T::name),
      required("manufacturer", &T::manufacturer),
      required("kind", &T::kind),
      required("class", &T::asset_class),
      required("game", &T::game),
      required("crewMin", &T::crew_min),
      required("crewMax", &T::crew_max),
      required("cargoCapacity", &T::cargo_capacity),
      required("fungible", &T::fungible),
      defaulted("catalogEntityId", &T::catalog_entity_id),
      required("createdBy", &T::created_by),
      required("createdAt", &T::created_at),
      required("updatedAt", &T::updated_at),
      required("revision", &T::revision),
  };
};
