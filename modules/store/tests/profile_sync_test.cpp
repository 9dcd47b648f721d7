// The sync plan's decision table, recording a sync, and the push payload's pictures.
#include <gtest/gtest.h>

#include <thread>

#include "corvalen/store/profile_store.hpp"
#include "corvalen/store/profile_sync.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;
using corvalen::protocol::ProfilePushPayload;
using corvalen::protocol::SyncDecision;
using corvalen::protocol::UserProfile;

namespace {

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, and the calling
// test goes on.
void write_profile_at_revision(const TempDir& dir, std::uint64_t revision) {
  UserProfile p = corvalen::protocol::new_user_profile("New User");
  p.revision = revision;
  ASSERT_TRUE(write_profile_file(dir / "profile.json", p));
}

// For profiles that are known to load: the plan is dereferenced unchecked. The server is always
// "srv", so the tests vary only account and marker.
SyncDecision decision(const TempDir& dir, std::string_view account, std::string_view marker) {
  return plan_profile_sync(dir.path(), "srv", account, marker)->decision;
}

}  // namespace

TEST(ProfileSync, WithoutAProfileNothingIsPlannedOrWritten) {
  TempDir dir;
  const auto state = dir / "state";
  EXPECT_EQ(plan_profile_sync(state, "srv", "acc", "m"), std::nullopt);
  auto recorded = record_profile_sync(state, "srv", "acc", "m");
  ASSERT_TRUE(recorded);
  // Two layers: the outer result says that nothing failed, the empty inner one that there was no
  // profile to record in.
  EXPECT_EQ(*recorded, std::nullopt);
  // Neither call may create the folder, not even for a lock file.
  EXPECT_FALSE(std::filesystem::exists(state));
  // A damaged profile counts as none here. Setting it aside is left to the load, so planning a
  // sync never moves a user's file.
  put(dir / "profile.json", "{broken");
  EXPECT_EQ(plan_profile_sync(dir.path(), "srv", "acc", "m"), std::nullopt);
  EXPECT_EQ(*record_profile_sync(dir.path(), "srv", "acc", "m"), std::nullopt);
  EXPECT_EQ(slurp(dir / "profile.json"), "{broken") << "neither created nor set aside";
  std::filesystem::remove(dir / "profile.json");
  // A profile that cannot be read at all gets the same answer, and the folder stays in place.
  std::filesystem::create_directory(dir / "profile.json");
  EXPECT_EQ(plan_profile_sync(dir.path(), "srv", "acc", "m"), std::nullopt);
  EXPECT_EQ(*record_profile_sync(dir.path(), "srv", "acc", "m"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "profile.json"));
}

TEST(ProfileSync, DecisionTable) {
  TempDir dir;
  // Starting at 4 rather than 0 keeps the local revision apart from the 0 that stands for never
  // synced.
  write_profile_at_revision(dir, 4);
  auto unlinked = plan_profile_sync(dir.path(), "srv", "acc", "M");
  ASSERT_TRUE(unlinked);
  EXPECT_EQ(unlinked->decision, SyncDecision::Unlinked);
  EXPECT_EQ(unlinked->synced_local_revision, 0u);
  EXPECT_EQ(unlinked->seen_remote_marker, "");
  EXPECT_EQ(unlinked->local_revision, 4u);

  // Stores local revision 4 and marker "M" for this server and account; the decisions below
  // compare against that pair.
  auto recorded = record_profile_sync(dir.path(), "srv", "acc", "M");
  ASSERT_TRUE(recorded && *recorded);
  EXPECT_EQ((*recorded)->revision, 4u) << "recording is not a profile change";
  EXPECT_EQ(decision(dir, "acc", "M"), SyncDecision::UpToDate);
  // The local revision still equals the recorded 4, so only the remote side has moved.
  EXPECT_EQ(decision(dir, "acc", "N"), SyncDecision::Pull);
  EXPECT_EQ(decision(dir, "acc", "m"), SyncDecision::Pull) << "markers compare byte for byte";
  // The account is part of the match, so a sync recorded for "acc" says nothing about another
  // account on the same server.
  EXPECT_EQ(decision(dir, "other", "M"), SyncDecision::Unlinked);

  // Takes the local revision to 5 while the recorded one stays 4. With the known marker that means
  // a push, with a new marker both sides changed and it is a conflict.
  ASSERT_TRUE(update_profile_locked({.state_dir = dir.path(), .bio = "changed"}));
  EXPECT_EQ(decision(dir, "acc", "M"), SyncDecision::Push);
  EXPECT_EQ(decision(dir, "acc", "N"), SyncDecision::Conflict);
  const auto plan = plan_profile_sync(dir.path(), "srv", "acc", "N");
  EXPECT_EQ(plan->local_revision, 5u);
  EXPECT_EQ(plan->synced_local_revision, 4u);
  EXPECT_EQ(plan->seen_remote_marker, "M");
  EXPECT_EQ(plan->remote_marker, "N");
}

