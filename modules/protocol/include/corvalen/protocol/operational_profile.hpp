#pragma once

// The pages' record of a member account on a community server, and the body
// they push to it. The argument `current` of profile_push_payload is read as
// json::from_value<std::optional<OperationalProfile>>: null means not given, an
// object or array is read by the field table, anything else fails with
// "invalid type: …, expected struct OperationalProfile". No field is examined.

#include <cstddef>
#include <string>
#include <string_view>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

struct OperationalProfile {
  std::string account_id;
  std::string callsign;
  std::string preferred_role;
  std::string handle;
  std::string bio;
  std::string visibility;
  std::string updated_at;
  std::string avatar_image;
  std::string banner_image;
  std::string accent_color;
  std::string voice_line;
  std::string voice_line_name;
  std::string declared_fleet;
  std::string preferred_asset_id;
  std::string preferred_loadout;

  friend bool operator==(const OperationalProfile&, const OperationalProfile&) = default;
};

// What is pushed: the operational profile less accountId and updatedAt. The
// local bio and images may be laid over it (fill_push_payload_images).
struct ProfilePushPayload {
  std::string callsign;
  std::string preferred_role;
  std::string handle;
  std::string bio;
  std::string visibility;
  std::string avatar_image;
  std::string banner_image;
  std::string accent_color;
  std::string voice_line;
  std::string voice_line_name;
  std::string declared_fleet;
  std::string preferred_asset_id;
  std::string preferred_loadout;

  friend bool operator==(const ProfilePushPayload&, const ProfilePushPayload&) = default;
};

// The field's position 0 to 14, or 15 for any other key (compared exactly).
std::size_t operational_profile_field_index(std::string_view key);

ProfilePushPayload payload_from_operational_profile(const OperationalProfile& profile);

inline std::string write_profile_push_payload_json(const ProfilePushPayload& payload) {
  return json::to_compact(payload);
}

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::OperationalProfile> {
  using T = corvalen::protocol::OperationalProfile;
  static constexpr std::string_view name = "OperationalProfile";
  static constexpr auto fields = std::tuple{
      required("accountId", &T::account_id),
      required("callsign", &T::callsign),
      required("preferredRole", &T::preferred_role),
      required("handle", &T::handle),
      required("bio", &T::bio),
      required("visibility", &T::visibility),
      required("updatedAt", &T::updated_at),
      defaulted("avatarImage", &T::avatar_image),
      defaulted("bannerImage", &T::banner_image),
      defaulted("accentColor", &T::accent_color),
      defaulted("voiceLine", &T::voice_line),
      defaulted("voiceLineName", &T::voice_line_name),
      defaulted("declaredFleet", &T::declared_fleet),
      defaulted("preferredAssetId", &T::preferred_asset_id),
      defaulted("preferredLoadout", &T::preferred_loadout),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::ProfilePushPayload> {
  using T = corvalen::protocol::ProfilePushPayload;
  static constexpr std::string_view name = "ProfilePushPayload";
  static constexpr auto fields = std::tuple{
      required("callsign", &T::callsign),
      required("preferredRole", &T::preferred_role),
      required("handle", &T::handle),
      required("bio", &T::bio),
      required("visibility", &T::visibility),
      required("avatarImage", &T::avatar_image),
      required("bannerImage", &T::banner_image),
      required("accentColor", &T::accent_color),
      required("voiceLine", &T::voice_line),
      required("voiceLineName", &T::voice_line_name),
      required("declaredFleet", &T::declared_fleet),
      required("preferredAssetId", &T::preferred_asset_id),
      required("preferredLoadout", &T::preferred_loadout),
  };
};
