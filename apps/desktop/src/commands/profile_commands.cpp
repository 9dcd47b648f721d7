/*
 * Reads and changes the local profile, serves its pictures as data URLs, and prepares what is
 * synchronised with or pushed to a server. Both editing commands fill a ProfileUpdate and pass it
 * to one helper, which adds the directory and runs the locked update. Store errors are converted
 * to the commands' error type where the two differ. Commands taking a StateDir have the directory
 * given to them, while those taking the HostState ask for it themselves and decide what its
 * absence means.
 */
#include "commands/profile_commands.hpp"

#include <corvalen/store/profile_media.hpp>
#include <corvalen/store/profile_store.hpp>
#include <corvalen/store/profile_sync.hpp>

namespace corvalen::desktop::commands {

namespace {

// Every edit made here ends in this call, so the directory is set in one place and callers need
// not fill it in. On success the updated profile is returned to the page.
Result<protocol::UserProfile> apply(store::ProfileUpdate update, const StateDir& state_dir) {
  update.state_dir = state_dir.path;
  auto profile = store::update_profile_locked(update);
  if (!profile) return std::unexpected(store::to_error(profile.error()));
  return std::move(*profile);
}

}  // namespace

Result<protocol::UserProfile> get_profile(const StateDir& state_dir) {
  return store::load_local_profile(state_dir.path);
}

Result<protocol::UserProfile> update_profile(std::optional<std::string> display_name,
                                             std::optional<std::string> avatar_color,
                                             std::optional<std::string> bio,
                                             std::optional<protocol::ImageChange> avatar,
                                             std::optional<protocol::ImageChange> banner,
                                             std::optional<std::uint64_t> expected_revision,
                                             const StateDir& state_dir) {
  store::ProfileUpdate update;
  // Passed on as an optional, so a page that gives no revision is not taken to expect revision 0.
  update.expected_revision = expected_revision;
  update.display_name = std::move(display_name);
  update.bio = std::move(bio);
  update.avatar_color = std::move(avatar_color);
  update.avatar = std::move(avatar);
  update.banner = std::move(banner);
  return apply(std::move(update), state_dir);
}

Result<protocol::UserProfile> set_custom_status(std::optional<protocol::CustomStatus> status,
                                                const StateDir& state_dir) {
  // Only the status part is filled in, and no expected revision is set, so this edit does not ask
  // for the stale-revision check.
  store::ProfileUpdate update;
  if (status) {
    update.custom_status = {store::StatusChange::Action::Set, std::move(*status)};
  } else {
    // Clear has to be named outright: in an update, an untouched status is a different thing from
    // one to be removed.
    update.custom_status.action = store::StatusChange::Action::Clear;
  }
  return apply(std::move(update), state_dir);
}

Result<std::string> profile_image_src(std::string key, HostState& host) {
  // No picture: nothing to look up, so the state directory is not needed.
  if (key.empty()) return std::string();
  const auto state_dir = host.state_dir();
  // Reached only for a non-empty key, so a missing state directory is an error here but not for a
  // profile without a picture.
  if (!state_dir) return std::unexpected(state_dir.error());
  auto url = store::media_data_url(*state_dir, key);
  if (!url) return std::unexpected(store::to_error(url.error()));
  return std::move(*url);
}

Result<std::string> profile_image_preview(std::string slot, std::string source_path) {
  store::MediaSlot chosen;
  if (slot == "avatar") {
    chosen = store::MediaSlot::Avatar;
  } else if (slot == "banner") {
    chosen = store::MediaSlot::Banner;
  } else {
    // Slot names must match exactly; anything else returns before the file is looked at, so chosen
    // is always set when it is used.
    return fail(ErrorCode::Invalid, "unknown profile image slot: " + slot);
  }
  auto url = store::preview_profile_image(chosen, source_path);
  if (!url) return std::unexpected(store::to_error(url.error()));
  return std::move(*url);
}

std::optional<protocol::ProfileSyncPlan> profile_sync_plan(std::string server,
                                                           std::string account_id,
                                                           std::string remote_marker,
                                                           HostState& host) {
  const auto state_dir = host.state_dir();
  // A missing state directory gives no plan rather than an error, so the page sees the same answer
  // as for a profile that cannot be read.
  if (!state_dir) return std::nullopt;
  return store::plan_profile_sync(*state_dir, server, account_id, remote_marker);
}

Result<std::optional<protocol::UserProfile>> profile_sync_recorded(std::string server,
                                                                   std::string account_id,
                                                                   std::string remote_marker,
                                                                   const StateDir& state_dir) {
  auto recorded = store::record_profile_sync(state_dir.path, server, account_id, remote_marker);
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  return std::move(*recorded);
}

Result<protocol::ProfilePushPayload> profile_push_payload(
    std::optional<protocol::OperationalProfile> current, const StateDir& state_dir) {
  // Reads without creating, unlike get_profile: pushing a freshly made default could overwrite the
  // account's real data.
  const auto profile = store::read_profile_if_present(store::profile_json_path(state_dir.path));
  if (!profile) return fail(ErrorCode::NotFound, "no local profile to apply");
  // Starts from the server's record, or from a default one when none was given, and only then lays
  // the local profile over it; the order lets the local values win.
  auto payload =
      protocol::payload_from_operational_profile(current.value_or(protocol::OperationalProfile{}));
  // A failure here drops the whole payload, so a half-filled one is never returned.
  if (auto filled = store::fill_push_payload_images(state_dir.path, *profile, payload); !filled) {
    return std::unexpected(store::to_error(filled.error()));
  }
  return payload;
}

}  // namespace corvalen::desktop::commands
