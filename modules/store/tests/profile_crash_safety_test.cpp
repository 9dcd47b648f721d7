// A process killed at any point while updating the profile leaves a profile.json
// that loads: the atomic write never exposes a partial file.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "corvalen/store/profile_store.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;

namespace {

// Updates the profile with changing, differently sized content until killed,
// writing a byte to `done` after each update. One update takes a few
// milliseconds (two flushes), so kills within 40 ms land in every phase of the
// write.
[[noreturn]] void update_forever(const std::filesystem::path& state_dir, int done) {
  for (std::uint64_t i = 0;; ++i) {
    ProfileUpdate u{.state_dir = state_dir, .bio = std::string(i * 37 % 600, 'b')};
    u.display_name = "Writer " + std::to_string(i);
    update_profile_locked(u);
    [[maybe_unused]] auto written = ::write(done, "u", 1);
  }
}

}  // namespace

TEST(ProfileCrashSafety, KilledWritersAlwaysLeaveALoadableProfile) {
  TempDir dir;
  ASSERT_TRUE(load_local_profile(dir.path()));
  const unsigned seed = std::random_device{}();
  std::mt19937 rng(seed);
  for (int run = 0; run < 100; ++run) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) update_forever(dir.path(), done[1]);
    ::close(done[1]);
    // The first writer finishes one update before it is killed, however busy
    // the machine: otherwise every kill may land before the first write.
    if (run == 0) {
      pollfd first{.fd = done[0], .events = POLLIN, .revents = 0};
      EXPECT_EQ(::poll(&first, 1, 60'000), 1) << "the first writer never finished an update";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(done[0]);
    const auto read = read_profile_file(dir / "profile.json");
    ASSERT_TRUE(std::holds_alternative<corvalen::protocol::UserProfile>(read))
        << "run " << run << ", seed " << seed;
  }
  const auto profile = read_profile_if_present(dir / "profile.json");
  EXPECT_GT(profile->revision, 0u) << "the writers got far enough to write";
  for (const auto& name : names_in(dir.path()))
    EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << "a writer met a torn file: " << name;
}
