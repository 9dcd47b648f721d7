/*
 * Works out how the local profile stands against one account on one server, and records a finished
 * sync in the profile's own list. plan_profile_sync compares the profile's revision and the remote
 * marker with those stored in the pair's entry and only reads. record_profile_sync stores both
 * values, so planning again with neither changed gives UpToDate; it rewrites the file and
 * therefore works under the profile locks. fill_push_payload_images adds the bio and the pictures
 * to a payload.
 */
#include "corvalen/store/profile_sync.hpp"

#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/store/profile_store.hpp"
#include "profile_lock.hpp"

namespace corvalen::store {
namespace {

using protocol::SyncDecision;

// The pair's entry of a profile, const or not.
template <class Profile>
auto find_entry(Profile& profile, std::string_view server, std::string_view account_id)
    -> decltype(&profile.sync.front()) {
  // Returns the address of the element itself, so upsert_sync_entry can write through it. Treat
  // the pointer as valid only until the list is next changed.
  for (auto& entry : profile.sync)
    if (entry.server == server && entry.account_id == account_id) return &entry;
  return nullptr;
}

SyncDecision decide(const protocol::UserProfile& profile, const protocol::ProfileSyncState* entry,
                    std::string_view remote_marker) {
  // Without an entry there is no earlier state to compare with, so the marker plays no part.
  if (!entry) return SyncDecision::Unlinked;
  // Take an entry synced at revision 5 with marker "a". Revision 6 with "a" gives Push, 5 with "b"
  // gives Pull, 6 with "b" gives Conflict, and 5 with "a" gives UpToDate.
  const bool local_changed = profile.revision > entry->synced_local_revision;
  // Markers have no order here: any difference counts as a remote change.
  const bool remote_changed = remote_marker != entry->seen_remote_marker;
  if (local_changed) return remote_changed ? SyncDecision::Conflict : SyncDecision::Push;
  return remote_changed ? SyncDecision::Pull : SyncDecision::UpToDate;
}

}  // namespace

const protocol::ProfileSyncState* find_sync_entry(const protocol::UserProfile& profile,
                                                  std::string_view server,
                                                  std::string_view account_id) {
  return find_entry(profile, server, account_id);
}

void upsert_sync_entry(protocol::UserProfile& profile, std::string_view server,
                       std::string_view account_id, std::string_view remote_marker,
                       std::string timestamp) {
  protocol::ProfileSyncState* entry = find_entry(profile, server, account_id);
  if (!entry) {
    entry = &profile.sync.emplace_back();
    entry->server = server;
    entry->account_id = account_id;
  }
  // These two values are the baseline decide compares against, so they must be updated together.
  // Refreshing only one would leave the other side looking changed.
  entry->synced_local_revision = profile.revision;
  entry->seen_remote_marker = remote_marker;
  entry->last_synced_at = std::move(timestamp);
}

std::optional<protocol::ProfileSyncPlan> plan_profile_sync(const std::filesystem::path& state_dir,
                                                           std::string_view server,
                                                           std::string_view account_id,
                                                           std::string_view remote_marker) {
  // A missing, unreadable or unparsable profile gives no plan, and no default is created in its
  // place.
  auto profile = read_profile_if_present(profile_json_path(state_dir));
  if (!profile) return std::nullopt;
  const auto* entry = find_sync_entry(*profile, server, account_id);
  protocol::ProfileSyncPlan plan;
  plan.decision = decide(*profile, entry, remote_marker);
  plan.server = server;
  plan.account_id = account_id;
  plan.local_revision = profile->revision;
  // 0 here and an empty marker below stand in for a pair without an entry; the Unlinked decision
  // is what tells that case apart.
  plan.synced_local_revision = entry ? entry->synced_local_revision : 0;
  plan.local_updated_at = profile->updated_at;
  plan.remote_marker = remote_marker;
  plan.seen_remote_marker = entry ? entry->seen_remote_marker : std::string();
  return plan;
}

Result<std::optional<protocol::UserProfile>> record_profile_sync(
    const std::filesystem::path& state_dir, std::string_view server, std::string_view account_id,
    std::string_view remote_marker) {
  // No state directory means no profile: nothing is created for the lock.
  ProfileLocks locks(state_dir, ProfileLocks::Folder::MustExist);
  const std::filesystem::path file = profile_json_path(state_dir);
  auto profile = read_profile_if_present(file);
  // This is a success without a profile, not an error, so callers must check the optional as well
  // as the result.
  if (!profile) return std::nullopt;
  // The revision is deliberately not raised when a sync is recorded: it would then exceed the
  // synced revision just stored, and the next plan would ask for a push.
  upsert_sync_entry(*profile, server, account_id, remote_marker, protocol::now_rfc3339());
  if (auto written = write_profile_file(file, *profile); !written)
    return std::unexpected(std::move(written.error()));
  return profile;
}

// Fields are filled one after another, so a banner that fails leaves the bio and avatar already
// set. Use the payload only after success. Empty profile fields leave the payload's own values as
// they were.
std::expected<void, MediaError> fill_push_payload_images(const std::filesystem::path& state_dir,
                                                         const protocol::UserProfile& profile,
                                                         protocol::ProfilePushPayload& payload) {
  if (!profile.bio.empty()) payload.bio = profile.bio;
  if (!profile.avatar_image_key.empty()) {
    auto url = media_data_url(state_dir, profile.avatar_image_key);
    if (!url) return std::unexpected(std::move(url.error()));
    payload.avatar_image = std::move(*url);
  }
  if (!profile.banner_image_key.empty()) {
    auto url = media_data_url(state_dir, profile.banner_image_key);
    if (!url) return std::unexpected(std::move(url.error()));
    payload.banner_image = std::move(*url);
  }
  return {};
}

}  // namespace corvalen::store
