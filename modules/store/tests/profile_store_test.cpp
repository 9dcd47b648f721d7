// profile.json: load or create, set-aside of damaged files, and the update
// transaction with its revision check, rules, pictures and clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/store/profile_store.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;
using corvalen::protocol::CustomStatus;
using corvalen::protocol::ImageAction;
using corvalen::protocol::ImageChange;
using corvalen::protocol::UserProfile;

namespace {

// A different fill gives different content and so a different media key; the length 8 takes in
// just the signature.
std::string png(char fill) {
  return std::string("\x89PNG\r\n\x1A\n", 8) + std::string(32, fill);
}

std::string update_error(const ProfileUpdate& u) {
  auto r = update_profile_locked(u);
  return r ? "<ok>" : format_profile_update_error(r.error());
}

// Needs a profile that exists and loads, since the result is dereferenced unchecked.
UserProfile stored(const TempDir& dir) {
  return *read_profile_if_present(dir / "profile.json");
}

}  // namespace

TEST(ProfileStore, FirstLoadCreatesThenReads) {
  TempDir dir;
  // The "state" folder does not exist yet, so the first load has to create it along with the
  // profile.
  auto first = load_local_profile(dir / "state");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->display_name, "New User");
  const std::string bytes = slurp(dir / "state/profile.json");
  // The id, its colour and the clock vary; the layout and the rest are fixed.
  EXPECT_EQ(bytes, "{\n  \"id\": \"" + first->id +
                       "\",\n  \"displayName\": \"New User\",\n  \"createdAt\": \"" +
                       first->created_at + "\",\n  \"avatarColor\": \"" + first->avatar_color +
                       "\",\n  \"customStatus\": null,\n  \"bio\": \"\",\n"
                       "  \"avatarImageKey\": \"\",\n  \"bannerImageKey\": \"\",\n"
                       "  \"revision\": 0,\n  \"updatedAt\": \"" +
                       first->created_at + "\",\n  \"sync\": []\n}");
  EXPECT_TRUE(first->id.starts_with("usr_"));
  EXPECT_TRUE(
      std::regex_match(first->created_at, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z)")))
      << first->created_at;
  // The colour is one of six, and which one is not fixed, so the test accepts them all.
  EXPECT_TRUE(std::regex_match(first->avatar_color,
                               std::regex("#35e0e0|#5ef2f2|#3b82f6|#34d399|#f5b544|#f87171")));
  EXPECT_TRUE(std::filesystem::exists(dir / "state/profile.lock"));
  auto second = load_local_profile(dir / "state");
  ASSERT_TRUE(second);
  // The second load returns the same id and times, and the bytes below show that it did not
  // rewrite the file.
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(slurp(dir / "state/profile.json"), bytes);
}

TEST(ProfileStore, UnparsableProfileIsSetAside) {
  TempDir dir;
  const auto file = dir / "profile.json";
  // Cut off in the middle, as after a partial write. The id can still be made out, but the load
  // must not salvage it: the new profile gets an id of its own.
  put(file, "{\"id\": \"usr_old\", \"displayName\": ");
  ::testing::internal::CaptureStderr();
  auto loaded = load_or_create_profile_locked(file, "New User");
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded->id, "usr_old");
  std::vector<std::string> names = names_in(dir.path());
  ASSERT_EQ(names.size(), 3u);  // the backup, profile.json, profile.lock
  // In byte order "profile.json" comes before its longer backup name and "profile.lock" after
  // both, so the backup is at index 1.
  EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(profile\.json\.corrupt-\d+)"))) << names[1];
  EXPECT_EQ(slurp(dir / names[1]), "{\"id\": \"usr_old\", \"displayName\": ");
  EXPECT_EQ(err, "[identity] profile could not be read; it was preserved at " +
                     (dir / names[1]).string() + " and a new default profile was created\n");

  // A second damaged file in the same second gets "-1"; both seconds that the
  // load may see are taken, so the suffix is certain.
  const auto now = corvalen::protocol::unix_seconds_now();
  for (auto s : {now, now + 1}) put(dir / ("profile.json.corrupt-" + std::to_string(s)), "old");
  // Valid JSON but not an object, so it counts as damaged just like text that does not parse.
  put(file, "[]");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(load_or_create_profile_locked(file, "New User"));
  ::testing::internal::GetCapturedStderr();
  // Only one of the two names gets created, depending on the second the load saw. Joining both
  // reads gives the moved content in either case.
  EXPECT_EQ(slurp(dir / ("profile.json.corrupt-" + std::to_string(now) + "-1")) +
                slurp(dir / ("profile.json.corrupt-" + std::to_string(now + 1) + "-1")),
            "[]");
}

