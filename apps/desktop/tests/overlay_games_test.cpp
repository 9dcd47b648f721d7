// Game detection: which names are accepted, how they match the process table,
// and the /proc table finding a program started as a game.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "overlay/games.hpp"
#include "platform/process_table.hpp"

using namespace corvalen;
using namespace corvalen::desktop;
using namespace corvalen::desktop::overlay;

namespace {

// Points at the fixture's variables instead of owning copies, so a test can change the process
// list or switch failure on after the detection has created its table.
struct FakeTable final : platform::ProcessTable {
  std::vector<std::string>* names_source;
  int* refreshes;
  bool* fail;
  void refresh() override {
    // Counted before the failure check, so a refresh that throws is counted too.
    ++*refreshes;
    if (*fail) throw std::runtime_error("refresh failed");
  }
  std::vector<std::string> names() const override { return *names_source; }
};

struct Fixture {
  std::vector<std::string> processes;
  int refreshes = 0;
  int tables = 0;
  bool fail = false;
  // The factory captures this, so a Fixture must stay where it was built and not be copied. It
  // counts its own calls, which shows when detection makes a new table and when it reuses one.
  GameDetection detection{[this] {
    ++tables;
    auto table = std::make_unique<FakeTable>();
    table->names_source = &processes;
    table->refreshes = &refreshes;
    table->fail = &fail;
    return table;
  }};
};

TEST(GameDetection, AcceptedNames) {
  // Exactly 64 bytes, the longest name accepted; the row with one more "a" is refused.
  const std::string sixty_four = std::string(60, 'a') + ".exe";
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {" Game.EXE ", "game.exe"},
      {"\u3000game.exe\t", "game.exe"},  // Unicode white space
      {"a.exe", "a.exe"},
      {".exe", std::nullopt},  // 4 bytes
      {sixty_four, sixty_four},
      {"a" + sixty_four, std::nullopt},  // 65 bytes
      {"game", std::nullopt},
      {"game.exe.txt", std::nullopt},
      {"C:\\Games\\game.exe", std::nullopt},
      {"bin/game.exe", std::nullopt},
      {"d:game.exe", std::nullopt},
      {"ÉLAN.EXE", "Élan.exe"},  // only A to Z are folded
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(accept_exe_name(in), out) << in;
}

TEST(GameDetection, MatchesOncePerNameInTheTablesOrder) {
  Fixture f;
  // Two requests fold to "game.exe" and two processes match it, yet it is reported once.
  // "ÉLAN.EXE" folds to "Élan.exe", which matches that process but not "élan.exe", because É is
  // left alone. Results carry the folded name, not the process's own spelling.
  f.processes = {"bash", "GAME.exe", "other.exe", "game.exe", "Élan.exe", "élan.exe"};
  auto result = f.detection.running({" Game.EXE ", "game.exe", "ÉLAN.EXE", "missing.exe"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->running, (std::vector<std::string>{"game.exe", "Élan.exe"}));
  EXPECT_EQ(f.tables, 1);
  EXPECT_EQ(f.refreshes, 1);
  f.detection.running({"game.exe"});
  EXPECT_EQ(f.tables, 1);  // the table is kept and refreshed
  EXPECT_EQ(f.refreshes, 2);
  // Stopping drops the table, so the next query has to call the factory again.
  f.detection.stop();
  f.detection.running({"game.exe"});
  EXPECT_EQ(f.tables, 2);
}

TEST(GameDetection, NoAcceptedNameAnswersAtOnceAndThe33rdIsIgnored) {
  Fixture f;
  f.processes = {"game.exe"};
  // The 32 refused names use up the limit: entries are counted before they are filtered, so the
  // valid name in place 33 is never looked at.
  std::vector<std::string> exes(32, "not a game");
  exes.push_back("game.exe");
  auto result = f.detection.running(exes);
  ASSERT_TRUE(result);
  EXPECT_EQ(json::to_compact(*result), R"({"running":[],"elapsedUs":0})");
  EXPECT_EQ(f.tables, 0);
  f.detection.stop();  // before any table: nothing happens
  EXPECT_EQ(f.tables, 0);
}

TEST(GameDetection, AFailedRefreshMakesDetectionUnavailable) {
  Fixture f;
  f.fail = true;
  // The first failure reaches the caller as the exception itself. Later queries get an error
  // result instead, even though the refresh would now succeed, and stop() does not reset this.
  EXPECT_THROW((void)f.detection.running({"game.exe"}), std::runtime_error);
  f.fail = false;
  EXPECT_EQ(f.detection.running({"game.exe"}).error().message, "detection unavailable");
  EXPECT_TRUE(f.detection.running({"none"}));  // no accepted name: no lock needed
  f.detection.stop();
  EXPECT_EQ(f.detection.running({"game.exe"}).error().message, "detection unavailable");
}

TEST(ProcessNames, Argv0EndingInExeElseComm) {
  EXPECT_EQ(platform::process_name("/tmp/x/corvtest.exe", "corvtest.exe"), "corvtest.exe");
  EXPECT_EQ(platform::process_name("C:\\Games\\Game.EXE", "wine64-preload"), "Game.EXE");
  EXPECT_EQ(platform::process_name("/usr/bin/sleep", "sleep"), "sleep");
  EXPECT_EQ(platform::process_name("", "kworker/0:1"), "kworker/0:1");
}

// A small program copied under a game's name is found while it runs.
TEST(ProcessNames, ProcTableFindsAProgramStartedAsAGame) {
  // The process id in the path keeps test runs going on at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("corvalen-games-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto exe = dir / "corvtest.exe";
  std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
  GameDetection detection([] { return platform::make_proc_process_table(); });
  // This first query also creates the table, so finding the child later depends on the refresh.
  EXPECT_EQ(detection.running({"corvtest.exe"})->running, std::vector<std::string>{});

  const pid_t child = ::fork();
  // The child does nothing but exec. If that fails, _exit ends it without running the parent's
  // exit handlers or going on with the tests.
  if (child == 0) {
    ::execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  // The name is the child's once it has run exec; until then it is ours.
  std::vector<std::string> running;
  // Up to 2000 tries with a millisecond between them, so about two seconds of waiting plus the
  // time of the scans.
  for (int i = 0; i < 2000 && running.empty(); ++i) {
    running = detection.running({"CorvTest.exe"})->running;
    if (running.empty()) ::usleep(1000);
  }
  EXPECT_EQ(running, std::vector<std::string>{"corvtest.exe"});
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // The child has to be reaped first: a killed process keeps its /proc entry until its parent has
  // waited for it.
  EXPECT_EQ(detection.running({"corvtest.exe"})->running, std::vector<std::string>{});
  std::filesystem::remove_all(dir);
}

}  // namespace
