// The managed connection commands through the dispatcher: their argument
// texts, and one connection to the loopback TLS test server named by a zone
// file, pinned with managed_confirm_invite, with its events through the host.
#include <chrono>
#include <fstream>
#include <thread>

#include <corvalen/server-identity/invite.hpp>
#include <corvalen/server-identity/key_id.hpp>
#include <corvalen/server-identity/zone.hpp>

#include "command_fixture.hpp"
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

class ManagedCommandTest : public CommandTest {
 protected:
  ManagedCommandTest() {
    auto root = ct::make_authority("Commands Test Root");
    ct::ServerConfig config;
    config.credentials = ct::issue_server(root, {"alpha.test"});
    server = std::make_unique<ct::TestServer>(config);
    zone_file = dir.path() / "zone.json";
    std::ofstream(zone_file) << json::write_compact(json::Value::object(
        {{"authorityPem", root.cert_pem()},
         {"records", json::Value::object({{"alpha.test", server->address()}})}}));
    ::setenv(server_identity::kZoneFileVariable, zone_file.c_str(), 1);
  }
  ~ManagedCommandTest() override { ::unsetenv(server_identity::kZoneFileVariable); }

  // The events the host has received, once there are `count` (bounded wait).
  std::vector<TestHost::Event> events(std::size_t count) {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard lock(host.mutex);
        if (host.events.size() >= count) return host.events;
      }
      std::this_thread::sleep_for(5ms);
    }
    std::lock_guard lock(host.mutex);
    return host.events;
  }

  std::unique_ptr<ct::TestServer> server;
  std::filesystem::path zone_file;
};

TEST_F(ManagedCommandTest, APinnedServerEchoesAFrameAsAnEvent) {
  EXPECT_EQ(call("managed_open", R"({"name":"alpha.test"})").json,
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

  EXPECT_EQ(call("managed_open", R"({"name":"alpha.test"})").json,
            R"({"id":1,"firstContact":null,"needsInvite":null})");
  EXPECT_EQ(call("managed_send", R"({"id":1,"text":"hello"})").json, "null");
  auto seen = events(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (TestHost::Event{"managed://frame", R"({"id":1,"text":"hello"})"}));
  EXPECT_EQ(call("managed_close", R"({"id":1})").json, "null");
  seen = events(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], (TestHost::Event{"managed://closed", R"({"id":1,"why":""})"}));

  EXPECT_EQ(call("managed_http", R"({"name":"alpha.test","path":"/status/404","body":{}})").json,
            R"({"status":404,"json":{"status":404}})");
}

}  // namespace
}  // namespace corvalen::desktop::testing