TEST(ProfileSync, RecordingTwiceKeepsOneEntryInPlace) {
  TempDir dir;
  write_profile_at_revision(dir, 1);
  ASSERT_TRUE(record_profile_sync(dir.path(), "a", "1", "m1"));
  ASSERT_TRUE(record_profile_sync(dir.path(), "b", "1", "m1"));
  // Server "a" with account "1" already has an entry, so its marker is replaced where it stands.
  // Appending would give three entries, and removing first would move "a" behind "b".
  auto again = record_profile_sync(dir.path(), "a", "1", "m2");
  ASSERT_TRUE(again && *again);
  const auto& sync = (*again)->sync;
  ASSERT_EQ(sync.size(), 2u);
  EXPECT_EQ(sync[0].server, "a");
  EXPECT_EQ(sync[0].seen_remote_marker, "m2");
  EXPECT_EQ(sync[1].server, "b");
  EXPECT_EQ(*read_profile_if_present(dir / "profile.json"), **again);
}

TEST(ProfileSync, PushPayloadPictures) {
  TempDir dir;
  // The signature alone is enough to be stored as a PNG: its 8 bytes encode to "iVBORw0KGgo=", the
  // value expected below.
  put(dir / "a.png", std::string("\x89PNG\r\n\x1A\n", 8));
  ASSERT_TRUE(load_local_profile(dir.path()));
  ProfilePushPayload payload;
  payload.bio = "server bio";
  payload.avatar_image = "https://example/avatar";
  auto profile = read_profile_if_present(dir / "profile.json");
  // The new profile has neither a bio nor a picture, so what the payload already holds must
  // survive.
  ASSERT_TRUE(fill_push_payload_images(dir.path(), *profile, payload));
  EXPECT_EQ(payload.bio, "server bio") << "an empty local bio keeps the payload's";
  EXPECT_EQ(payload.avatar_image, "https://example/avatar");

  auto updated =
      update_profile_locked({.state_dir = dir.path(),
                             .bio = "local bio",
                             .avatar = corvalen::protocol::ImageChange{
                                 corvalen::protocol::ImageAction::Set, (dir / "a.png").string()}});
  ASSERT_TRUE(updated);
  // The same payload is used again, so the local bio and picture have to replace the values still
  // in it.
  ASSERT_TRUE(fill_push_payload_images(dir.path(), *updated, payload));
  EXPECT_EQ(payload.bio, "local bio");
  EXPECT_EQ(payload.avatar_image, "data:image/png;base64,iVBORw0KGgo=");

  // The profile still names the key but its file is gone. That must be an error, not a push that
  // quietly leaves the picture out.
  std::filesystem::remove(dir / "media" / updated->avatar_image_key);
  auto failed = fill_push_payload_images(dir.path(), *updated, payload);
  ASSERT_FALSE(failed);
  EXPECT_EQ(format_media_error(failed.error()),
            "no stored media for key " + updated->avatar_image_key);
}

TEST(ProfileSync, RecordingNeverUndoesAConcurrentUpdate) {
  TempDir dir;
  ASSERT_TRUE(load_local_profile(dir.path()));
  constexpr int kEach = 15;
  // Both threads read, change and write the same file. If either worked from an old copy, its
  // write would drop a bio, a revision step or a sync entry of the other.
  std::thread updates([&] {
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(update_profile_locked({.state_dir = dir.path(), .bio = std::to_string(i)}));
  });
  std::thread records([&] {
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(record_profile_sync(dir.path(), "srv" + std::to_string(i), "acc", "m"));
  });
  updates.join();
  records.join();
  const auto profile = read_profile_if_present(dir / "profile.json");
  ASSERT_TRUE(profile);
  // Each bio differs from the one before, starting from the empty one, so the 15 updates count
  // from 0 to 15. Recording a sync adds nothing to the revision.
  EXPECT_EQ(profile->revision, std::uint64_t{kEach});
  EXPECT_EQ(profile->bio, std::to_string(kEach - 1));
  // The servers "srv0" to "srv14" are all different, so every recorded sync must have its own
  // entry.
  EXPECT_EQ(profile->sync.size(), std::size_t{kEach});
}
