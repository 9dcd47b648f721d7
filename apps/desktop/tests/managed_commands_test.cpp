// The managed connection commands through the dispatcher: their argument
// texts, and one connection to the loopback TLS test server named by a zone
// file, pinned with managed_confirm_invite, with its events through the host.
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include <corvalen/server-identity/invite.hpp>
#include <corvalen/server-identity/key_id.hpp>
#include <corvalen/server-identity/zone.hpp>

#include "command_fixture.hpp"
#include "shell/async_runtime.hpp"
#include "test_server.hpp"

namespace corvalen::desktop::testing {
namespace {

using namespace std::chrono_literals;
namespace ct = corvalen::connect::testing;

TEST_F(CommandTest, ManagedArgumentsAreDecodedBeforeTheOperationRuns) {
  EXPECT_EQ(call("managed_close", R"({"id":-1})").error(),
            "invalid args `id` for command `managed_close`: invalid value: integer `-1`, "
            "expected u64");
  EXPECT_EQ(call("managed_close", R"({"id":1.5})").error(),
            "invalid args `id` for command `managed_close`: invalid type: floating point `1.5`, "
            "expected u64");
  EXPECT_EQ(call("managed_close", R"({"id":5})").json, "null");
  EXPECT_EQ(call("managed_send", R"({"id":1})").error(),
            "invalid args `text` for command `managed_send`: command managed_send missing "
            "required key text");
  EXPECT_EQ(call("managed_send", R"({"id":1,"text":"x"})").error(), "that connection is not open");
  EXPECT_EQ(call("managed_http", R"({"name":"a","path":"x"})").error(),
            "invalid args `body` for command `managed_http`: command managed_http missing "
            "required key body");
  // A null body is a body: the operation runs and refuses the path.
  EXPECT_EQ(call("managed_http", R"({"name":"a","path":"x","body":null})").error(),
            "x is not a path on a");
  EXPECT_EQ(call("managed_open", R"({"name":7})").error(),
            "invalid args `name` for command `managed_open`: invalid type: integer `7`, expected "
            "a string");
}

// One answer, from whichever thread gives it.
class AwaitedReply final : public Reply {
 public:
  void send(bool ok, std::string json) override {
    {
      std::lock_guard lock(mutex_);
      answers_.push_back({ok, std::move(json)});
    }
    changed_.notify_all();
  }
  // The answers so far, once there is one or the bound has passed.
  std::vector<Answer> wait(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, bound, [&] { return !answers_.empty(); });
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

class ManagedCommandTest : public CommandTest {
 protected:
  ManagedCommandTest() {
    auto root = ct::make_authority("Commands Test Root");
    ct::ServerConfig config;
    config.credentials = ct::issue_server(root, {"alpha.test"});
    server = std::make_unique<ct::TestServer>(config);
    zone_file = dir.path() / "zone.json";
    authority_pem = root.cert_pem();
    std::ofstream(zone_file) << json::write_compact(json::Value::object(
        {{"authorityPem", authority_pem},
         {"records", json::Value::object({{"alpha.test", server->address()}})}}));
    ::setenv(server_identity::kZoneFileVariable, zone_file.c_str(), 1);
  }
  ~ManagedCommandTest() override { ::unsetenv(server_identity::kZoneFileVariable); }

  // The events the host has received, once there are `count` (bounded wait).
  std::vector<TestHost::Event> events(std::size_t count) {
    return host.wait_for_events(count, 20s);
  }

  // Starts a call whose answer may come later, from another thread.
  std::shared_ptr<AwaitedReply> start(std::string name, std::string_view args) {
    auto reply = std::make_shared<AwaitedReply>();
    CommandCall call{std::move(name), *json::parse(args), "main", true, reply};
    commands::Dispatcher(host, commands::command_table()).dispatch(std::move(call));
    return reply;
  }
  // Its one answer (bounded wait).
  Answer answer(std::string name, std::string_view args) {
    auto answers = start(std::move(name), args)->wait(20s);
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? Answer{} : answers[0];
  }

  std::unique_ptr<ct::TestServer> server;
  std::filesystem::path zone_file;
  std::string authority_pem;
};

TEST_F(ManagedCommandTest, APinnedServerEchoesAFrameAsAnEvent) {
  EXPECT_EQ(answer("managed_open", R"({"name":"alpha.test"})").json,
            R"({"id":null,"firstContact":null,"needsInvite":{"name":"alpha.test","why":)"
            R"("Corvalen has never seen this server before and has nothing to check it against. )"
            R"(Use an invite from whoever runs it."}})");

