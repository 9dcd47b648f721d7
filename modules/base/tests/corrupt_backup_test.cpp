// Moving a damaged file aside: the seconds name, then -1 … -99, never
// replacing an existing file.
#include <gtest/gtest.h>

#include "corvalen/base/corrupt_backup.hpp"
#include "temp_dir.hpp"

using namespace corvalen::base;
using namespace corvalen::testing;

TEST(CorruptBackup, TakesTheFirstFreeName) {
  TempDir dir;
  const auto file = dir / "profile.json";
  put(file, "first");
  auto one = move_aside_corrupt_at(file, 1700000000);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, dir / "profile.json.corrupt-1700000000");
  // The first move took the file away, so it is made again to compete for the same second.
  put(file, "second");
  auto two = move_aside_corrupt_at(file, 1700000000);
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, dir / "profile.json.corrupt-1700000000-1");
  EXPECT_EQ(slurp(*one), "first");
  EXPECT_EQ(slurp(*two), "second");
  // The backup is a rename, not a copy, so nothing stays under the old name.
  EXPECT_FALSE(std::filesystem::exists(file));

  put(file, "now");
  auto now = move_aside_corrupt(file);
  ASSERT_TRUE(now);
  // The time comes from the real clock, so only its leading digits are compared: they fit
  // 1700000000 to 1799999999.
  EXPECT_TRUE(now->filename().string().starts_with("profile.json.corrupt-17")) << *now;
}

TEST(CorruptBackup, EveryNameTakenKeepsTheFile) {
  TempDir dir;
  const auto file = dir / "settings.json";
  put(file, "damaged");
  put(dir / "settings.json.corrupt-5", "old");
  // With the plain name above, this fills all 100 candidates, so each rename reports EEXIST and
  // the loop runs out.
  for (int n = 1; n <= 99; ++n) put(dir / ("settings.json.corrupt-5-" + std::to_string(n)), "old");
  auto r = move_aside_corrupt_at(file, 5);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, corvalen::ErrorCode::Conflict);
  EXPECT_EQ(r.error().message, file.string() +
                                   " is damaged and could not be set aside: every backup name "
                                   "for 5 is taken");
  EXPECT_EQ(slurp(file), "damaged");
  // The last candidate tried must still hold its old content.
  EXPECT_EQ(slurp(dir / "settings.json.corrupt-5-99"), "old");
}

TEST(CorruptBackup, MissingFileIsAnError) {
  TempDir dir;
  auto r = move_aside_corrupt_at(dir / "gone.json", 5);
  ASSERT_FALSE(r);
  // ENOENT is not EEXIST, so the search stops at the first candidate and the system's error comes
  // back.
  EXPECT_TRUE(r.error().code == corvalen::ErrorCode::NotFound);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}
