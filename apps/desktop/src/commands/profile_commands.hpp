#pragma once
// The local profile: reading and changing it, its custom status and pictures,
// its sync position with server accounts and the body pushed to a server.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <corvalen/protocol/operational_profile.hpp>
#include <corvalen/protocol/profile.hpp>
#include <corvalen/protocol/profile_change_args.hpp>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// The local profile, created as "New User" when there is none.
Result<protocol::UserProfile> get_profile(const StateDir& state_dir);

// Changes what is given; a stale `expectedRevision` changes nothing.
Result<protocol::UserProfile> update_profile(std::optional<std::string> display_name,
                                             std::optional<std::string> avatar_color,
                                             std::optional<std::string> bio,
                                             std::optional<protocol::ImageChange> avatar,
                                             std::optional<protocol::ImageChange> banner,
                                             std::optional<std::uint64_t> expected_revision,
                                             const StateDir& state_dir);

// Sets the custom status, or clears it when none is given.
Result<protocol::UserProfile> set_custom_status(std::optional<protocol::CustomStatus> status,
                                                const StateDir& state_dir);

// The data URL of a stored picture; the empty key answers the empty text.
Result<std::string> profile_image_src(std::string key, HostState& host);

// The data URL of a chosen file, checked against the slot's limit, not stored.
Result<std::string> profile_image_preview(std::string slot, std::string source_path);

// Nothing when there is no readable profile. Never creates one.
std::optional<protocol::ProfileSyncPlan> profile_sync_plan(std::string server,
                                                           std::string account_id,
                                                           std::string remote_marker,
                                                           HostState& host);
Result<std::optional<protocol::UserProfile>> profile_sync_recorded(std::string server,
                                                                   std::string account_id,
                                                                   std::string remote_marker,
                                                                   const StateDir& state_dir);

// The server's record of the account with the local bio and pictures laid
// over it. Never creates a profile.
Result<protocol::ProfilePushPayload> profile_push_payload(
    std::optional<protocol::OperationalProfile> current, const StateDir& state_dir);

}  // namespace corvalen::desktop::commands
