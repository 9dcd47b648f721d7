// Managed connections against the loopback test server, pinned through an
// invite: ids, needsInvite, the frame limits both ways, the events, the end of
// a connection from either side, and a bounded load check.
#include <gtest/gtest.h>
#include <malloc.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "corvalen/connect/managed.hpp"
#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "corvalen/server-identity/pin_commands.hpp"
#include "corvalen/server-identity/pin_store.hpp"
#include "test_support.hpp"

using namespace corvalen;
using namespace corvalen::connect;
using namespace corvalen::connect::testing;
using namespace std::chrono_literals;
namespace si = corvalen::server_identity;

namespace {

// Spliced unescaped into the expected JSON below, so it must not contain a character that JSON
// would escape.
const std::string kNeverSeenMessage =
    "Corvalen has never seen this server before and has nothing to check it against. Use an "
    "invite from whoever runs it.";

// Every event, in arrival order.
class Events {
 public:
  // The returned function keeps a pointer to this object, so the object must outlive whatever
  // holds the sink.
  EventSink sink() {
    return [this](std::string_view event, std::string payload) {
      {
        // The inner scope releases the mutex before the notification, so a woken waiter can take
        // it at once.
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event) + " " + payload);
      }
      changed_.notify_all();
    };
  }
  // Waits (bounded) for `count` events and returns all of them.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::seconds limit = 20s) {
    // Running out of time is not reported: the caller gets whatever has arrived, possibly fewer
    // than count, and has to check the size before indexing. The result is a copy made under the
    // lock.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
    return events_;
  }
  // Returns a copy of what has arrived so far, without waiting.
  std::vector<std::string> all() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// A fresh directory for each instance, removed with its contents at the end. The method pins()
// only builds a path and creates nothing.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "connect-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters, so it needs the string's own
    // writable buffer.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path pins() const { return path_ / si::kPinsFileName; }

 private:
  std::filesystem::path path_;
};

// Builds prefix:name:key:check, with the check computed from the same name and key, so the parts
// agree with each other.
std::string invite_of(const IdentityKey& key, const std::string& name = kName) {
  return std::string(si::kInvitePrefix) + ":" + name + ":" + key.public_text() + ":" +
         si::invite_check(name, key.public_text());
}

// Members are destroyed in reverse order, so the order here matters: the table goes before the
// events its sink writes to and before the runtime it uses.
struct Managed : ::testing::Test {
  NetRuntime runtime{2};
  Events events;
  TempDir dir;
  ManagedConnections table{runtime, events.sink(), {"0.1.0", 5s, 2s}};
  TestServer server{config_for(Pki::get().alpha)};
  si::LocalZone zone = zone_for(server.address());

  // Stores the key under kName in the file that open_json() hands to the table. Without this call
  // an open ends in needsInvite. The failing assertion would leave only this helper, not the test
  // that called it.
  void pin() {
    auto key = rfc8032_test1_key();
    auto confirmed =
        si::confirm_invite(dir.pins(), kName, invite_of(key),
                           si::display_fingerprint(key.public_text()), "2026-01-01T00:00:00Z");
    ASSERT_TRUE(confirmed) << confirmed.error();
  }

  // Blocks until the open has finished and turns either outcome into text, so that a test can
  // compare the complete result in one line.
  std::string open_json() {
    auto opened = wait_for_outcome<ManagedOpenResult>([&](ManagedConnections::OpenDone done) {
      table.open(kName, zone, dir.pins(), std::move(done));
    });
    return opened ? json::to_compact(*opened) : "error: " + opened.error().message;
  }
};

TEST_F(Managed, IdsAreTakenOnlyByVerifiedConnections) {
  EXPECT_EQ(open_json(),
            R"({"id":null,"firstContact":null,"needsInvite":{"name":"alpha.test","why":")" +
                kNeverSeenMessage + R"("}})");
  EXPECT_EQ(table.open_count(), 0u);
  pin();
  EXPECT_EQ(open_json(), R"({"id":1,"firstContact":null,"needsInvite":null})");
  server.set_scenario(Scenario::OtherKey);
  // The pin is still in place here, so the different key is an error and not another needsInvite.
  EXPECT_TRUE(open_json().starts_with("error: This server is answering to the right name"));
  server.set_scenario(Scenario::Honest);
  // The same name again is a second, independent connection.
  EXPECT_EQ(open_json(), R"({"id":2,"firstContact":null,"needsInvite":null})");
  EXPECT_EQ(table.open_count(), 2u);
  // Refused and never-seen servers were dropped with nothing after the hello.
  auto records = server.records();
  // Four opens reached the server but only two took an id. The never-seen server and the one with
  // the other key used none up, which is why the last open got 2 and not 4.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(server.wait_for_ended(1)[0].messages.size(), 1u);
  EXPECT_EQ(records[0].ending, "cut");
}

