// Where the state directory is, and the workspace folder derived from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "corvalen/store/state_dir.hpp"
#include "corvalen/store/workspace_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;

namespace {

// Sets (or unsets) environment variables for one test and restores them.
class ScopedEnv {
 public:
  // Notes the present value before changing it. The value is copied into a string because setenv
  // may invalidate the pointer from getenv. An empty optional records that the variable was not
  // set, which is different from being set to an empty text; a null value unsets it.
  void set(const char* name, const char* value) {
    if (const char* old = std::getenv(name))
      saved_.emplace_back(name, std::string(old));
    else
      saved_.emplace_back(name, std::nullopt);
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Undoes the changes newest first. If a variable was set twice, the older entry is applied last,
  // and that one holds the value from before the test.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        ::setenv(it->first, it->second->c_str(), 1);
      else
        ::unsetenv(it->first);
    }
  }

 private:
  // Only the pointer to the name is kept, so the name must outlive this object; the tests pass
  // string literals.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(StateDir, Resolution) {
  struct Case {
    const char* state;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // Blanks around the first variable are trimmed, the Unicode ones included: E3 80 80 is U+3000
  // and C2 A0 is U+00A0. A value of blanks alone, or one that is not UTF-8 such as FF, counts as
  // unset. A relative path is accepted there, but a relative XDG_DATA_HOME is passed over in
  // favour of HOME.
  const Case cases[] = {
      {"  /tmp/state \t", "/xdg", "/home/u", "/tmp/state"},
      {"\xE3\x80\x80rel/dir\xC2\xA0", "/xdg", "/home/u", "rel/dir"},
      {"  \t ", "/xdg", "/home/u", "/xdg/app.corvalen.desktop"},
      {"\xFF", "/xdg", "/home/u", "/xdg/app.corvalen.desktop"},
      {nullptr, "/xdg", "/home/u", "/xdg/app.corvalen.desktop"},
      {nullptr, "relative", "/home/u", "/home/u/.local/share/app.corvalen.desktop"},
      {nullptr, nullptr, "/home/u", "/home/u/.local/share/app.corvalen.desktop"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so its destructor puts the environment back before the next one
    // starts.
    ScopedEnv env;
    env.set("CORVALEN_DESKTOP_STATE_DIR", c.state);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    auto dir = resolve_state_dir();
    ASSERT_TRUE(dir) << dir.error().message;
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(StateDir, WorkspaceFolderAndSentences) {
  TempDir dir;
  ScopedEnv env;
  env.set("CORVALEN_DESKTOP_STATE_DIR", dir.path().c_str());
  // Without an argument the folder comes from the environment set above. No workspace.json exists
  // yet, so this call also has to create it; the load below must then find the same id.
  auto folder = workspace_dir();
  ASSERT_TRUE(folder) << folder.error().message;
  auto workspace = load_or_create_workspace(dir / "workspace.json");
  ASSERT_TRUE(workspace);
  EXPECT_EQ(*folder, dir / "workspaces" / workspace->id);
  EXPECT_FALSE(std::filesystem::exists(*folder)) << "the store creates it when it opens";

  // JSON cut off after its first brace: the file can be read but not parsed, which gives the
  // "damaged" sentence.
  put(dir / "workspace.json", "{");
  auto damaged = workspace_dir(dir.path());
  ASSERT_FALSE(damaged);
  // Only the two ends of the sentence are compared, which leaves the parser's own reason between
  // the brackets open.
  EXPECT_TRUE(damaged.error().message.starts_with(
      "The local workspace could not be loaded: " + (dir / "workspace.json").string() +
      " is damaged ("))
      << damaged.error().message;
  EXPECT_TRUE(damaged.error().message.ends_with("remove it to start a new workspace."))
      << damaged.error().message;

  std::filesystem::remove(dir / "workspace.json");
  // Now reading itself fails, and the sentence differs: it advises another try and does not tell
  // the user to remove anything.
  std::filesystem::create_directory(dir / "workspace.json");
  auto unreadable = workspace_dir(dir.path());
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message,
            "The local workspace could not be read (Is a directory (os error 21)). Nothing was "
            "changed; try again.");
}

// Leftovers of interrupted atomic writes go when their process is gone; those of
// a running process, and names that only look alike, stay.
TEST(StateDir, StaleTemporariesOfGoneProcessesAreRemoved) {
  // Yields a process id that is no longer in use. The child leaves through _exit so that it does
  // not run the test program's exit handlers, and it must be waited for: until then it stays a
  // zombie whose id still exists.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const std::string self = std::to_string(::getpid());

  TempDir dir;
  // The names have the form dot, file name, .tmp-, process id, dash, counter. Two of them lie in
  // subfolders, so the sweep has to go down the tree.
  const std::vector<std::string> removed = {
      ".settings.json.tmp-" + gone + "-0",
      "media/.0123.png.tmp-" + gone + "-17",
      "workspaces/wks_1/.messaging.db.tmp-" + gone + "-2",
  };
  // Besides the names of running processes, these each break one part of the form: no leading dot,
  // a counter that is not a number, no counter, or no file name before .tmp-.
  const std::vector<std::string> kept = {
      ".profile.json.tmp-" + self + "-4",  // this process may be writing it
      ".zone.json.tmp-1-0",                // the first process always runs
      "settings.json.tmp-" + gone + "-0",  // not hidden: not ours
      ".settings.json.tmp-" + gone + "-x",
      ".settings.json.tmp-" + gone,
      ".tmp-" + gone + "-0",
      "settings.json",
  };
  for (const auto& name : removed) put(dir / name, "x");
  for (const auto& name : kept) put(dir / name, "x");
  // The name matches in full, but it belongs to a folder; only files may be removed.
  std::filesystem::create_directories(dir / (".folder.tmp-" + gone + "-1"));

  remove_stale_temporaries(dir.path());
  for (const auto& name : removed) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / (".folder.tmp-" + gone + "-1")));
  remove_stale_temporaries(dir / "missing");  // nothing to do, no failure
}

namespace {
// Uses lstat, so a link would be judged itself and not its target. The mask drops the file type
// and keeps the permission bits with setuid, setgid and sticky, so 0700 means that none of those
// is set either.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}
}  // namespace

TEST(StateDir, ExistingFilesAndFoldersAreClosedToOtherUsers) {
  TempDir dir, outside;
  const auto state = dir / "state";
  put(state / "workspaces" / "wks_1" / "messaging.db", "x");
  put(state / "settings.json", "{}");
  put(outside / "theirs.txt", "x");
  // A chmod on this path would follow the link and change a file outside the state directory,
  // which the last check looks for.
  std::filesystem::create_symlink(outside / "theirs.txt", state / "link");
  // The modes are set explicitly because those of newly made files and folders depend on the umask
  // the tests run under.
  for (const auto& p : {state, state / "workspaces", state / "workspaces" / "wks_1"})
    ::chmod(p.c_str(), 0755);
  for (const auto& p : {state / "settings.json", state / "workspaces" / "wks_1" / "messaging.db",
                        outside / "theirs.txt"})
    ::chmod(p.c_str(), 0644);

  ASSERT_TRUE(make_private_state_dir(state));
  for (const auto& p : {state, state / "workspaces", state / "workspaces" / "wks_1"})
    EXPECT_EQ(mode_of(p), 0700u) << p;
  EXPECT_EQ(mode_of(state / "settings.json"), 0600u);
  EXPECT_EQ(mode_of(state / "workspaces" / "wks_1" / "messaging.db"), 0600u);
  EXPECT_EQ(mode_of(outside / "theirs.txt"), 0644u) << "a link was followed";
}

TEST(StateDir, NewStateFolderAndItsParentsArePrivateUnderAnyUmask) {
  TempDir dir;
  const auto state = dir / "a" / "b" / "state";
  // With an umask of 0 nothing is masked away, so a folder made with the usual 0777 would show up
  // as such. The umask belongs to the whole process and is put back before the first assertion,
  // which could leave the test early.
  const mode_t saved = ::umask(0);
  auto made = make_private_state_dir(state);
  ::umask(saved);
  ASSERT_TRUE(made);
  for (const auto& p : {dir / "a", dir / "a" / "b", state}) EXPECT_EQ(mode_of(p), 0700u) << p;
  put(dir / "file", "x");
  // A regular file stands where a parent folder is needed, so the folder cannot be made and the
  // failure has to be returned.
  EXPECT_FALSE(make_private_state_dir(dir / "file" / "state"));
}