TEST(ProfileStore, EveryBackupNameTakenFailsAndKeepsTheFile) {
  TempDir dir;
  const auto file = dir / "profile.json";
  const auto now = corvalen::protocol::unix_seconds_now();
  // Each second has 100 possible names, the bare one and "-1" to "-99". Three seconds are filled,
  // 300 files in all, because the clock may move on before the load picks a name.
  for (auto s = now; s <= now + 2; ++s) {
    const std::string base = "profile.json.corrupt-" + std::to_string(s);
    put(dir / base, "old");
    for (int n = 1; n <= 99; ++n) put(dir / (base + "-" + std::to_string(n)), "old");
  }
  put(file, "damaged");
  auto r = load_local_profile(dir.path());
  ASSERT_FALSE(r);
  EXPECT_TRUE(std::regex_match(
      r.error().message,
      std::regex("could not load the profile: " + file.string() +
                 R"( is damaged and could not be set aside: every backup name for \d+ is taken)")))
      << r.error().message;
  // With nowhere to move the file, the load fails rather than write a default profile over the
  // only copy.
  EXPECT_EQ(slurp(file), "damaged");
}

TEST(ProfileStore, UnreadableProfileIsNeitherMovedNorReplaced) {
  TempDir dir;
  // A folder in place of the file makes the read itself fail. That is not the same as damaged
  // content, so neither the set-aside nor the creation of a default may run.
  std::filesystem::create_directory(dir / "profile.json");
  EXPECT_EQ(load_local_profile(dir.path()).error().message,
            "could not load the profile: Is a directory (os error 21)");
  // The update meets the same read error but reports it as a failed save, so the two prefixes tell
  // which operation failed.
  EXPECT_EQ(update_error({.state_dir = dir.path(), .bio = "x"}),
            "could not save the profile: Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "profile.json"));
}

TEST(ProfileStore, LockFileThatCannotBeMadeStillWorks) {
  TempDir dir;
  // A folder with the lock's name keeps the lock file from being opened. Load and update then go
  // on without it instead of failing.
  std::filesystem::create_directory(dir / "profile.lock");
  ASSERT_TRUE(load_local_profile(dir.path()));
  auto updated = update_profile_locked({.state_dir = dir.path(), .bio = "hello"});
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->bio, "hello");
}

