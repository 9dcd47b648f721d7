// Whether a returning user's main page comes with the kept first screen: only
// when the reads that drew it, run again, answer the same now.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "command_fixture.hpp"
#include "commands/returning_frame.hpp"

namespace corvalen::desktop::testing {
namespace {

// A kept frame drawn from the workspace's record, as the page hands it over.
std::string frame_json(std::string_view answer) {
  return json::to_compact(json::Value::object({
      {"markup", "<p>My Workspace</p>"},
      {"look", json::parse(R"({"attributes":{},"styles":{}})").value()},
      {"gate",
       json::parse(
           R"({"stored":{},"walked":false,"media":{},"day":"2026-12-16","zone":0,"languages":[],"width":1,"height":1})")
           .value()},
      {"calls",
       json::Value::array({json::Value::object({{"command", "get_workspace"},
                                                {"args", json::Value::object({})},
                                                {"answer", json::parse(answer).value()}})})},
  }));
}

// The main page's HTML as it leaves the host for one start: the frame's calls
// run through the program's dispatcher over the test's state folder.
class ReturningFrame : public CommandTest {
 protected:
  static constexpr std::string_view kPage =
      "<head><script src=\"/first-frame.js\"></script></head><div id=\"root\"></div>";

  // The one answer of a start.
  std::optional<std::string> serve() {
    answers.clear();
    ceiling = nullptr;
    commands::ReturningFrameServing serving{
        .state_dir = dir.path(),
        .dispatch =
            [this](CommandCall call) {
              if (hold_replies) {
                held.push_back(std::move(call));
                return true;
              }
              commands::Dispatcher dispatcher(host, commands::command_table(), host.services());
              return dispatcher.dispatch(std::move(call));
            },
        .to_main = [](std::function<void()> task) { task(); },
        .after = [this](std::chrono::milliseconds,
                        std::function<void()> task) { ceiling = std::move(task); },
    };
    commands::serve_returning_frame(serving, std::string(kPage), [this](std::string html) {
      answers.push_back(std::move(html));
    });
    if (ceiling) ceiling();
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty()) return std::nullopt;
    return answers.front();
  }

  std::string workspace_answer() { return call("get_workspace").json; }

  std::vector<std::string> answers;
  bool hold_replies = false;
  std::vector<CommandCall> held;
  std::function<void()> ceiling;
};

TEST_F(ReturningFrame, ShowsTheFrameOnlyWhenEveryAnswerIsTheSame) {
  EXPECT_EQ(serve(), kPage) << "no frame kept";

  put(state("first-frame.json"), frame_json(workspace_answer()));
  const auto served = serve();
  ASSERT_TRUE(served);
  EXPECT_NE(served->find("<div data-first-frame=\"returning\"><p>My Workspace</p></div>"),
            std::string::npos)
      << *served;
  EXPECT_NE(served->find("id=\"returning-first-frame\""), std::string::npos);

  // The workspace was renamed since: the frame would show the old name.
  call("update_workspace", R"({"name":"Renamed"})");
  EXPECT_EQ(serve(), kPage);
}

TEST_F(ReturningFrame, SendsThePageAsBuiltWhenTheFrameCannotBeChecked) {
  // A file that does not read, or names a command that writes.
  put(state("first-frame.json"), "{not json");
  EXPECT_EQ(serve(), kPage);
  std::string writes = frame_json(workspace_answer());
  writes.replace(writes.find("get_workspace"), 13, "update_workspace");
  put(state("first-frame.json"), writes);
  EXPECT_EQ(serve(), kPage);

  // A call that fails.
  std::string failing = frame_json("null");
  failing.replace(failing.find("\"args\":{}"), 9, "\"args\":{\"x\":1}");
  failing.replace(failing.find("get_workspace"), 13, "get_messages");
  put(state("first-frame.json"), failing);
  EXPECT_EQ(serve(), kPage);

  // Answers that come after the ceiling are too late: the page went as built.
  put(state("first-frame.json"), frame_json(workspace_answer()));
  hold_replies = true;
  EXPECT_EQ(serve(), kPage);
  ASSERT_EQ(held.size(), 1u);
  held.front().resolve(workspace_answer());
  EXPECT_EQ(answers.size(), 1u);
}

TEST(ReturningFrameAnswers, NumbersCompareByValueEverythingElseExactly) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      // The page writes 1.0 back as 1: the same number.
      {R"({"zoom":1.0,"list":[2.0,-3.0]})", R"({"zoom":1,"list":[2,-3]})", true},
      {R"({"zoom":1.5})", R"({"zoom":1.25})", false},
      {R"({"name":"1"})", R"({"name":1})", false},
      {R"({"a":null})", R"({"a":false})", false},
      {R"([1,2])", R"([1,2,3])", false},
      {R"({"a":1})", R"({"b":1})", false},
      {R"({"a":{"b":"x"}})", R"({"a":{"b":"x"}})", true},
  };
  for (const auto& [now, then, same] : cases) {
    EXPECT_EQ(commands::same_answer(json::parse(now).value(), json::parse(then).value()), same)
        << now << " against " << then;
  }
}

}  // namespace
}  // namespace corvalen::desktop::testing
