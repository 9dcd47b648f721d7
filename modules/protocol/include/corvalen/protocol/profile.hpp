#pragma once

// The local user's profile (profile.json), its custom status, its sync
// positions with server accounts, and the sync plan answered to the pages.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

struct CustomStatus {
  std::optional<std::string> emoji;
  std::string text;

  friend bool operator==(const CustomStatus&, const CustomStatus&) = default;
};

// Where one server account stood at its last recorded sync. (server, accountId)
// identifies an entry within a profile.
struct ProfileSyncState {
  std::string server;
  std::string account_id;
  std::uint64_t synced_local_revision = 0;
  std::string seen_remote_marker;  // compared for equality only
  std::string last_synced_at;

  friend bool operator==(const ProfileSyncState&, const ProfileSyncState&) = default;
};

struct UserProfile {
  std::string id;  // "usr_" identifier
  std::string display_name;
  std::string created_at;
  std::string avatar_color;  // "#" and six hexadecimal digits
  std::optional<CustomStatus> custom_status;
  std::string bio;
  std::string avatar_image_key;  // media key, or empty for no image
  std::string banner_image_key;
  std::uint64_t revision = 0;  // saved changes so far
  std::string updated_at;
  std::vector<ProfileSyncState> sync;

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

enum class SyncDecision { UpToDate, Push, Conflict, Pull, Unlinked };

struct ProfileSyncPlan {
  SyncDecision decision = SyncDecision::Unlinked;
  std::string server;
  std::string account_id;
  std::uint64_t local_revision = 0;
  std::uint64_t synced_local_revision = 0;
  std::string local_updated_at;
  std::string remote_marker;
  std::string seen_remote_marker;

  friend bool operator==(const ProfileSyncPlan&, const ProfileSyncPlan&) = default;
};

inline constexpr std::string_view kDefaultDisplayName = "New User";

// The colour a new profile with this id gets: a 31-multiplier hash of the id's
// bytes, modulo the six palette entries.
std::string_view avatar_color_for(std::string_view id);

// A new profile: fresh "usr_" id, the name as given, its palette colour, and one
// clock reading for both createdAt and updatedAt.
UserProfile new_user_profile(std::string display_name);

std::expected<UserProfile, json::Error> read_user_profile_text(std::string_view text);

// profile.json: pretty, two-space indentation, no final line break.
inline std::string write_user_profile_file_json(const UserProfile& p) {
  return json::to_pretty(p);
}
inline std::string write_user_profile_json(const UserProfile& p) {
  return json::to_compact(p);
}
inline std::string write_profile_sync_plan_json(const ProfileSyncPlan& p) {
  return json::to_compact(p);
}

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::CustomStatus> {
  using T = corvalen::protocol::CustomStatus;
  static constexpr std::string_view name = "CustomStatus";
  static constexpr auto fields = std::tuple{
      optional("emoji", &T::emoji),
      required("text", &T::text),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::ProfileSyncState> {
  using T = corvalen::protocol::ProfileSyncState;
  static constexpr std::string_view name = "ProfileSyncState";
  static constexpr auto fields = std::tuple{
      required("server", &T::server),
      required("accountId", &T::account_id),
      required("syncedLocalRevision", &T::synced_local_revision),
      required("seenRemoteMarker", &T::seen_remote_marker),
      required("lastSyncedAt", &T::last_synced_at),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::UserProfile> {
  using T = corvalen::protocol::UserProfile;
  static constexpr std::string_view name = "UserProfile";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("displayName", &T::display_name),
      required("createdAt", &T::created_at),
      required("avatarColor", &T::avatar_color),
      optional("customStatus", &T::custom_status),
      defaulted("bio", &T::bio),
      defaulted("avatarImageKey", &T::avatar_image_key),
      defaulted("bannerImageKey", &T::banner_image_key),
      defaulted("revision", &T::revision),
      defaulted("updatedAt", &T::updated_at),
      defaulted("sync", &T::sync),
  };
};

template <>
struct corvalen::json::Enum<corvalen::protocol::SyncDecision> {
  static constexpr std::string_view name = "SyncDecision";
  static constexpr std::array<std::string_view, 5> variants{"up_to_date", "push", "conflict",
                                                            "pull", "unlinked"};
};

template <>
struct corvalen::json::Record<corvalen::protocol::ProfileSyncPlan> {
  using T = corvalen::protocol::ProfileSyncPlan;
  static constexpr std::string_view name = "ProfileSyncPlan";
  static constexpr auto fields = std::tuple{
      required("decision", &T::decision),
      required("server", &T::server),
      required("accountId", &T::account_id),
      required("localRevision", &T::local_revision),
      required("syncedLocalRevision", &T::synced_local_revision),
      required("localUpdatedAt", &T::local_updated_at),
      required("remoteMarker", &T::remote_marker),
      required("seenRemoteMarker", &T::seen_remote_marker),
  };
};