TEST(ProfileStore, UpdatesAndNoOps) {
  TempDir dir;
  ASSERT_TRUE(load_local_profile(dir.path()));
  const std::string before = slurp(dir / "profile.json");
  // No field is set, so the result equals what is stored. Such a call keeps the revision and does
  // not touch the file.
  auto same = update_profile_locked({.state_dir = dir.path()});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->revision, 0u);
  EXPECT_EQ(slurp(dir / "profile.json"), before) << "nothing changed, nothing written";

  // The name is trimmed of Unicode white space too: C2 A0 is a no-break space. The expected
  // revision 0 matches the new profile, so the check passes and the revision goes to 1.
  auto renamed = update_profile_locked(
      {.state_dir = dir.path(), .expected_revision = 0, .display_name = " \xC2\xA0 Ann  "});
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->display_name, "Ann");
  EXPECT_EQ(renamed->revision, 1u);
  // The load and this update usually fall within the same second, so this holds only because the
  // timestamps carry fractions.
  EXPECT_NE(renamed->updated_at, renamed->created_at);
  EXPECT_EQ(stored(dir), *renamed);

  // The revision check refuses the whole update: the stored profile is at 1 and the caller claims
  // 3.
  EXPECT_EQ(update_error({.state_dir = dir.path(), .expected_revision = 3, .bio = "x"}),
            "your profile changed elsewhere while you were editing (revision 1, you had 3) "
            "\xE2\x80\x94 reopen it and try again");
  // Trimming comes before the check for an empty name, so three spaces count as no name.
  EXPECT_EQ(update_error({.state_dir = dir.path(), .display_name = "   "}),
            "displayName: required");
  // Both broken rules are reported in one message, joined by "; ", rather than only the first. 61
  // characters are one too many, and the colour lacks its "#".
  EXPECT_EQ(update_error({.state_dir = dir.path(),
                          .display_name = std::string(61, 'n'),
                          .avatar_color = "35e0e0"}),
            "displayName: must be <= 60 characters; avatarColor: must be a hex color like #35e0e0");
  EXPECT_EQ(stored(dir), *renamed) << "refused updates change nothing";
}

TEST(ProfileStore, RevisionStaysAtItsLargestValue) {
  TempDir dir;
  UserProfile p = corvalen::protocol::new_user_profile("New User");
  // The largest 64-bit value: one more would wrap to 0 and make the newest profile look like a
  // fresh one. It is written directly because updates would take far too long to get there.
  p.revision = 18446744073709551615u;
  ASSERT_TRUE(write_profile_file(dir / "profile.json", p));
  auto updated = update_profile_locked({.state_dir = dir.path(), .bio = "x"});
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->revision, 18446744073709551615u);
}

TEST(ProfileStore, CustomStatusRules) {
  const std::string spaced_emoji = "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80";
  const std::string long_emoji(65, 'e');
  // Text is trimmed first and then cut to 128 characters. In the third case trimming leaves 127 +
  // 1 + 2 = 130, and the cut removes the two accented letters but keeps the space. An emoji with
  // inner white space, a control character or more than 64 characters is dropped while its text
  // stays. When both parts end up empty there is no status at all.
  const std::pair<CustomStatus, std::optional<CustomStatus>> cases[] = {
      {{std::nullopt, "  Away  "}, CustomStatus{std::nullopt, "Away"}},
      {{std::nullopt, std::string(200, 's')}, CustomStatus{std::nullopt, std::string(128, 's')}},
      {{std::nullopt, " " + std::string(127, 's') + " \xC3\xA9\xC3\xA9"},
       CustomStatus{std::nullopt, std::string(127, 's') + " "}},  // nothing trimmed after the cut
      {{std::nullopt, " \t "}, std::nullopt},
      {{"  \xF0\x9F\x8C\x99 ", ""}, CustomStatus{"\xF0\x9F\x8C\x99", ""}},
      {{spaced_emoji, "Busy"}, CustomStatus{std::nullopt, "Busy"}},
      {{long_emoji, "Busy"}, CustomStatus{std::nullopt, "Busy"}},
      {{std::string(64, 'e'), "Busy"}, CustomStatus{std::string(64, 'e'), "Busy"}},
      {{"a\x7F", "Busy"}, CustomStatus{std::nullopt, "Busy"}},
      {{"\xC2\x85", ""}, std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cut_status_text(in), out) << in.text;

  TempDir dir;
  // The same cut applies inside an update, which here also creates the profile, since nothing was
  // loaded before.
  auto set = update_profile_locked(
      {.state_dir = dir.path(),
       .custom_status = {StatusChange::Action::Set, {std::nullopt, std::string(200, 's')}}});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->custom_status, (CustomStatus{std::nullopt, std::string(128, 's')}));
  // Setting a blank status clears the stored one and is not an error. It counts as a change: the
  // first update led from 0 to 1, this one to 2.
  auto cleared = update_profile_locked(
      {.state_dir = dir.path(), .custom_status = {StatusChange::Action::Set, {std::nullopt, " "}}});
  ASSERT_TRUE(cleared);
  EXPECT_FALSE(cleared->custom_status);
  EXPECT_EQ(cleared->revision, 2u);
}