TEST_F(Managed, FramesGoBothWaysAndTheCloseIsReported) {
  pin();
  ASSERT_EQ(open_json(), R"({"id":1,"firstContact":null,"needsInvite":null})");
  // The server echoes ordinary text, while a command such as "!text:x" makes it send just "x".
  ASSERT_TRUE(table.send(1, R"({"v":1,"kind":"req","payload":{}})"));
  ASSERT_TRUE(table.send(1, "!text:x"));
  auto seen = events.wait_for(2);
  ASSERT_EQ(seen.size(), 2u);
  // The frame's text travels as a JSON string inside the event's JSON, so its quotes arrive
  // escaped.
  EXPECT_EQ(seen[0],
            R"(managed://frame {"id":1,"text":"{\"v\":1,\"kind\":\"req\",\"payload\":{}}"})");
  EXPECT_EQ(seen[1], R"(managed://frame {"id":1,"text":"x"})");

  ASSERT_TRUE(table.close(1));
  EXPECT_EQ(events.wait_for(3).back(), R"(managed://closed {"id":1,"why":""})");
  EXPECT_EQ(table.send(1, "late").error().message, "that connection is not open");
  // Closing is idempotent: it succeeds for an id that is already closed and for 77, which was
  // never given out.
  EXPECT_TRUE(table.close(1));
  EXPECT_TRUE(table.close(77));
  EXPECT_TRUE(table.close(77));
  auto record = server.wait_for_ended(1)[0];
  EXPECT_EQ(record.ending, "close frame");
  EXPECT_EQ(record.messages.size(), 3u);  // the hello and the two frames
}

TEST_F(Managed, SendRefusesFramesOverTheLimitAndCarriesOnesAtIt) {
  pin();
  ASSERT_EQ(open_json(), R"({"id":1,"firstContact":null,"needsInvite":null})");
  auto over = table.send(1, std::string(kFrameLimit + 1, 'a'));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message,
            "that frame is 1048577 bytes, over the 1048576 byte limit this connection carries");
  std::string wide;
  // The limit counts bytes, not characters. Each pass adds one character of two UTF-8 bytes, so
  // 600000 characters, a number below the limit, make 1200000 bytes, which is above it.
  for (int i = 0; i < 600000; ++i) wide += "\xc3\xa9";
  EXPECT_EQ(table.send(1, wide).error().message,
            "that frame is 1200000 bytes, over the 1048576 byte limit this connection carries");
  EXPECT_EQ(table.send(9, "x").error().message, "that connection is not open");
  // A frame of exactly the limit goes out and its echo comes back.
  ASSERT_TRUE(table.send(1, std::string(kFrameLimit, 'a')));
  auto seen = events.wait_for(1);
  ASSERT_EQ(seen.size(), 1u);
  // Only the length is compared, which keeps a failure from printing a megabyte. The letter a
  // needs no escaping, so the event is exactly the empty wrapper plus kFrameLimit bytes.
  EXPECT_EQ(seen[0].size(),
            std::string(R"(managed://frame {"id":1,"text":""})").size() + kFrameLimit);
}

struct EndCase {
  const char* label;
  std::string command;  // sent to the test server
  std::string why;
};

// All cases share one table. Each opens a new connection, so the ids run from 1 to 6, and each
// must add exactly one event, the closed one.
TEST_F(Managed, TheServerEndsForwardingByClosingOrBreakingTheFrameRules) {
  pin();
  const std::vector<EndCase> cases = {
      {"binary", "!binary:5",
       "the server sent 5 bytes of binary, which this protocol does not use"},
      {"oversized", "!big:1048577",
       "the server sent a 1048577 byte frame, over the 1048576 byte limit this connection carries"},
      // Given up on as soon as the count passes the limit, not read to its end.
      {"far over", "!big:2097152", frame_over_limit_text(std::nullopt)},
      {"endless", "!endless", frame_over_limit_text(std::nullopt)},
      {"close", "!close", ""},
      {"drop", "!drop", ""},
  };
  std::size_t expected_events = 0;
  std::uint64_t id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ++id;
    ASSERT_EQ(open_json(),
              R"({"id":)" + std::to_string(id) + R"(,"firstContact":null,"needsInvite":null})");
    // The command makes the server end the connection or break a frame rule. The send itself still
    // succeeds, because the connection is open at this point.
    ASSERT_TRUE(table.send(id, c.command));
    // Sent while the end races in: queued (and lost) if the pump has not yet
    // seen the end, refused as not open if it has; nothing else, and either way
    // nothing of it reaches the pages.
    auto racing = table.send(id, "!text:after");
    if (!racing) {
      EXPECT_EQ(racing.error().message, "that connection is not open");
    }
    auto seen = events.wait_for(++expected_events);
    ASSERT_EQ(seen.size(), expected_events);
    EXPECT_EQ(seen.back(),
              R"(managed://closed {"id":)" + std::to_string(id) + R"(,"why":")" + c.why + R"("})");
    // Nothing of the connection is forwarded after that, and it is no longer open.
    EXPECT_EQ(table.send(id, "x").error().message, "that connection is not open");
    EXPECT_TRUE(table.close(id));
  }
  EXPECT_EQ(table.open_count(), 0u);
  // Counted again after the last case: one event per case means that no answer to "!text:after"
  // was forwarded late.
  EXPECT_EQ(events.all().size(), cases.size());
}

