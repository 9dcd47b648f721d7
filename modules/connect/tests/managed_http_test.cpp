// Managed HTTP requests against the loopback test server through a zone: path
// checks before any connection, any status as an answer, JSON or null, the
// redirect rules, refused certificates and the overall time limit.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "corvalen/connect/managed_http.hpp"
#include "test_support.hpp"

using namespace corvalen;
using namespace corvalen::connect;
using namespace corvalen::connect::testing;
using namespace std::chrono_literals;

namespace {

// The answers of many requests under way at once, by request.
class Answers {
 public:
  HttpDone slot(std::size_t index) {
    return [this, index](Result<ManagedHttpReply> reply) {
      std::lock_guard lock(mutex_);
      texts_[index].push_back(reply ? json::to_compact(*reply) : "error: " + reply.error().message);
      changed_.notify_all();
    };
  }
  // Waits (bounded) until every slot up to `count` has an answer.
  std::map<std::size_t, std::vector<std::string>> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [&] { return texts_.size() >= count; });
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::size_t, std::vector<std::string>> texts_;
};

struct ManagedHttp : ::testing::Test {
  Answers answers;  // outlives the runtime, which answers what it drops
  NetRuntime runtime{2};
  TestServer server{config_for(Pki::get().alpha)};
  std::optional<server_identity::LocalZone> zone = zone_for(server.address());

  std::string post(std::string_view path, json::Value body = json::Value::object({}),
                   HttpOptions options = {}) {
    auto reply = wait_for_outcome<ManagedHttpReply>([&](HttpDone done) {
      managed_http(runtime, kName, path, body, zone, options, std::move(done));
    });
    return reply ? json::to_compact(*reply) : "error: " + reply.error().message;
  }
};

TEST_F(ManagedHttp, BadPathsFailBeforeAnyConnection) {
  for (const char* path : {"", "echo", "/a/../b", "/a..b", "/a//b", "/x?next=//y"})
    EXPECT_EQ(post(path), "error: " + std::string(path) + " is not a path on alpha.test") << path;
  zone->records = {{"other", server.address()}};
  EXPECT_EQ(post("/echo"), "error: alpha.test does not resolve");
  zone->authority_pem = "no certificate here";
  EXPECT_EQ(post("/echo"), "error: that is not a certificate");
  EXPECT_TRUE(server.records().empty());
}

TEST_F(ManagedHttp, PostsCompactJsonAndReturnsAnyStatusWithItsJson) {
  EXPECT_EQ(post("/echo?q=a b", json::Value::object({{"b", 1}, {"a", json::Value::array({true})}})),
            R"({"status":200,"json":{"body":"{\"a\":[true],\"b\":1}","contentType":)"
            R"("application/json","method":"POST","target":"/echo?q=a%20b"}})");
  EXPECT_EQ(post("/status/404"), R"({"status":404,"json":{"status":404}})");
  EXPECT_EQ(post("/status/500"), R"({"status":500,"json":{"status":500}})");
  EXPECT_EQ(post("/empty"), R"({"status":204,"json":null})");
  EXPECT_EQ(post("/html"), R"({"status":200,"json":null})");
  auto records = server.wait_for_ended(5);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_NE(records[0].request.find("Host: alpha.test\r\n"), std::string::npos);
}

TEST_F(ManagedHttp, RedirectsStayOnTheSameHttpsServer) {
  // 302 becomes GET without a body; 307 keeps both.
  EXPECT_EQ(
      post("/to?https:%2F%2Falpha.test/echo", nullptr),
      R"({"status":200,"json":{"body":"","contentType":"","method":"GET","target":"/echo"}})");
  EXPECT_EQ(post("/to307?/echo", 5),
            R"({"status":200,"json":{"body":"5","contentType":"application/json",)"
            R"("method":"POST","target":"/echo"}})");
  // Five redirects in a row are followed, a sixth is not.
  EXPECT_TRUE(post("/to?/to?/to?/to?/to?/echo").starts_with(R"({"status":200,)"));
  EXPECT_EQ(post("/to?/to?/to?/to?/to?/to?/echo"),
            "error: alpha.test could not be reached: too many redirects");
  EXPECT_EQ(post("/to?http:%2F%2Falpha.test/echo"),
            "error: alpha.test could not be reached: a redirect to an address that is not https "
            "was refused");
  EXPECT_EQ(post("/to?https:%2F%2Fbeta.test/echo"),
            "error: alpha.test could not be reached: a redirect to another server was refused");
  EXPECT_EQ(post("/to?https:%2F%2Fuser@alpha.test/echo"),
            "error: alpha.test could not be reached: a redirect to another server was refused");
}

TEST_F(ManagedHttp, ACertificateFromAnotherAuthorityIsRefused) {
  TestServer stranger(config_for(issue_server(Pki::get().stranger, {kName})));
  zone = zone_for(stranger.address());
  auto text = post("/echo");
  EXPECT_TRUE(text.starts_with("error: alpha.test could not be reached: TLS: ")) << text;
  EXPECT_NE(text.find("unable to get local issuer certificate"), std::string::npos) << text;
  EXPECT_TRUE(stranger.wait_for_ended(1)[0].request.empty());
}

TEST_F(ManagedHttp, ARequestThatIsNeverAnsweredEndsAtTheLimit) {
  EXPECT_EQ(post("/never", nullptr, {.request_limit = 300ms}),
            "error: alpha.test could not be reached: the request took too long");
}

// Many requests under way at once, answered late or not at all: each is
// answered exactly once, from the runtime, and the caller never waited.
TEST_F(ManagedHttp, SlowAndTimedOutRequestsUnderWayTogetherAreEachAnsweredOnce) {
  constexpr std::size_t kRequests = 12;
  // Three rounds of slow answers, late cuts and requests that time out. Only
  // the unanswered requests have a short limit: the slow answers and the cuts
  // come well after it, yet within their own limit however slow the machine.
  for (std::size_t i = 0; i < kRequests; ++i) {
    const char* path = i % 3 == 0 ? "/slow/1000" : i % 3 == 1 ? "/drop/1000" : "/never";
    HttpOptions options;
    if (i % 3 == 2) options.request_limit = 300ms;
    managed_http(runtime, kName, path, nullptr, zone, options, answers.slot(i));
  }
  auto texts = answers.wait_for(kRequests);
  ASSERT_EQ(texts.size(), kRequests);
  for (std::size_t i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(texts[i].size(), 1u);
    const auto& text = texts[i][0];
    if (i % 3 == 0) {
      EXPECT_EQ(text, R"({"status":200,"json":{"slow":1000}})");
    } else if (i % 3 == 1) {
      EXPECT_TRUE(text.starts_with("error: alpha.test could not be reached: ")) << text;
      EXPECT_FALSE(text.ends_with("the request took too long")) << text;
    } else {
      EXPECT_EQ(text, "error: alpha.test could not be reached: the request took too long");
    }
  }
}

TEST(ManagedHttpRuntime, RequestsTheRuntimeDropsUnfinishedAreAnsweredOnce) {
  TestServer server{config_for(Pki::get().alpha)};
  Answers answers;
  {
    NetRuntime runtime{2};
    for (std::size_t i = 0; i < 3; ++i)
      managed_http(runtime, kName, "/never", nullptr, zone_for(server.address()), {},
                   answers.slot(i));
    server.wait_for_accepted(3);
  }
  auto texts = answers.wait_for(3);
  ASSERT_EQ(texts.size(), 3u);
  for (const auto& [index, list] : texts)
    EXPECT_EQ(list, std::vector<std::string>{"error: the request did not finish"}) << index;
}

}  // namespace
