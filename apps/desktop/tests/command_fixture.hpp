#pragma once
// Calls the program's commands through the dispatcher, as a page would, with
// the state directory in a fresh temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <string_view>

#include <corvalen/json/json.hpp>
#include <corvalen/store/state_dir.hpp>

#include "commands/dispatcher.hpp"
#include "temp_dir.hpp"
#include "test_host.hpp"

namespace corvalen::desktop::testing {

using corvalen::testing::names_in;
using corvalen::testing::put;
using corvalen::testing::slurp;

// One answer: whether it resolved, and the JSON text it carried.
struct Answer {
  bool ok = false;
  std::string json;

  // The resolved value, parsed. Fails the test when the call was rejected.
  json::Value value() const {
    EXPECT_TRUE(ok) << json;
    return json::parse(json).value_or(json::Value());
  }
  // The rejection text. Fails the test when the call resolved.
  std::string error() const {
    EXPECT_FALSE(ok) << json;
    auto text = json::from_text<std::string>(json);
    return text ? *text : json;
  }
};

// A whole 1x1 PNG picture.
inline std::string tiny_png() {
  return std::string(
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
      "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0bIDATx\x9c\x63\x60\x00\x02\x00\x00\x05\x00"
      "\x01\x7a\x5e\xab\x3f\x00\x00\x00\x00IEND\xae\x42\x60\x82",
      68);
}

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() { ::setenv(store::kStateDirVariable, dir.path().c_str(), 1); }
  ~CommandTest() override { ::unsetenv(store::kStateDirVariable); }

  Answer call(std::string name, std::string_view args_json = "{}") {
    auto args = json::parse(args_json);
    EXPECT_TRUE(args) << args_json;
    return call_value(std::move(name), args ? std::move(*args) : json::Value());
  }

  Answer call_value(std::string name, std::variant<json::Value, Bytes> args) {
    return call_as_sent(CommandCall{name, std::move(args), "main", true, nullptr});
  }

  // The arguments as the host reads the page's text, which may not be JSON the
  // reader takes.
  Answer call_text(std::string name, std::string_view args_text) {
    CommandCall call{std::move(name), json::Value(), "main", true, nullptr};
    read_call_args(args_text, call);
    return call_as_sent(std::move(call));
  }

  Answer call_as_sent(CommandCall call) {
    const std::string name = call.name;
    auto reply = std::make_shared<RecordingReply>();
    call.reply = reply;
    commands::Dispatcher dispatcher(host, commands::command_table(), host.services());
    EXPECT_TRUE(dispatcher.dispatch(std::move(call))) << name;
    EXPECT_EQ(reply->count, 1) << name;
    return {reply->ok, reply->text};
  }

  std::filesystem::path state(const std::string& name) const { return dir / name; }

  corvalen::testing::TempDir dir;
  TestHost host;
};

}  // namespace corvalen::desktop::testing
