// A process killed at any moment while saving settings leaves both files whole:
// the atomic write replaces each one in a single rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "corvalen/store/settings_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::store::testing;
using corvalen::protocol::Settings;

namespace {

[[noreturn]] void save_until_killed(const std::filesystem::path& file) {
  Settings s = corvalen::protocol::default_settings();
  for (std::uint32_t i = 0;; ++i) {
    // Texts of changing length, so that a torn write could not pass for a whole one.
    s.speech_voice = std::string(i * 37 % 200, 'v');
    s.registered_games.assign(i % 5, {"game", "Game", "game.exe", true});
    s.ui_scale = static_cast<std::uint8_t>(75 + i % 100);
    (void)save_settings(file, s);
  }
}

TEST(SettingsFileCrash, KilledSaverLeavesLoadableFiles) {
  TempDir dir;
  const auto file = settings_json_path(dir.path());
  ASSERT_TRUE(save_settings(file, corvalen::protocol::default_settings()));
  std::mt19937 rng(1213);
  for (int run = 0; run < 100; ++run) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_until_killed(file);
    ::usleep(rng() % 3000);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run;

    const SettingsFileRead read = read_settings_file(file);
    ASSERT_EQ(read.outcome, SettingsFileRead::Outcome::Record)
        << "run " << run << ": " << read.error;
    ASSERT_TRUE(read_settings_last_good(file)) << "run " << run;
  }
}

}  // namespace
