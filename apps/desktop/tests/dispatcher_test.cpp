/*
 * Checks how a command call gets from JSON arguments to a recorded reply, and how the command
 * thread and the page router behave around it. Small commands, mostly ones that hand their
 * argument back, are listed in a table; a helper builds a Dispatcher over that table for each call
 * and reads the reply as soon as dispatch returns. Two tests use the program's own table instead,
 * to see its names answered and its disk work counted on the command thread. The router test puts
 * a lambda in the dispatcher's place and records which names get that far.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "shell/command_thread.hpp"
#include "shell/page_router.hpp"
#include "test_host.hpp"

using namespace corvalen::desktop;
using namespace corvalen::desktop::commands;
namespace json = corvalen::json;

namespace {

// Has one required and one defaulted field, so the cases can tell a missing field that rejects the
// call from one that is filled in: {"name":"x"} comes back with count 0.
struct Sample {
  std::string name;
  std::uint64_t count = 0;
};

// An error that is not a string, so a command returning it can be rejected with readable text only
// by way of display_text.
struct TypedError {
  int code;
};
// Declared in the namespace of TypedError, where an unqualified call from a template can find it
// through argument-dependent lookup. Code 4 gives "typed failure 4".
std::string display_text(const TypedError& e) {
  return "typed failure " + std::to_string(e.code);
}

}  // namespace

// A specialization has to stand in a namespace enclosing the template, so the unnamed namespace is
// closed before it and opened again after it. It must also come before the table below, whose
// commands take and return Sample.
template <>
struct corvalen::json::Record<Sample> {
  // Shows up in the rejection text: a null argument gives "expected struct Sample".
  static constexpr std::string_view name = "Sample";
  // The order matters as well as the keys: a record sent as an array is filled by position, so
  // ["n",3] becomes name "n" and count 3, and the reply writes its keys in this same order.
  static constexpr auto fields =
      std::tuple{json::required("name", &Sample::name), json::defaulted("count", &Sample::count)};
};

namespace {

// Returning the argument unchanged makes the reply show both directions at once, the reading from
// JSON and the writing back. The commands below down to the one taking any JSON value work the
// same way.
std::string text(std::string t) {
  return t;
}
std::optional<std::string> optional_text(std::optional<std::string> t) {
  return t;
}
std::vector<std::string> texts(std::vector<std::string> t) {
  return t;
}
bool flag(bool b) {
  return b;
}
std::uint64_t count(std::uint64_t n) {
  return n;
}
std::optional<std::uint64_t> optional_count(std::optional<std::uint64_t> n) {
  return n;
}
std::optional<std::uint16_t> port(std::optional<std::uint16_t> p) {
  return p;
}
std::optional<std::int32_t> code(std::optional<std::int32_t> c) {
  return c;
}
double number(double x) {
  return x;
}
Sample record(Sample s) {
  return s;
}
std::optional<Sample> optional_record(std::optional<Sample> s) {
  return s;
}
json::Value any(json::Value v) {
  return v;
}
void nothing() {}
std::expected<std::string, std::string> fails(std::string why) {
  return std::unexpected(why);
}
// Covers a result that has no value on success: code 0 resolves with null, and any other code is
// carried into the error.
std::expected<void, TypedError> typed(std::uint64_t c) {
  if (c) return std::unexpected(TypedError{static_cast<int>(c)});
  return {};
}
// The text of the exception becomes the rejection, so a throwing body still answers its call
// instead of unwinding through dispatch.
std::string throws() {
  throw std::runtime_error("the disk is full");
}
std::string pair(std::string first, std::uint64_t second) {
  return first + std::to_string(second);
}
// Mixes one argument from the page with three parameters the dispatcher provides. The address
// comparison tells the host's own Managed object from a copy, which would answer "another".
std::string supplied(Host& host, std::string tag, const CallingWindow& window, Managed& managed) {
  host.emit("test://ran", "null");
  return window.label + ":" + tag + ":" + (&managed == &host.managed() ? "table" : "another");
}

// The strings after each function are the JSON keys for its parameters, in order. Parameters
// supplied by the host get no key, which is why supplied has four parameters but lists just "tag".
// The function text is entered twice, once plain and once asynchronous, so the two ways of running
// can be compared on the same body.
constexpr CommandEntry kTable[] = {
    command<"text", &text, "text">(),
    command<"optional_text", &optional_text, "text">(),
    command<"texts", &texts, "items">(),
    command<"flag", &flag, "flag">(),
    command<"count", &count, "n">(),
    command<"optional_count", &optional_count, "n">(),
    command<"port", &port, "port">(),
    command<"code", &code, "code">(),
    command<"number", &number, "x">(),
    command<"record", &record, "sample">(),
    command<"optional_record", &optional_record, "sample">(),
    command<"any", &any, "value">(),
    command<"nothing", &nothing>(),
    command<"fails", &fails, "why">(),
    command<"typed", &typed, "code">(),
    command<"throws", &throws>(),
    command<"pair", &pair, "first", "second">(),
    command<"supplied", &supplied, "tag">(),
    async_command<"async_text", &text, "text">(),
};

// Keeps what dispatch returned apart from what the reply received, because an unknown name returns
// false and leaves the reply untouched, while a rejected call returns true with ok false.
struct Outcome {
  bool handled;
  int replies;
  bool ok;
  std::string json;
};

// The reply is read straight after dispatch, so an asynchronous command must have finished by
// then; the tests rely on TestHost for that. The window label defaults to "main".
Outcome call(TestHost& host, std::string name, std::variant<json::Value, Bytes> args,
             std::string window = "main") {
  // Shared with the call, so it is still there to read after the call has been moved into dispatch
  // and destroyed.
  auto reply = std::make_shared<RecordingReply>();
  Dispatcher dispatcher(host, kTable);
  const bool handled = dispatcher.dispatch(
      CommandCall{std::move(name), std::move(args), std::move(window), true, reply});
  return {handled, reply->count, reply->ok, reply->text};
}

// The value() call throws on text that does not parse, so the argument text must be valid JSON
// even where the command is expected to reject it.
Outcome call_json(TestHost& host, std::string name, std::string_view args_json) {
  return call(host, std::move(name), json::parse(args_json).value());
}

}  // namespace

// Each row is one call and the exact JSON text it must answer with. Two distinctions run through
// the rows: a missing key and a null are different errors for a required parameter but both mean
// no value for an optional one, and arguments that are not an object, such as ["hi"] or null,
// count as having no keys.
TEST(Dispatcher, ArgumentKindsAndReplies) {
  struct Case {
    std::string_view name;
    std::string_view args;
    bool ok;
    std::string_view reply;
  };
  // Replies are compared as JSON text, not as parsed values, so rejections carry their own quotes
  // and escapes, and number formatting counts: the argument 3 for a double must come back as 3.0.
  // The integer rows sit on the edges of their types, such as 65535 accepted and 65536 refused for
  // u16.
  const Case cases[] = {
      // text
      {"text", R"({"text":"hi"})", true, R"("hi")"},
      {"text", R"({})", false,
       R"("invalid args `text` for command `text`: command text missing required key text")"},
      {"text", R"({"text":null})", false,
       R"("invalid args `text` for command `text`: invalid type: null, expected a string")"},
      {"text", R"({"text":5})", false,
       R"("invalid args `text` for command `text`: invalid type: integer `5`, expected a string")"},
      {"text", R"({"Text":"hi"})", false,
       R"("invalid args `text` for command `text`: command text missing required key text")"},
      {"text", R"({"text":"hi","extra":[1,2]})", true, R"("hi")"},
      {"text", R"(["hi"])", false,
       R"("invalid args `text` for command `text`: command text missing required key text")"},
      {"text", R"(null)", false,
       R"("invalid args `text` for command `text`: command text missing required key text")"},
      // optional text
      {"optional_text", R"({})", true, "null"},
      {"optional_text", R"({"text":null})", true, "null"},
      {"optional_text", R"({"text":"x"})", true, R"("x")"},
      {"optional_text", R"({"text":false})", false,
       R"("invalid args `text` for command `optional_text`: invalid type: boolean `false`, expected a string")"},
      // list of texts
      {"texts", R"({"items":["a","b"]})", true, R"(["a","b"])"},
      {"texts", R"({"items":[]})", true, R"([])"},
      {"texts", R"({"items":null})", false,
       R"("invalid args `items` for command `texts`: invalid type: null, expected a sequence")"},
      {"texts", R"({"items":["a",1]})", false,
       R"("invalid args `items` for command `texts`: invalid type: integer `1`, expected a string")"},
      // boolean
      {"flag", R"({"flag":true})", true, "true"},
      {"flag", R"({"flag":"true"})", false,
       R"("invalid args `flag` for command `flag`: invalid type: string \"true\", expected a boolean")"},
      // unsigned 64-bit
      {"count", R"({"n":18446744073709551615})", true, "18446744073709551615"},
      {"count", R"({"n":0})", true, "0"},
      {"count", R"({"n":-1})", false,
       R"("invalid args `n` for command `count`: invalid value: integer `-1`, expected u64")"},
      {"count", R"({"n":1.5})", false,
       R"("invalid args `n` for command `count`: invalid type: floating point `1.5`, expected u64")"},
      {"count", R"({"n":null})", false,
       R"("invalid args `n` for command `count`: invalid type: null, expected u64")"},
      {"optional_count", R"({"n":null})", true, "null"},
      {"optional_count", R"({"n":7})", true, "7"},
      // small integers
      {"port", R"({"port":65535})", true, "65535"},
      {"port", R"({"port":65536})", false,
       R"("invalid args `port` for command `port`: invalid value: integer `65536`, expected u16")"},
      {"port", R"({})", true, "null"},
      {"code", R"({"code":-2147483648})", true, "-2147483648"},
      {"code", R"({"code":2147483648})", false,
       R"("invalid args `code` for command `code`: invalid value: integer `2147483648`, expected i32")"},
      // floating number
      {"number", R"({"x":2.5})", true, "2.5"},
      {"number", R"({"x":3})", true, "3.0"},
      {"number", R"({"x":"3"})", false,
       R"("invalid args `x` for command `number`: invalid type: string \"3\", expected f64")"},
      // records, by keys or by position
      {"record", R"({"sample":{"name":"n","count":2,"other":1}})", true,
       R"({"name":"n","count":2})"},
      {"record", R"({"sample":["n",3]})", true, R"({"name":"n","count":3})"},
      {"record", R"({"sample":{"count":2}})", false,
       R"("invalid args `sample` for command `record`: missing field `name`")"},
      {"record", R"({"sample":null})", false,
       R"("invalid args `sample` for command `record`: invalid type: null, expected struct Sample")"},
      {"optional_record", R"({"sample":null})", true, "null"},
      {"optional_record", R"({"sample":{"name":"x"}})", true, R"({"name":"x","count":0})"},
      // any JSON value
      {"any", R"({"value":null})", true, "null"},
      {"any", R"({"value":{"b":[1,-2,0.5],"a":"x"}})", true, R"({"a":"x","b":[1,-2,0.5]})"},
      {"any", R"({})", false,
       R"("invalid args `value` for command `any`: command any missing required key value")"},
      // results without value, and failures of the body
      {"nothing", R"({})", true, "null"},
      {"fails", R"({"why":"Nothing was sent."})", false, R"("Nothing was sent.")"},
      {"typed", R"({"code":0})", true, "null"},
      {"typed", R"({"code":4})", false, R"("typed failure 4")"},
      {"throws", R"({})", false, R"("the disk is full")"},
      // the first failing argument ends the call
      {"pair", R"({"second":"x"})", false,
       R"("invalid args `first` for command `pair`: command pair missing required key first")"},
      {"pair", R"({"first":"a","second":-3})", false,
       R"("invalid args `second` for command `pair`: invalid value: integer `-3`, expected u64")"},
      {"pair", R"({"first":"a","second":3})", true, R"("a3")"},
  };
  for (const auto& c : cases) {
    // A new host for each row keeps events and counters of one case from reaching the next.
    TestHost host;
    const Outcome out = call_json(host, std::string(c.name), c.args);
    SCOPED_TRACE(std::string(c.name) + " " + std::string(c.args));
    EXPECT_TRUE(out.handled);
    // Exactly one reply is required of failures too, including the row whose body throws.
    EXPECT_EQ(out.replies, 1);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.json, c.reply);
  }
}

// With a bytes payload even the optional parameter is rejected, although a missing key in a JSON
// object would have given it null. A command without parameters has no key to look up, so it still
// resolves.
TEST(Dispatcher, BytesPayloadHasNoKeys) {
  TestHost host;
  for (auto name : {"text", "optional_text"}) {
    const Outcome out = call(host, name, Bytes{1, 2, 3});
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.json,
              "\"invalid args `text` for command `" + std::string(name) + "`: command " + name +
                  " expected a value for key text but the IPC call used a bytes payload\"");
  }
  EXPECT_EQ(call(host, "nothing", Bytes{}).json, "null");
}

// Case, surrounding blanks, prefixes and longer names all have to miss. On a miss dispatch returns
// false and sends no reply, which leaves the answer to the caller; a reply here would make the
// page router's own "not found" a second one.
TEST(Dispatcher, NamesMatchExactly) {
  TestHost host;
  for (auto name : {"Text", "text ", " text", "tex", "texts2", ""}) {
    const Outcome out = call_json(host, name, "{}");
    EXPECT_FALSE(out.handled) << name;
    EXPECT_EQ(out.replies, 0) << name;
  }
}

// The page sends a "window" key with the value "x", yet the command sees "overlay", the window the
// call came from. A page therefore cannot name another window as the caller through its arguments.
TEST(Dispatcher, HostSuppliedParametersIgnoreTheirKeys) {
  TestHost host;
  const Outcome out =
      call(host, "supplied", json::parse(R"({"tag":"t","window":"x"})").value(), "overlay");
  EXPECT_EQ(out.json, R"("overlay:t:table")");
  ASSERT_EQ(host.events.size(), 1u);
  EXPECT_EQ(host.events[0].name, "test://ran");
}

TEST(Dispatcher, AsynchronousCommandsRunOnTheRuntimeWithTheSameTexts) {
  TestHost host;
  EXPECT_EQ(call_json(host, "async_text", R"({"text":"later"})").json, R"("later")");
  const Outcome missing = call_json(host, "async_text", "{}");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(
      missing.json,
      R"("invalid args `text` for command `async_text`: command async_text missing required key text")");
  // Both calls count, the one rejected for its missing key as well as the one that resolved. The
  // plain command afterwards must leave the number at 2.
  EXPECT_EQ(host.spawned, 2);
  call_json(host, "text", R"({"text":"now"})");
  EXPECT_EQ(host.spawned, 2);
}

// The version in the arguments is ignored and the program's own is answered. The second name is
// not in the table, so dispatch returns false.
TEST(Dispatcher, ProgramCommands) {
  TestHost host;
  auto reply = std::make_shared<RecordingReply>();
  Dispatcher dispatcher(host, command_table(), host.services());
  ASSERT_TRUE(dispatcher.dispatch(CommandCall{
      "protocol_info", json::parse(R"({"version":"x"})").value(), "main", true, reply}));
  EXPECT_EQ(reply->text, R"({"version":"0.1.0"})");
  EXPECT_FALSE(dispatcher.dispatch(CommandCall{"get_Profile", json::Value(), "main", true, reply}));
}

// One host serves all five calls, so its counter adds up: still 0 after the first two, then one
// for each of the three that read state, which makes 3.
TEST(Dispatcher, CommandsThatTouchTheDiskRunOnTheCommandThread) {
  TestHost host;
  Dispatcher dispatcher(host, command_table(), host.services());
  const auto run = [&](std::string name) {
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_TRUE(
        dispatcher.dispatch(CommandCall{name, json::Value::object({}), "main", true, reply}));
  };
  run("protocol_info");
  run("managed_zone");
  EXPECT_EQ(host.on_command_thread, 0) << "nothing to read: answered at once";
  // Points the state directory at a temporary folder before the first command that reads it, so
  // the test does not depend on or change the state of the user running it. The variable is unset
  // and the folder removed afterwards.
  const auto state = std::filesystem::temp_directory_path() / "corvalen-dispatch-state";
  ::setenv("CORVALEN_DESKTOP_STATE_DIR", state.c_str(), 1);
  run("get_settings");
  run("get_channels");
  run("managed_pins");
  ::unsetenv("CORVALEN_DESKTOP_STATE_DIR");
  std::filesystem::remove_all(state);
  EXPECT_EQ(host.on_command_thread, 3);
}

TEST(CommandThread, RunsTasksInArrivalOrderOffTheCallingThread) {
  // Both variables are declared outside the inner block because the tasks hold references to them
  // until the thread is joined. They need no lock: the tasks write them on the one command thread,
  // and the test reads them after the join.
  std::vector<int> order;
  std::thread::id ran_on;
  {
    CommandThread thread;
    for (int i = 0; i < 100; ++i)
      thread.post([&, i] {
        order.push_back(i);
        ran_on = std::this_thread::get_id();
      });
  }  // the queue is run to its end before the thread is joined
  ASSERT_EQ(order.size(), 100u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_NE(ran_on, std::this_thread::get_id());
}

// Permission is settled before anything is looked up: a refused call reaches neither the
// dispatcher nor a service, and gets the "not allowed by ACL" text even where the command does not
// exist.
TEST(PageRouter, RefusesStrangersAndRoutesServicesPastTheDispatcher) {
  TestHost host;
  std::vector<std::string> dispatched;
  // Answers "known" and returns false without replying for the rest, as the dispatcher does, so
  // the "not found" replies in the cases come from the router.
  PageRouter router(host, [&](CommandCall c) {
    dispatched.push_back(c.name);
    return c.name == "known" ? (c.resolve("1"), true) : false;
  });
  int dialog_calls = 0;
  // Counts before looking at the name, so a call that was refused yet still reached the service
  // would show in the count.
  router.add_service("dialog", [&](const CommandCall& c, Host&) {
    ++dialog_calls;
    if (c.name != "plugin:dialog|open") return false;
    c.resolve("null");
    return true;
  });
  struct Case {
    std::string name;
    std::string window;
    bool own;
    bool ok;
    std::string reply;
  };
  const Case cases[] = {
      {"known", "main", true, true, "1"},
      {"known", "main", false, false, R"("Command known not allowed by ACL")"},
      {"get_Profile", "main", true, false, R"("Command get_Profile not found")"},
      {"known", "overlay", true, false, R"("Command known not allowed by ACL")"},
      {"plugin:dialog|open", "main", true, true, "null"},
      {"plugin:dialog|open", "overlay", true, false,
       R"("Command plugin:dialog|open not allowed by ACL")"},
      {"plugin:window|show", "main", true, false, R"("Command plugin:window|show not found")"},
      {"plugin:window|show", "main", false, false,
       R"("Command plugin:window|show not allowed by ACL")"},
      {"plugin:bogus|x", "main", true, false, R"("Command plugin:bogus|x not found")"},
  };
  for (const auto& c : cases) {
    auto reply = std::make_shared<RecordingReply>();
    // The fourth argument is false where the page is not the program's own; such a call is refused
    // even from the main window with a name that exists.
    router.route(CommandCall{c.name, json::Value::object({}), c.window, c.own, reply});
    EXPECT_EQ(reply->count, 1) << c.name;
    EXPECT_EQ(reply->ok, c.ok) << c.name;
    EXPECT_EQ(reply->text, c.reply) << c.name << " from " << c.window;
  }
  // Of the nine calls just two get this far. The three refusals of "known" and
  // "plugin:window|show" stop earlier, and names starting with "plugin:" go to services, also when
  // no service of that name is registered.
  EXPECT_EQ(dispatched, (std::vector<std::string>{"known", "get_Profile"}));
  EXPECT_EQ(dialog_calls, 1);

  // The overlay's page asks only about its own window.
  for (const auto& [label, reply_text] :
       {std::pair{"main", R"("Command plugin:window|is_visible not allowed by ACL")"},
        std::pair{"overlay", R"("Command plugin:window|is_visible not found")"}}) {
    // No window service is registered here, so "not found" is the sign that the permission check
    // let the call through, while a label other than the caller's own is stopped by that check.
    auto reply = std::make_shared<RecordingReply>();
    router.route(CommandCall{"plugin:window|is_visible",
                             json::Value::object({{"label", json::Value(std::string(label))}}),
                             "overlay", true, reply});
    EXPECT_EQ(reply->text, reply_text) << label;
  }
}
