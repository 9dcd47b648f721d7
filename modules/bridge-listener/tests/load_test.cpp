// Load and fault suite, loopback only and bounded: many subscribers, a reader
// that stops reading, simultaneous presses, connection churn, and running out
// of file descriptors.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>

#include "bridge_client.hpp"

namespace bridge_test {
namespace {

corvalen::protocol::OpsSnapshot orders_snapshot(std::size_t orders, std::size_t text_bytes = 16) {
  corvalen::protocol::OpsSnapshot s;
  corvalen::protocol::Operation op;
  op.id = "op_1";
  op.status = "live";
  s.operations.push_back(op);
  for (std::size_t i = 0; i < orders; ++i) {
    corvalen::protocol::Order o;
    o.id = "ord_" + std::to_string(i);
    o.operation_id = "op_1";
    o.status = "issued";
    o.text = std::string(text_bytes, 'x');
    o.revision = 1;
    o.receipts = {{"usr_me", "delivered", "", ""}};
    s.orders.push_back(o);
  }
  return s;
}

std::size_t open_fds() {
  std::size_t n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
  return n;
}

std::size_t rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
  return 0;
}

TEST(BridgeLoad, HundredSubscribersFollowTwoHundredPublishes) {
#if defined(__SANITIZE_ADDRESS__)
  // A hundred readers parsing 40 KiB texts cost the sanitizers five times the
  // plain tree's processor, and what this test adds over the smaller ones
  // below (a lagging reader, a flood, presses racing) is scale, which the
  // sanitizers do not check. The plain tree runs it (label plain-tree).
  GTEST_SKIP() << "run in the plain tree";
#endif
  // More devices than the default limit of 64 connections. The stalled reader
  // below answers no keep-alive ping, so the idle timeout would close it on a
  // machine slow enough to stretch the run past a minute: here it is longer
  // than any run, as what is tested is that lagging does not disconnect.
  Bridge b([](corvalen::bridge::BridgeOptions& o) {
    o.max_connections = 128;
    o.idle_timeout = std::chrono::hours(1);
  });
  const std::uint16_t port = b.start();
  constexpr std::size_t kDevices = 100;
  constexpr int kPublishes = 200;
  std::vector<std::unique_ptr<Device>> devices;
  for (std::size_t i = 0; i < kDevices; ++i) {
    devices.push_back(std::make_unique<Device>(port));
    devices.back()->pair_and_auth(b.code());
    devices.back()->result("bridge.subscribe");
  }
  // One more that subscribes and then never reads again.
  Device stalled(port);
  stalled.pair_and_auth(b.code());
  stalled.result("bridge.subscribe");

  // Each reader's count of texts read. The channel keeps 64 texts for a
  // receiver that lags, so the publisher never runs more than half of that
  // ahead of the slowest reader: on a slow machine the rate drops, but a
  // lost text is always the bridge's fault, never the scheduler's.
  constexpr int kWindow = 32;
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> read = std::vector<int>(kDevices, 0);
    int failures = 0;
    int slowest() { return *std::min_element(read.begin(), read.end()); }
  } progress;
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < kDevices; ++i) {
    readers.emplace_back([&progress, i, dev = devices[i].get()] {
      std::uint64_t last = 0;
      for (int n = 0; n < kPublishes; ++n) {
        auto text = dev->read();
        std::optional<Value> v;
        if (text) {
          if (auto parsed = json::parse(*text)) v = std::move(*parsed);
        }
        const Value* seq = v ? v->find("seq") : nullptr;
        std::lock_guard lock(progress.mutex);
        if (!seq || seq->as_unsigned() <= last) {
          ++progress.failures;
          progress.read[i] = kPublishes;  // nothing more to wait for from this one
          progress.changed.notify_all();
          return;
        }
        last = seq->as_unsigned();
        progress.read[i] = n + 1;
        progress.changed.notify_all();
      }
    });
  }
  // A bounded wait for the readers; a reader whose text never comes is woken
  // by stopping the bridge, which closes every connection.
  const auto readers_reach = [&](int count) {
    std::unique_lock lock(progress.mutex);
    return progress.changed.wait_for(lock, std::chrono::seconds(30),
                                     [&] { return progress.slowest() >= count; });
  };
  const auto snapshot = orders_snapshot(40, 200);  // deltas of about 40 KiB
  bool kept_up = true;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kPublishes && kept_up; ++i) {
    kept_up = readers_reach(i - kWindow);
    // About 20 a second, paced from the previous publish so that a late one
    // is not followed by a burst.
    next = std::max(next + std::chrono::milliseconds(50), std::chrono::steady_clock::now());
    std::this_thread::sleep_until(next);
    if (kept_up) kept_up = b.service->publish_state(snapshot, "usr_me", "online").has_value();
  }
  if (kept_up) kept_up = readers_reach(kPublishes);
  std::size_t connections = 0;
  if (kept_up) {
    connections = b.service->open_connections();
  } else {
    b.service.reset();
  }
  for (auto& t : readers) t.join();
  ASSERT_TRUE(kept_up) << "a reader stopped receiving";
  EXPECT_EQ(progress.failures, 0);
  // Nobody was disconnected, the stalled reader included.
  EXPECT_EQ(connections, kDevices + 1);
  for (std::size_t i = 0; i < kDevices; i += 33)
    EXPECT_TRUE(devices[i]->call("bridge.ping").find("payload")->find("result"));
}

