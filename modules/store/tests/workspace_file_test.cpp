// workspace.json: created byte-exact, damaged files refused and untouched.
#include <gtest/gtest.h>

#include <thread>

#include "corvalen/store/workspace_file.hpp"
#include "temp_dir.hpp"

using namespace corvalen::store;
using namespace corvalen::testing;
using corvalen::protocol::WorkspaceInfo;

TEST(WorkspaceFile, CreatedOnFirstLoadThenReadBack) {
  TempDir dir;
  // Neither new nor state exists, so the load has to make the parent folders as well.
  const auto file = dir / "new/state/workspace.json";
  auto created = load_or_create_workspace(file);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_TRUE(created->id.starts_with("wks_"));
  EXPECT_EQ(created->name, "My Workspace");
  // Compared byte for byte: two spaces of indent, the icon as raw UTF-8 and not as an escape, and
  // no newline after the last brace.
  EXPECT_EQ(slurp(file),
            "{\n  \"id\": \"" + created->id +
                "\",\n  \"name\": \"My Workspace\",\n  \"icon\": \"\xF0\x9F\x90\x86\",\n"
                "  \"createdAt\": \"" +
                created->created_at + "\"\n}");
  auto again = load_or_create_workspace(file);
  ASSERT_TRUE(again);
  // Had the second load made a workspace of its own, the id would differ.
  EXPECT_EQ(*again, *created);
}

TEST(WorkspaceFile, DamagedFilesAreReportedAndLeftAlone) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{\"id\":\"a\",\"name\":\"b\",\"icon\":\"c\",\"createdAt\":\"d\"}",
       "expected value at line 1 column 1"},
      {R"({"id":"a","name":"b","icon":"c","createdAt":"d"} x)",
       "trailing characters at line 1 column 50"},
      {R"({"id":"a","name":"b","icon":null,"createdAt":"d"})",
       "invalid type: null, expected a string at line 1 column 32"},
      {R"({"id":"a","name":"b","name":"b","icon":"c","createdAt":"d"})",
       "duplicate field `name` at line 1 column 27"},
      {R"({"id":"a","createdAt":"d"})", "missing field `name` at line 1 column 25"},
      {R"(["a","b","c"])",
       "invalid length 3, expected struct WorkspaceInfo with 4 elements at line 1 column 12"},
      {"7", "invalid type: integer `7`, expected struct WorkspaceInfo at line 1 column 1"},
      // The id names a folder: it must not lead out of the state directory.
      {R"({"id":"../../x","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
      {R"({"id":"/tmp/x","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
      {R"({"id":"a/b","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
      {R"({"id":"..","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
      {R"({"id":"","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
      {R"({"id":"a\u0000","name":"b","icon":"c","createdAt":"d"})", "id: must be one folder name"},
  };
  // A new folder for each case, so that the listing at the end can show that no backup and no
  // replacement was made.
  for (const auto& [bytes, reason] : cases) {
    TempDir dir;
    const auto file = dir / "workspace.json";
    put(file, bytes);
    auto r = load_or_create_workspace(file);
    ASSERT_FALSE(r) << bytes;
    EXPECT_EQ(r.error().code, corvalen::ErrorCode::Corrupt);
    EXPECT_EQ(r.error().message,
              file.string() + " is damaged (" + reason +
                  ") and was left unchanged; repair or restore it, or remove it to start a new "
                  "workspace");
    EXPECT_EQ(slurp(file), bytes);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"workspace.json"});
  }
}

TEST(WorkspaceFile, OtherFormsLoadAndSaveWritesTheFourMembers) {
  TempDir dir;
  const auto file = dir / "workspace.json";
  // The members come in another order, and an unknown one with nested values stands first; the
  // reader has to skip it whole.
  put(file, R"({"extra":{"deep":[1,{"x":null}]},"createdAt":"1500","icon":"i","name":")" +
                std::string(100, 'n') + R"(","id":"wks_1"})");
  auto loaded = load_or_create_workspace(file);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(loaded->created_at, "1500") << "loaded as written, no rules, no normalising";
  // The save normalises the time in what it writes: "1500" is read as milliseconds since 1970 and
  // becomes 1.5 seconds past midnight. The unknown member is dropped.
  ASSERT_TRUE(save_workspace(file, *loaded));
  EXPECT_EQ(loaded->created_at, "1500") << "the caller's record keeps its text";
  EXPECT_EQ(slurp(file),
            "{\n  \"id\": \"wks_1\",\n  \"name\": \"" + std::string(100, 'n') +
                "\",\n  \"icon\": \"i\",\n  \"createdAt\": \"1970-01-01T00:00:01.5Z\"\n}");

  // An array is read by position: id, name, icon, createdAt. The last text is no time at all and
  // is still loaded as written.
  put(file, R"(["wks_2","n","i","t"])");
  auto from_array = load_or_create_workspace(file);
  ASSERT_TRUE(from_array);
  EXPECT_EQ(*from_array, (WorkspaceInfo{"wks_2", "n", "i", "t"}));
}

TEST(WorkspaceFile, UnreadableFileIsPassedOnAndNotReplaced) {
  TempDir dir;
  std::filesystem::create_directory(dir / "workspace.json");
  // Only a missing file may lead to a new workspace. Any other read failure is returned, since
  // replacing the file would give the user another id and so another folder.
  auto r = load_or_create_workspace(dir / "workspace.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "workspace.json"));

  // The state directory cannot be made: a file stands where it should be.
  put(dir / "blocked", "x");
  // The parent is a regular file, so the folder cannot be made; the error is returned and that
  // file keeps its content.
  auto blocked = load_or_create_workspace(dir / "blocked/workspace.json");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(slurp(dir / "blocked"), "x");
}

TEST(WorkspaceFile, ConcurrentFirstLoadsMakeOneWorkspace) {
  TempDir dir;
  // Sized before the threads start: each one writes to its own element, and the vector never moves
  // them.
  std::vector<std::string> ids(8);
  std::vector<std::thread> threads;
  // The capture refers to the element itself, not to the loop's variable, so it stays valid after
  // the iteration ends.
  for (auto& id : ids)
    threads.emplace_back([&] { id = load_or_create_workspace(dir / "workspace.json")->id; });
  for (auto& t : threads) t.join();
  // The loads race to create the file. Those that lose must return the id that was stored and not
  // one they made up themselves; otherwise the ids would differ here.
  for (const auto& id : ids) EXPECT_EQ(id, ids.front());
}
