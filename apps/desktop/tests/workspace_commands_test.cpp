/*
 * Runs get_workspace and update_workspace through the CommandTest fixture and compares their
 * answers with workspace.json in the state directory. The first read creates that file, and later
 * calls work from what it holds. Refused updates and unusable files must leave its bytes as they
 * were, so several tests read the file before and after a call.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.hpp"

namespace corvalen::desktop::testing {
namespace {

using WorkspaceCommands = CommandTest;

TEST_F(WorkspaceCommands, GetCreatesTheDefaultWorkspaceOnceAndAnswersItsRecord) {
  const auto first = call("get_workspace").value();
  EXPECT_EQ(first.find("name")->as_string(), "My Workspace");
  EXPECT_TRUE(first.find("id")->as_string().starts_with("wks_"));
  const std::string stored = slurp(state("workspace.json"));
  const Answer again = call("get_workspace");
  EXPECT_EQ(again.value(), first);
  EXPECT_EQ(slurp(state("workspace.json")), stored);
}

TEST_F(WorkspaceCommands, RefusedChangesListEveryProblemAndWriteNothing) {
  // Creates the file first, so that there are stored bytes to compare after each refusal.
  call("get_workspace");
  const std::string before = slurp(state("workspace.json"));
  struct Case {
    std::string_view args;
    std::string_view error;
  };
  // Problems are joined with "; ", name before icon. A name of more than 40 spaces breaks two
  // rules at once: it counts as blank, yet its length is taken untrimmed. A wrong type is reported
  // in its own form.
  const Case cases[] = {
      {R"({"name":""})", "name: required"},
      {R"({"name":"                                         "})",
       "name: required; name: must be <= 40 characters"},
      {R"({"name":"Ops","icon":""})", "icon: required"},
      {R"({"name":"","icon":" "})", "name: required; icon: required"},
      {R"({"name":5})",
       "invalid args `name` for command `update_workspace`: invalid type: integer `5`, expected a "
       "string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("update_workspace", c.args).error(), c.error) << c.args;
    EXPECT_EQ(slurp(state("workspace.json")), before) << c.args;
  }
}

TEST_F(WorkspaceCommands, UpdateTakesWhatIsGivenAsGivenAndKeepsTheRest) {
  const auto created = call("get_workspace").value();
  // 40 characters, half of them outside the Basic Multilingual Plane.
  std::string name;
  // Each round adds two code points, so the name has 40 code points but 60 UTF-16 units and 100
  // bytes; it passes only if the limit counts code points.
  for (int i = 0; i < 20; ++i) name += "a\xF0\x9F\x9A\x80";
  // A null icon means not given and keeps the old one, unlike an empty string, which is refused.
  const auto named = call("update_workspace", R"({"name":")" + name + R"(","icon":null})").value();
  EXPECT_EQ(named.find("name")->as_string(), name);
  EXPECT_EQ(named.find("icon")->as_string(), created.find("icon")->as_string());
  EXPECT_EQ(named.find("id")->as_string(), created.find("id")->as_string());

  const auto padded = call("update_workspace", R"({"icon":"  x  "})").value();
  EXPECT_EQ(padded.find("icon")->as_string(), "  x  ");
  EXPECT_EQ(padded.find("name")->as_string(), name);
  EXPECT_EQ(call("get_workspace").value(), padded);

  // Neither argument: the record is saved again as it is.
  std::filesystem::remove(state("workspace.json"));
  // With the file gone, the update has to create the default itself; the default name shows that
  // the earlier record was not kept in memory.
  const auto fresh = call("update_workspace").value();
  EXPECT_EQ(fresh.find("name")->as_string(), "My Workspace");
  EXPECT_EQ(call("get_workspace").value(), fresh);
}

TEST_F(WorkspaceCommands, AWorkspaceFileThatCannotBeUsedIsNamedAndLeftAlone) {
  // The closing brace is missing, so the text does not parse as JSON.
  put(state("workspace.json"), "{\"id\": 1");
  for (const auto& [name, args] :
       {std::pair{"get_workspace", "{}"}, std::pair{"update_workspace", R"({"name":"New"})"}}) {
    const std::string error = call(name, args).error();
    EXPECT_TRUE(error.starts_with("The local workspace could not be loaded: ")) << error;
    EXPECT_TRUE(error.ends_with(".")) << error;
    EXPECT_NE(error.find("workspace.json"), std::string::npos) << error;
    EXPECT_EQ(slurp(state("workspace.json")), "{\"id\": 1");
  }

  std::filesystem::remove(state("workspace.json"));
  // A directory under the file's name exists but cannot be read as a file, which must give a read
  // error and not a new default workspace.
  std::filesystem::create_directory(state("workspace.json"));
  const std::string error = call("get_workspace").error();
  EXPECT_TRUE(error.starts_with("The local workspace could not be read (")) << error;
  EXPECT_TRUE(error.ends_with("). Nothing was changed; try again.")) << error;
}

}  // namespace
}  // namespace corvalen::desktop::testing
