// The pages' list of commands (commandTable.gen.json, written by the pages'
// build from command_table.cpp) against the table the dispatcher really uses:
// a command the reader of the table missed or invented fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/dispatcher.hpp"
#include "corvalen/json/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = corvalen::json;

TEST(CommandMap, PagesListTheDispatchersCommands) {
  // The program embeds web/dist when the pages were built; only then is the
  // generated list there to compare (the fixture pages know no commands).
  const fs::path pages = CORVALEN_PAGES_DIR;
  if (pages.filename() != "dist") GTEST_SKIP() << "the pages were not built";
  const fs::path list = pages.parent_path() / "src/platform/host/commandTable.gen.json";
  std::ifstream in(list, std::ios::binary);
  ASSERT_TRUE(in) << list << " is missing: run npm run build in apps/desktop/web";
  std::ostringstream text;
  text << in.rdbuf();
  auto parsed = json::parse(text.str());
  ASSERT_TRUE(parsed) << parsed.error().message;
  const json::Value* commands = parsed->find("commands");
  ASSERT_TRUE(commands && commands->is_array());

  std::vector<std::pair<std::string, bool>> pages_list;
  for (const auto& entry : commands->as_array()) {
    const json::Value* name = entry.find("name");
    const json::Value* async = entry.find("async");
    ASSERT_TRUE(name && name->is_string() && async && async->is_bool());
    pages_list.emplace_back(name->as_string(), async->as_bool());
  }
  std::vector<std::pair<std::string, bool>> program;
  for (const auto& entry : corvalen::desktop::commands::command_table())
    program.emplace_back(std::string(entry.name), entry.asynchronous);

  EXPECT_EQ(pages_list, program)
      << "the pages' command list differs from the program's: rebuild the pages";
}

}  // namespace