TEST(ProfileStore, PicturesAreStoredAndOrphansRemoved) {
  TempDir dir;
  const auto state = dir / "state";
  // The sources lie outside the state folder, so the files under "media" are only those that the
  // updates stored.
  put(dir / "one.png", png('1'));
  put(dir / "two.png", png('2'));
  put(dir / "empty.png", "");
  const ImageChange one{ImageAction::Set, (dir / "one.png").string()};
  const ImageChange two{ImageAction::Set, (dir / "two.png").string()};

  // One picture for both slots gives one key, and the checks below depend on that shared file.
  auto first = update_profile_locked({.state_dir = state, .avatar = one, .banner = one});
  ASSERT_TRUE(first);
  const std::string key1 = first->avatar_image_key;
  EXPECT_EQ(first->banner_image_key, key1);
  // Whether something changed is judged by the resulting key, not by the request to set a picture.
  auto again = update_profile_locked({.state_dir = state, .avatar = one});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->revision, first->revision) << "the very same picture is no change";

  // The banner still uses the old avatar: the file stays.
  auto replaced = update_profile_locked({.state_dir = state, .avatar = two});
  ASSERT_TRUE(replaced);
  // Kept now, because the profile no longer names this key once the avatar is removed below.
  const std::string key2 = replaced->avatar_image_key;
  EXPECT_TRUE(std::filesystem::exists(state / "media" / key1));
  // Now nothing refers to it: deleted.
  ASSERT_TRUE(update_profile_locked({.state_dir = state, .banner = ImageChange{}}));
  // A default ImageChange removes the picture. The avatar had already moved to the second key, so
  // the banner was the last user of the first.
  EXPECT_FALSE(std::filesystem::exists(state / "media" / key1));

  // A corrupt backup that mentions the key keeps the file.
  put(state / "profile.json.corrupt-9", "…\"" + key2 + "\"…");
  ASSERT_TRUE(update_profile_locked({.state_dir = state, .avatar = ImageChange{}}));
  EXPECT_TRUE(std::filesystem::exists(state / "media" / key2));

  // A backup that cannot be read: nothing is deleted.
  ASSERT_TRUE(update_profile_locked({.state_dir = state, .avatar = one}));
  // Made only after the first picture was stored again, so there is a file to keep. With an
  // unreadable backup the keys in use are unknown, and the clean-up has to keep everything.
  std::filesystem::create_directory(state / "profile.json.corrupt-10");
  ASSERT_TRUE(update_profile_locked({.state_dir = state, .avatar = ImageChange{}}));
  EXPECT_TRUE(std::filesystem::exists(state / "media" / key1));

  // Taken before the refused updates, so that the last check can compare the file byte for byte.
  const std::string before = slurp(state / "profile.json");
  // The message starts with the slot, so the user can tell which of the two pictures was refused.
  EXPECT_EQ(update_error({.state_dir = state,
                          .banner = ImageChange{ImageAction::Set, (dir / "empty.png").string()}}),
            "banner: the selected file is empty");
  EXPECT_EQ(update_error({.state_dir = state,
                          .avatar = ImageChange{ImageAction::Set, (dir / "none.png").string()}}),
            "avatar: media storage i/o: No such file or directory (os error 2)");
  // A pipe is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
  EXPECT_EQ(update_error({.state_dir = state,
                          .avatar = ImageChange{ImageAction::Set, (dir / "pipe.png").string()}}),
            "avatar: media storage i/o: not a regular file");
  EXPECT_EQ(slurp(state / "profile.json"), before);
}
