#pragma once

// Keeping the local profile in step with server accounts: the pages ask what a
// sync should do, record one that completed, and get the push body completed
// with the local bio and pictures. None of these creates a profile.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/base/io.hpp"
#include "corvalen/protocol/operational_profile.hpp"
#include "corvalen/protocol/profile.hpp"
#include "corvalen/store/profile_media.hpp"

namespace corvalen::store {

// The first entry for this (server, account id) pair, compared byte for byte.
const protocol::ProfileSyncState* find_sync_entry(const protocol::UserProfile& profile,
                                                  std::string_view server,
                                                  std::string_view account_id);

// Updates the pair's entry in place (marker, time, the profile's revision) or
// appends a new one.
void upsert_sync_entry(protocol::UserProfile& profile, std::string_view server,
                       std::string_view account_id, std::string_view remote_marker,
                       std::string timestamp);

// What to do for one account; nothing when profile.json is missing, unreadable
// or unparsable. Reads only.
std::optional<protocol::ProfileSyncPlan> plan_profile_sync(const std::filesystem::path& state_dir,
                                                           std::string_view server,
                                                           std::string_view account_id,
                                                           std::string_view remote_marker);

// Records a completed sync and saves the profile, under the profile locks so it
// never undoes an update made meanwhile. Nothing (and no write) when there is
// no readable profile; the write's error when saving fails.
Result<std::optional<protocol::UserProfile>> record_profile_sync(
    const std::filesystem::path& state_dir, std::string_view server, std::string_view account_id,
    std::string_view remote_marker);

// Lays the local bio (when not empty) and the stored pictures as data URLs
// over the payload; a picture that cannot be read fails at once.
std::expected<void, MediaError> fill_push_payload_images(const std::filesystem::path& state_dir,
                                                         const protocol::UserProfile& profile,
                                                         protocol::ProfilePushPayload& payload);

}  // namespace corvalen::store