TEST(BridgeLoad, StalledReaderKeepsMemoryBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer holds freed memory back, so the resident size "
                  "says nothing about what the bridge keeps";
#endif
  Bridge b;
  const std::uint16_t port = b.start();
  Device stalled(port);
  stalled.pair_and_auth(b.code());
  stalled.result("bridge.subscribe");
  Device active(port);
  active.pair_and_auth(b.code());
  active.result("bridge.subscribe");
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load() && active.read()) {
    }
  });
  const auto snapshot = orders_snapshot(100, 400);  // deltas of about 100 KiB
  ASSERT_TRUE(b.service->publish_state(snapshot, "usr_me", "online"));
  const std::size_t before = rss_kib();
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(b.service->publish_state(snapshot, "usr_me", "online"));
  const std::size_t after = rss_kib();
  // 400 deltas of 100 KiB are 40 MB; the channel keeps at most 64 of them.
  EXPECT_LT(after - std::min(after, before), 24u * 1024) << before << " -> " << after << " KiB";
  done = true;
  b.service->publish_state(snapshot, "usr_me", "online");
  reader.join();
  Device fresh(port);
  fresh.hello();
}

TEST(BridgeLoad, FloodingDeviceThatNeverReadsIsHeldBack) {
  Bridge b;
  const std::uint16_t port = b.start();
  RawClient flood(port);
  ASSERT_EQ(flood.upgrade(std::nullopt).first, 101);
  const std::string hello =
      frame(0x1, R"({"id":"h","payload":{"method":"bridge.hello","params":{"protocol":1}}})");
  std::string burst;
  for (int i = 0; i < 2000; ++i) burst += hello;
  const std::size_t before = rss_kib();
  // Requests pile up only until the bridge stops reading: then the sender's
  // writes stall instead of the bridge's memory growing.
  std::size_t sent = 0;
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = flood.write_some_nonblocking(burst);
    sent += n;
    if (n < burst.size()) break;
  }
  EXPECT_LT(sent, 400 * burst.size());
  EXPECT_LT(rss_kib() - std::min(rss_kib(), before), 16u * 1024);
  Device other(port);
  other.hello();
}

