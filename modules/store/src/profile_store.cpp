/*
 * Loads, creates and updates the user's profile, kept as profile.json in a state folder. A read
 * ends as a profile, missing, unreadable or unparsable, and only the missing and unparsable cases
 * lead to a new default. An update loads the stored profile, checks the expected revision, imports
 * pictures, applies the changes to a copy, validates it, writes it and then deletes pictures that
 * are no longer mentioned. load_or_create_profile and update_profile_in_place take no lock
 * themselves; the locked variants run them while a ProfileLocks object for the same folder is
 * alive.
 */
#include "corvalen/store/profile_store.hpp"

#include <unistd.h>

#include <cstdio>
#include <limits>
#include <set>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/corrupt_backup.hpp"
#include "corvalen/protocol/record_timestamps.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/store/state_dir.hpp"
#include "profile_lock.hpp"

namespace corvalen::store {
namespace {

using protocol::CustomStatus;
using protocol::UserProfile;

constexpr std::size_t kStatusTextLimit = 128;  // characters
constexpr std::size_t kStatusEmojiLimit = 64;  // bytes

// Fills only the io member, which is the one to_error and format_profile_update_error read for
// this kind.
std::unexpected<ProfileUpdateError> io_failure(Error error) {
  ProfileUpdateError e;
  e.kind = ProfileUpdateError::Kind::Io;
  e.io = std::move(error);
  return std::unexpected(std::move(e));
}

// The slot travels with the error because format_profile_update_error puts its name in front of
// the message.
std::unexpected<ProfileUpdateError> media_failure(MediaSlot slot, MediaError error) {
  ProfileUpdateError e;
  e.kind = ProfileUpdateError::Kind::Media;
  e.slot = slot;
  e.media = std::move(error);
  return std::unexpected(std::move(e));
}

// The new key of one slot: nothing to keep it, "" to clear it, or the key of
// the imported picture.
std::expected<std::optional<std::string>, ProfileUpdateError> apply_image_change(
    const std::filesystem::path& state_dir, MediaSlot slot,
    const std::optional<protocol::ImageChange>& change) {
  // This is a success that holds an empty optional, not an error: the caller's check of the outer
  // result passes and the slot keeps its key.
  if (!change) return std::nullopt;
  if (change->action == protocol::ImageAction::Clear) return std::string();
  auto content = read_picture_file(slot, change->path);
  if (!content) return media_failure(slot, std::move(content.error()));
  // The picture is stored before the profile naming its key is written, so a saved profile does
  // not point at a picture still to be imported.
  auto key = store_profile_image(state_dir, slot, *content);
  if (!key) return media_failure(slot, std::move(key.error()));
  return std::move(*key);
}

// Leaves out revision, updated_at and the sync list, which are not user edits. A new editable
// field must be compared here too, or an update that changes only that field would count as no
// change and never be written.
bool same_visible_fields(const UserProfile& a, const UserProfile& b) {
  return a.display_name == b.display_name && a.bio == b.bio && a.avatar_color == b.avatar_color &&
         a.custom_status == b.custom_status && a.avatar_image_key == b.avatar_image_key &&
         a.banner_image_key == b.banner_image_key;
}

// Deletes the old profile's pictures that neither the updated profile nor a
// corrupt backup mentions. When the backups cannot be read nothing is deleted.
void remove_orphan_images(const std::filesystem::path& state_dir, const UserProfile& old_profile,
                          const UserProfile& updated) {
  auto backup_keys = collect_backup_media_keys(state_dir);
  if (!backup_keys) return;
  std::set<std::string> kept = std::move(*backup_keys);
  // With old pictures A and B and updated pictures C and B, the set gains C and B, so only A can
  // be deleted, and only if no backup mentions it.
  for (auto& key : profile_image_keys(updated)) kept.insert(std::move(key));
  for (const auto& key : profile_image_keys(old_profile)) {
    // A key becomes part of a path below, so one that is_media_key refuses is never joined to the
    // media folder.
    if (kept.contains(key) || !is_media_key(key)) continue;
    ::unlink((state_dir / "media" / key).c_str());
  }
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// The first `limit` characters of the text.
std::string_view first_characters(std::string_view text, std::size_t limit) {
  // The limit counts decoded characters while i counts bytes, so the cut falls between characters.
  // With a limit of 2, a one-byte character followed by a two-byte one moves i from 0 to 1 to 3,
  // and 3 bytes are returned.
  std::size_t i = 0;
  bool valid;
  for (std::size_t n = 0; n < limit && i < text.size(); ++n) protocol::decode_utf8(text, i, valid);
  return text.substr(0, i);
}

// An emoji over the limit is dropped whole, not shortened as status text is, because part of a
// joined sequence can show as a different symbol.
std::optional<std::string> usable_emoji(std::string_view emoji) {
  const std::string_view trimmed = protocol::trim_white_space(emoji);
  if (trimmed.empty() || trimmed.size() > kStatusEmojiLimit) return std::nullopt;
  bool valid;
  // The loop has no step of its own: decode_utf8 moves i past the character it reads.
  for (std::size_t i = 0; i < trimmed.size();) {
    const char32_t c = protocol::decode_utf8(trimmed, i, valid);
    if (protocol::is_white_space(c) || is_control(c)) return std::nullopt;
  }
  return std::string(trimmed);
}

}  // namespace

std::filesystem::path profile_json_path(const std::filesystem::path& folder) {
  return folder / "profile.json";
}

ProfileFileRead read_profile_file(const std::filesystem::path& file) {
  auto bytes = base::read_whole_file(file);
  if (!bytes) {
    // Only NotFound counts as missing. Every other read failure stays separate, so
    // load_or_create_profile does not write a default over a file that exists but could not be
    // read.
    if (bytes.error().code == ErrorCode::NotFound) return ProfileMissing{};
    return ProfileUnreadable{std::move(bytes.error())};
  }
  auto profile = protocol::read_user_profile_text(*bytes);
  if (!profile) return ProfileUnparsable{std::move(profile.error())};
  return std::move(*profile);
}

// Creates nothing and folds missing, unreadable and unparsable into one empty result, so it suits
// callers that need not tell them apart.
std::optional<UserProfile> read_profile_if_present(const std::filesystem::path& file) {
  auto read = read_profile_file(file);
  if (auto* profile = std::get_if<UserProfile>(&read)) return std::move(*profile);
  return std::nullopt;
}

Result<void> write_profile_file(const std::filesystem::path& file, const UserProfile& profile) {
  // Timestamps are normalised in a copy, so the caller's object can differ from the file
  // afterwards. A caller that wants the stored form has to read the file again.
  UserProfile copy = profile;
  protocol::normalize_profile_timestamps(copy);
  return base::atomic_write_file(file, protocol::write_user_profile_file_json(copy));
}

Result<UserProfile> load_or_create_profile(const std::filesystem::path& file,
                                           const std::string& default_display_name) {
  auto read = read_profile_file(file);
  if (auto* profile = std::get_if<UserProfile>(&read)) return std::move(*profile);
  if (auto* unreadable = std::get_if<ProfileUnreadable>(&read))
    return std::unexpected(std::move(unreadable->error));
  if (std::holds_alternative<ProfileUnparsable>(read)) {
    auto backup = base::move_aside_corrupt(file);
    // Stop here if the damaged file could not be moved: the write below would replace its only
    // copy.
    if (!backup) return std::unexpected(std::move(backup.error()));
    std::fprintf(stderr,
                 "[identity] profile could not be read; it was preserved at %s and a new default "
                 "profile was created\n",
                 backup->c_str());
  }
  // Reached when there was no file or when the damaged one is now aside, so the write replaces
  // nothing of value to the user.
  UserProfile created = protocol::new_user_profile(default_display_name);
  if (auto written = write_profile_file(file, created); !written)
    return std::unexpected(std::move(written.error()));
  return created;
}

Result<UserProfile> load_or_create_profile_locked(const std::filesystem::path& file,
                                                  const std::string& default_display_name) {
  // The object lives until the function returns, so the read and a possible first write fall
  // inside one lock scope.
  ProfileLocks locks(file.parent_path());
  return load_or_create_profile(file, default_display_name);
}

Result<UserProfile> load_local_profile(const std::filesystem::path& state_dir) {
  auto profile = load_or_create_profile_locked(profile_json_path(state_dir),
                                               std::string(protocol::kDefaultDisplayName));
  // The code is passed on unchanged so callers can still branch on it; only the message gains
  // context.
  if (!profile)
    return fail(profile.error().code, "could not load the profile: " + profile.error().message);
  return std::move(*profile);
}

Result<UserProfile> load_local_profile() {
  auto state_dir = resolve_state_dir();
  if (!state_dir)
    return fail(state_dir.error().code, "could not load the profile: " + state_dir.error().message);
  return load_local_profile(*state_dir);
}

Error to_error(const ProfileUpdateError& e) {
  // Invalid is the starting value and stays for validation errors; the other three kinds replace
  // it below.
  ErrorCode code = ErrorCode::Invalid;
  if (e.kind == ProfileUpdateError::Kind::Media) code = to_error(e.media).code;
  if (e.kind == ProfileUpdateError::Kind::RevisionConflict) code = ErrorCode::Conflict;
  if (e.kind == ProfileUpdateError::Kind::Io) code = e.io.code;
  return {code, format_profile_update_error(e)};
}

std::string format_profile_update_error(const ProfileUpdateError& e) {
  switch (e.kind) {
    case ProfileUpdateError::Kind::Validation:
      return protocol::join_field_errors(e.validation);
    case ProfileUpdateError::Kind::Media:
      return std::string(slot_name(e.slot)) + ": " + format_media_error(e.media);
    case ProfileUpdateError::Kind::RevisionConflict:
      return "your profile changed elsewhere while you were editing (revision " +
             std::to_string(e.stored_revision) + ", you had " +
             std::to_string(e.expected_revision) + ") \xE2\x80\x94 reopen it and try again";
    case ProfileUpdateError::Kind::Io:
      return "could not save the profile: " + e.io.message;
  }
  // Reached only if kind holds none of the values handled above.
  return {};
}

// The caller must hold the profile locks for the whole call. Otherwise two updates could load the
// same revision, both pass the check, and the later write would discard the earlier one.
std::expected<UserProfile, ProfileUpdateError> update_profile_in_place(const ProfileUpdate& u) {
  const std::filesystem::path file = profile_json_path(u.state_dir);
  auto loaded = load_or_create_profile(file, u.default_display_name);
  if (!loaded) return io_failure(std::move(loaded.error()));
  // The check comes before the pictures are imported, so a conflicting update stores none. With
  // revision 7 on disk and 5 expected the update is refused; without an expected revision it goes
  // ahead on whatever is stored.
  if (u.expected_revision && *u.expected_revision != loaded->revision) {
    ProfileUpdateError e;
    e.kind = ProfileUpdateError::Kind::RevisionConflict;
    e.stored_revision = loaded->revision;
    e.expected_revision = *u.expected_revision;
    return std::unexpected(std::move(e));
  }
  auto avatar_key = apply_image_change(u.state_dir, MediaSlot::Avatar, u.avatar);
  if (!avatar_key) return std::unexpected(std::move(avatar_key.error()));
  auto banner_key = apply_image_change(u.state_dir, MediaSlot::Banner, u.banner);
  if (!banner_key) return std::unexpected(std::move(banner_key.error()));

  // Changes go into a copy because the loaded profile is needed twice more: to see whether
  // anything changed and to find the pictures it used.
  UserProfile next = *loaded;
  if (u.display_name) next.display_name = std::string(protocol::trim_white_space(*u.display_name));
  if (u.bio) next.bio = *u.bio;
  if (u.avatar_color) next.avatar_color = *u.avatar_color;
  if (u.custom_status.action == StatusChange::Action::Clear) next.custom_status.reset();
  // Setting a status can also clear it: cut_status_text gives nothing when neither usable emoji
  // nor text is left.
  if (u.custom_status.action == StatusChange::Action::Set)
    next.custom_status = cut_status_text(u.custom_status.status);
  // The test is on the optional, not on the string inside it. An empty key is still a value and
  // clears the slot, while no value leaves the old key in place.
  if (*avatar_key) next.avatar_image_key = std::move(**avatar_key);
  if (*banner_key) next.banner_image_key = std::move(**banner_key);

  if (auto errors = protocol::validate_user_profile(next); !errors.empty()) {
    ProfileUpdateError e;
    e.kind = ProfileUpdateError::Kind::Validation;
    e.validation = std::move(errors);
    return std::unexpected(std::move(e));
  }
  // An update without visible effect returns before the revision is raised, so the next sync plan
  // does not take it for a local change.
  if (same_visible_fields(next, *loaded)) return std::move(*loaded);

  bump_profile_revision(next, protocol::now_rfc3339());
  if (auto written = write_profile_file(file, next); !written)
    return io_failure(std::move(written.error()));
  // Deletion waits for a successful write: until then the profile on disk still names the old
  // pictures.
  remove_orphan_images(u.state_dir, *loaded, next);
  // The file holds the normalised timestamps, which next may lack. If it cannot be read back, next
  // is returned, because the save itself has succeeded.
  if (auto reread = read_profile_if_present(file)) return std::move(*reread);
  return next;
}

std::expected<UserProfile, ProfileUpdateError> update_profile_locked(const ProfileUpdate& update) {
  // Held until the return, so loading, checking, writing and picture removal form one locked step.
  ProfileLocks locks(update.state_dir);
  return update_profile_in_place(update);
}

// Text is cut but an unusable emoji is dropped: 130 characters of text become 128, and a status
// with a bad emoji and some text keeps the text alone. The result is empty only when both parts
// are gone.
std::optional<CustomStatus> cut_status_text(const CustomStatus& status) {
  std::string text(first_characters(protocol::trim_white_space(status.text), kStatusTextLimit));
  std::optional<std::string> emoji = status.emoji ? usable_emoji(*status.emoji) : std::nullopt;
  if (!emoji && text.empty()) return std::nullopt;
  return CustomStatus{std::move(emoji), std::move(text)};
}

void bump_profile_revision(UserProfile& profile, std::string now) {
  // At the largest value the revision stays put. Wrapping to 0 would put it below every synced
  // revision, and local edits would no longer count as changes to push.
  if (profile.revision != std::numeric_limits<std::uint64_t>::max()) ++profile.revision;
  profile.updated_at = std::move(now);
}

// A key appears twice when both slots use the same picture. remove_orphan_images copes with that:
// its set holds one copy, and a second unlink finds no file.
std::vector<std::string> profile_image_keys(const UserProfile& profile) {
  std::vector<std::string> keys;
  if (!profile.avatar_image_key.empty()) keys.push_back(profile.avatar_image_key);
  if (!profile.banner_image_key.empty()) keys.push_back(profile.banner_image_key);
  return keys;
}

}  // namespace corvalen::store