  auto key = ct::rfc8032_test1_key();
  auto invite = std::string(server_identity::kInvitePrefix) + ":alpha.test:" + key.public_text() +
                ":" + server_identity::invite_check("alpha.test", key.public_text());
  auto confirm = json::Value::object(
      {{"name", "alpha.test"},
       {"invite", invite},
       {"typedFingerprint", server_identity::display_fingerprint(key.public_text())}});
  EXPECT_TRUE(call("managed_confirm_invite", json::write_compact(confirm)).ok);

  EXPECT_EQ(answer("managed_open", R"({"name":"alpha.test"})").json,
            R"({"id":1,"firstContact":null,"needsInvite":null})");
  EXPECT_EQ(call("managed_send", R"({"id":1,"text":"hello"})").json, "null");
  auto seen = events(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (TestHost::Event{"managed://frame", R"({"id":1,"text":"hello"})"}));
  EXPECT_EQ(call("managed_close", R"({"id":1})").json, "null");
  seen = events(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (TestHost::Event{"managed://closed", R"({"id":1,"why":""})"}));

  EXPECT_EQ(answer("managed_http", R"({"name":"alpha.test","path":"/status/404","body":{}})").json,
            R"({"status":404,"json":{"status":404}})");
}

// The commands on the program's own pool of at most four threads.
class PooledManagedTest : public ManagedCommandTest {
 protected:
  PooledManagedTest() {
    host.async_pool = [this](std::function<void()> task) { pool.spawn(std::move(task)); };
  }

  AsyncRuntime pool;  // goes first: its tasks use the host
};

TEST_F(PooledManagedTest, SilentServersHoldNoThreadFromAFastCall) {
  // Four opens to a server that takes TCP and never speaks TLS, one per
  // thread the pool has at most.
  ct::SilentListener silent;
  std::ofstream(zone_file) << json::write_compact(
      json::Value::object({{"authorityPem", authority_pem},
                           {"records", json::Value::object({{"alpha.test", server->address()},
                                                            {"silent.test", silent.address()}})}}));
  std::vector<std::shared_ptr<AwaitedReply>> opens;
  for (int i = 0; i < 4; ++i) opens.push_back(start("managed_open", R"({"name":"silent.test"})"));

  // The fast call has no time budget, only an order: it is answered while
  // every open still waits, as they do until the listener lets go of them (or
  // their deadline, 20 s on). A call queued behind them would be answered only
  // once one of them had ended.
  auto fast = start("managed_http", R"({"name":"alpha.test","path":"/status/404","body":{}})");
  auto answered = fast->wait(60s);
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered[0].json, R"({"status":404,"json":{"status":404}})");
  for (auto& open : opens)
    EXPECT_TRUE(open->wait(0ms).empty()) << "the fast call waited behind the silent opens";

  // Let go of the silent connections, so nothing is left waiting.
  silent.close();
  for (auto& open : opens) {
    auto outcome = open->wait(20s);
    ASSERT_EQ(outcome.size(), 1u);
    EXPECT_FALSE(outcome[0].ok);
  }
}

TEST_F(PooledManagedTest, LateAnswersReachTheirCallsOnceEach) {
  // Slow answers and cut connections, all under way together; a request still
  // under way when the test ends is answered as the network goes.
  std::vector<std::shared_ptr<AwaitedReply>> replies;
  for (const char* path : {"/slow/300", "/drop/300", "/slow/100", "/drop/100", "/never"})
    replies.push_back(start("managed_http", R"({"name":"alpha.test","path":")" + std::string(path) +
                                                R"(","body":null})"));
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto answers = replies[i]->wait(20s);
    ASSERT_EQ(answers.size(), 1u);
    if (i % 2 == 0) {
      EXPECT_EQ(answers[0].json, i == 0 ? R"({"status":200,"json":{"slow":300}})"
                                        : R"({"status":200,"json":{"slow":100}})");
    } else {
      EXPECT_TRUE(answers[0].error().starts_with("alpha.test could not be reached: "));
    }
  }
  EXPECT_TRUE(replies[4]->wait(0ms).empty());
}

}  // namespace
}  // namespace corvalen::desktop::testing