TEST(BridgeLoad, SimultaneousPressesGetConsecutiveSeqs) {
  Bridge b;
  // The pages answer every press at once.
  b.set_emit([&](std::string_view, std::string payload) {
    auto v = json::parse(payload);
    return b.service->action_result(v->find("ticket")->as_string(), true, "", {}, {}).has_value();
  });
  const std::uint16_t port = b.start();
  constexpr std::size_t kDevices = 20;
  std::vector<std::unique_ptr<Device>> devices;
  for (std::size_t i = 0; i < kDevices; ++i) {
    devices.push_back(std::make_unique<Device>(port));
    devices.back()->pair_and_auth(b.code());
  }
  ASSERT_TRUE(b.service->publish_state(orders_snapshot(1), "usr_me", "online"));  // seq 1
  std::vector<std::uint64_t> seqs(kDevices);
  std::vector<std::thread> pressers;
  for (std::size_t i = 0; i < kDevices; ++i) {
    pressers.emplace_back([&, i] {
      Value reply = devices[i]->call(
          "bridge.action", Value::object({{"actionId", "order:acknowledge:ord_0"},
                                          {"seq", 1},
                                          {"expectedRevision", 1},
                                          {"idempotencyKey", "press-" + std::to_string(i)}}));
      const Value* result = reply.find("payload")->find("result");
      seqs[i] = result ? result->find("seq")->as_unsigned() : 0;
    });
  }
  for (auto& t : pressers) t.join();
  std::sort(seqs.begin(), seqs.end());
  for (std::size_t i = 0; i < kDevices; ++i) EXPECT_EQ(seqs[i], static_cast<std::uint64_t>(i + 2));
}

TEST(BridgeLoad, ConnectionChurnLeavesNoDescriptorBehind) {
  Bridge b;
  const std::uint16_t port = b.start();
  {
    Device warm(port);
    warm.hello();
  }
  ASSERT_TRUE(eventually([&] { return b.service->open_connections() == 0; }));
  const std::size_t baseline = open_fds();
  for (int i = 0; i < 1000; ++i) {
    Device d(port);
    d.hello();
  }
  EXPECT_TRUE(eventually([&] {
    return b.service->open_connections() == 0 && open_fds() <= baseline;
  })) << open_fds()
      << " descriptors open, " << baseline << " before";
}

// The harness in a child process with a low descriptor limit.
class Harness {
 public:
  Harness(const std::filesystem::path& dir, rlim_t fd_limit) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      rlimit limit{fd_limit, fd_limit};
      ::setrlimit(RLIMIT_NOFILE, &limit);
      ::execl(CORVALEN_BRIDGE_HARNESS, "bridge-harness", "--state-dir", dir.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = ::fdopen(in[1], "w");
    from_ = ::fdopen(out[0], "r");
  }
  ~Harness() {
    std::fclose(to_);
    int status;
    ::waitpid(pid_, &status, 0);
    std::fclose(from_);
  }
  Value command(const std::string& line) {
    std::fputs((line + "\n").c_str(), to_);
    std::fflush(to_);
    char buf[65536];
    if (!std::fgets(buf, sizeof buf, from_)) return Value();
    return json::parse(buf).value_or(Value());
  }

 private:
  pid_t pid_;
  std::FILE* to_;
  std::FILE* from_;
};

TEST(BridgeLoad, AcceptsAgainAfterRunningOutOfDescriptors) {
  for (rlim_t limit : {rlim_t{256}, rlim_t{48}}) {
    const auto dir = fresh_dir();
    Harness h(dir, limit);
    Value started = h.command(R"({"cmd":"start","port":0})");
    ASSERT_TRUE(started.find("ok")->as_bool()) << json::write_compact(started);
    const std::string endpoint = started.find("result")->as_string();
    const auto port =
        static_cast<std::uint16_t>(std::stoi(endpoint.substr(endpoint.rfind(':') + 1)));
    {
      asio::io_context io;
      std::vector<std::unique_ptr<tcp::socket>> sockets;
      for (int i = 0; i < 300; ++i) {
        auto s = std::make_unique<tcp::socket>(io);
        boost::system::error_code ec;
        s->connect({asio::ip::address_v4::loopback(), port}, ec);
        if (!ec) sockets.push_back(std::move(s));
      }
      EXPECT_GT(sockets.size(), 60u) << "limit " << limit;
    }
    // Every one of them closed: the listener is still there and accepts.
    bool served = eventually([&] {
      try {
        Device d(port);
        d.hello();
        return true;
      } catch (const std::exception&) {
        return false;
      }
    });
    EXPECT_TRUE(served) << "limit " << limit;
    EXPECT_TRUE(h.command(R"({"cmd":"status"})").find("result")->find("running")->as_bool());
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace bridge_test
