#pragma once

// profile.json: the local user's one profile. Loading creates the default
// profile the first time and sets an unparsable file aside (never losing it)
// before a fresh profile replaces it; updating checks the expected revision,
// stores new pictures, applies and validates the fields, saves atomically and
// removes pictures nothing refers to any more. Loads and updates run under the
// profile locks: a process-wide mutex, then an exclusive lock on profile.lock.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvalen/base/io.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/protocol/profile.hpp"
#include "corvalen/protocol/profile_change_args.hpp"
#include "corvalen/protocol/validation.hpp"
#include "corvalen/store/profile_media.hpp"

namespace corvalen::store {

std::filesystem::path profile_json_path(const std::filesystem::path& folder);

// What reading profile.json found.
struct ProfileMissing {};
struct ProfileUnreadable {
  Error error;
};
struct ProfileUnparsable {
  json::Error error;
};
using ProfileFileRead =
    std::variant<protocol::UserProfile, ProfileMissing, ProfileUnreadable, ProfileUnparsable>;

ProfileFileRead read_profile_file(const std::filesystem::path& file);

// The profile, or nothing when the file is missing, unreadable or unparsable.
std::optional<protocol::UserProfile> read_profile_if_present(const std::filesystem::path& file);

// Writes a copy with its time stamps normalised, pretty, through the atomic write.
Result<void> write_profile_file(const std::filesystem::path& file,
                                const protocol::UserProfile& profile);

// The stored profile; a missing file gets a new default profile with this
// display name, an unparsable one is moved to "profile.json.corrupt-<secs>[-n]"
// first (with one line on standard error). Takes no lock.
Result<protocol::UserProfile> load_or_create_profile(const std::filesystem::path& file,
                                                     const std::string& default_display_name);

// The same under the profile locks, the lock folder being the profile's folder.
Result<protocol::UserProfile> load_or_create_profile_locked(
    const std::filesystem::path& file, const std::string& default_display_name);

// How the commands read the local profile: in the state directory, created as
// "New User" when missing; the error is "could not load the profile: " + reason.
Result<protocol::UserProfile> load_local_profile(const std::filesystem::path& state_dir);
Result<protocol::UserProfile> load_local_profile();

// A custom status change: keep the current one, clear it, or set a new one.
struct StatusChange {
  enum class Action { Keep, Clear, Set };
  Action action = Action::Keep;
  protocol::CustomStatus status;
};

struct ProfileUpdate {
  std::filesystem::path state_dir;  // holds profile.json, profile.lock and media
  std::string default_display_name{protocol::kDefaultDisplayName};
  std::optional<std::uint64_t> expected_revision;
  std::optional<std::string> display_name;  // trimmed before use
  std::optional<std::string> bio;
  std::optional<std::string> avatar_color;
  StatusChange custom_status;
  std::optional<protocol::ImageChange> avatar;  // nothing: keep
  std::optional<protocol::ImageChange> banner;
};

struct ProfileUpdateError {
  enum class Kind { Validation, Media, RevisionConflict, Io };
  Kind kind = Kind::Io;
  protocol::FieldErrors validation;
  MediaSlot slot = MediaSlot::Avatar;
  MediaError media;
  std::uint64_t stored_revision = 0;
  std::uint64_t expected_revision = 0;
  Error io;
};

std::string format_profile_update_error(const ProfileUpdateError& error);
// The same text with the code callers branch on.
Error to_error(const ProfileUpdateError& error);

// The update transaction without locks, and under the profile locks.
std::expected<protocol::UserProfile, ProfileUpdateError> update_profile_in_place(
    const ProfileUpdate& update);
std::expected<protocol::UserProfile, ProfileUpdateError> update_profile_locked(
    const ProfileUpdate& update);

// The status as stored: text trimmed and cut to 128 characters; the emoji
// trimmed and kept only when 1 to 64 bytes without white space or control
// characters; nothing when neither survives.
std::optional<protocol::CustomStatus> cut_status_text(const protocol::CustomStatus& status);

// revision + 1 (staying at the largest value) and updatedAt = `now`.
void bump_profile_revision(protocol::UserProfile& profile, std::string now);

// The avatar and banner keys, in that order, without empty ones.
std::vector<std::string> profile_image_keys(const protocol::UserProfile& profile);

}  // namespace corvalen::store