TEST_F(Managed, AZoneAuthorityWithoutACertificateFailsBeforeAnyConnection) {
  // A private key is well-formed PEM but holds no certificate, so the open fails on its content
  // before the server sees anything.
  zone.authority_pem = Pki::get().alpha.key_pem;
  EXPECT_EQ(open_json(), "error: that is not a certificate");
  EXPECT_EQ(server.records().size(), 0u);
  zone.records.clear();
  // The zone now knows only another name. The proper authority is put back as well, so that the
  // lookup is the only thing left to fail.
  zone.records["other"] = server.address();
  zone.authority_pem = Pki::get().root.cert_pem();
  EXPECT_EQ(open_json(),
            "error: alpha.test does not point at a server right now. Nothing was sent.");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The second test is
// nested because a preprocessor without __has_feature could not parse it in the same condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// RSS in bytes.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // The second number in statm is the resident size, counted in pages; the first is read only to
  // get past it. If the file cannot be opened, both stay 0 and so does the result.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(ManagedLoad, FiftyConnectionsEchoAThousandFramesEachInOrder) {
  constexpr int kConnections = 50;
  constexpr int kFrames = 1000;
  NetRuntime runtime{2};
  auto config = config_for(Pki::get().alpha);
  config.threads = 2;
  // Held by pointer so that it can be destroyed before the second memory reading.
  auto server = std::make_unique<TestServer>(config);
  TempDir dir;
  auto key = rfc8032_test1_key();
  ASSERT_TRUE(si::confirm_invite(dir.pins(), kName, invite_of(key),
                                 si::display_fingerprint(key.public_text()),
                                 "2026-01-01T00:00:00Z"));
  auto zone = zone_for(server->address());

  // The sink captures these by reference and runs on other threads. They are declared before the
  // table, so they outlive it, and are touched only under the mutex once frames flow.
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::uint64_t, int> received;  // frames per connection, checked in order
  std::size_t closed = 0;
  bool in_order = true;
  auto sink = [&](std::string_view event, std::string payload) {
    std::lock_guard lock(mutex);
    if (event == kClosedEvent) {
      ++closed;
    } else {
      auto frame = json::from_text<ManagedFrame>(payload);
      // A new id starts at 0, so this is both the count so far and the number the next frame must
      // carry. When it is 7 the text must begin with "7:"; the colon keeps frame 70 from passing
      // as 7.
      auto& next = received[frame->id];
      if (!frame->text.starts_with(std::to_string(next) + ":") || frame->text.size() != 1024)
        in_order = false;
      ++next;
    }
    changed.notify_all();
  };

  // Hands free heap memory back to the system, here and before the second reading, so that the two
  // figures are comparable.
  malloc_trim(0);
  const std::size_t before = resident_bytes();
  {
    ManagedConnections table(runtime, sink, {"0.1.0", 10s, 5s});
    std::vector<std::uint64_t> ids;
    for (int i = 0; i < kConnections; ++i) {
      auto opened = wait_for_outcome<ManagedOpenResult>([&](ManagedConnections::OpenDone done) {
        table.open(kName, zone, dir.pins(), std::move(done));
      });
      ASSERT_TRUE(opened && opened->id) << (opened ? "no id" : opened.error().message);
      ids.push_back(*opened->id);
    }
    // Sends frame f on every connection before frame f + 1 on any, without waiting for echoes, so
    // the connections are busy at the same time and frames can queue up.
    for (int f = 0; f < kFrames; ++f)
      for (auto id : ids) {
        std::string text = std::to_string(f) + ":";
        // Pads to exactly the 1024 bytes the sink checks for, so a shortened frame is noticed too.
        text.resize(1024, '.');
        ASSERT_TRUE(table.send(id, std::move(text)));
      }
    {
      std::unique_lock lock(mutex);
      bool all = changed.wait_for(lock, 60s, [&] {
        // A connection that has received nothing has no entry in the map, so checking the counts
        // alone would overlook it.
        if (received.size() < ids.size()) return false;
        for (auto& [id, count] : received)
          if (count < kFrames) return false;
        return true;
      });
      ASSERT_TRUE(all);
      EXPECT_TRUE(in_order);
    }
    for (auto id : ids) ASSERT_TRUE(table.close(id));
    // Declared after the table, this lock is released before the table is destroyed at the end of
    // the block.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return closed == ids.size(); }));
  }
  ASSERT_EQ(server->wait_for_ended(kConnections).size(), static_cast<std::size_t>(kConnections));
  server.reset();  // it keeps every message it received
  malloc_trim(0);
  const std::size_t after = resident_bytes();
  // 50 MB went through each way; what stays is allocator slack, not frames.
  // AddressSanitizer keeps freed memory in quarantine, so there only the run
  // itself is checked.
  if (!kSanitized) {
    // Each way carries 50 * 1000 * 1024 = 51200000 bytes, so keeping even a third of one direction
    // would exceed the 16 MiB allowed. The allowance is added to before, because an unsigned after
    // - before would wrap if memory had shrunk.
    EXPECT_LT(after, before + 16 * 1024 * 1024) << "before " << before << " after " << after;
  }
}

}  // namespace
