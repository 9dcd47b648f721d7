// A process killed at any moment while saving settings leaves both files whole:
// the atomic write replaces each one in a single rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "corvalen/store/settings_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;
using corvalen::protocol::Settings;

namespace {

// Shared with the child: how many saves it began and how many it finished. A
// kill between the two interrupted a save.
struct Progress {
  std::atomic<std::uint32_t> started{0};
  std::atomic<std::uint32_t> finished{0};
};

[[noreturn]] void save_until_killed(const std::filesystem::path& file, Progress& progress,
                                    int ready) {
  Settings s = corvalen::protocol::default_settings();
  for (std::uint32_t i = 0;; ++i) {
    // Texts of changing length, so that a torn write could not pass for a whole one.
    s.speech_voice = std::string(i * 37 % 200, 'v');
    s.registered_games.assign(i % 5, {"game", "Game", "game.exe", true});
    s.ui_scale = static_cast<std::uint8_t>(75 + i % 100);
    progress.started.store(i + 1);
    if (!save_settings(file, s)) ::_exit(1);
    progress.finished.store(i + 1);
    // The first save is through: from here on the kill falls inside the loop,
    // however slowly the child started.
    if (i == 0 && ::write(ready, "r", 1) != 1) ::_exit(1);
  }
}

TEST(SettingsFileCrash, KilledSaverLeavesLoadableFiles) {
  constexpr int kRuns = 100;
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  // How long one save takes here, so that the kills spread over a few of them.
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(save_settings(file, corvalen::protocol::default_settings()));
  const auto one = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - started) /
                   5;
  std::uniform_int_distribution<long> delay(0, 3 * one.count());
  std::mt19937 rng(1213);

  void* shared =
      ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* progress = new (shared) Progress;
  int interrupted = 0;
  for (int run = 0; run < kRuns; ++run) {
    progress->started = 0;
    progress->finished = 0;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      save_until_killed(file, *progress, ready[1]);
    }
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "run " << run << ": the child failed to save";
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the loop itself failed";
    if (progress->started != progress->finished) ++interrupted;

    const SettingsFileRead read = read_settings_file(file);
    ASSERT_EQ(read.outcome, SettingsFileRead::Outcome::Record)
        << "run " << run << ": " << read.error;
    ASSERT_TRUE(read_settings_last_good(file)) << "run " << run;
  }
  ::munmap(shared, sizeof(Progress));
  // Most kills fell in the middle of a save, so the files above came through
  // interrupted writes, not only through finished ones.
  EXPECT_GE(interrupted, kRuns / 2);
}

}  // namespace
