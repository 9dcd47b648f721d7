// The order of the bridge sequence as devices see it: presses and publishes
// race from several threads, and every subscribed device still receives every
// delta once, each seq higher than the one before.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>

#include "bridge_client.hpp"

namespace bridge_test {
namespace {

// Orders enough to make each delta take a while to build, which is where a
// later-numbered delta could overtake an earlier one.
corvalen::protocol::OpsSnapshot busy_snapshot() {
  corvalen::protocol::OpsSnapshot s;
  corvalen::protocol::Operation op;
  op.id = "op_1";
  op.status = "live";
  s.operations.push_back(op);
  for (int i = 0; i < 150; ++i) {
    corvalen::protocol::Order o;
    o.id = "ord_" + std::to_string(i);
    o.operation_id = "op_1";
    o.status = "issued";
    o.text = std::string(64, 'x');
    o.revision = 1;
    o.receipts = {{"usr_me", "delivered", "", ""}};
    s.orders.push_back(o);
  }
  return s;
}

std::uint64_t seq_of(const Value& v) {
  const Value* seq = v.find("seq");
  return seq && seq->kind() == Value::Kind::Unsigned ? seq->as_unsigned() : 0;
}

TEST(SeqOrder, RacingPressesAndPublishesReachEveryDeviceInOrder) {
  Bridge b;
  // The pages answer every press at once.
  b.set_emit([&](std::string_view, std::string payload) {
    auto v = json::parse(payload);
    return b.service->action_result(v->find("ticket")->as_string(), true, "", {}, {}).has_value();
  });
  const std::uint16_t port = b.start();
  const auto snapshot = busy_snapshot();
  ASSERT_TRUE(b.service->publish_state(snapshot, "usr_me", "online"));  // seq 1

  constexpr std::size_t kSubscribers = 6, kPressers = 4, kPublishers = 2;
  constexpr int kPressesEach = 10;  // within a device's burst of ten
  constexpr int kPublishesEach = 30;
  std::vector<std::unique_ptr<Device>> subscribers, pressers;
  std::vector<std::uint64_t> start(kSubscribers);
  for (std::size_t i = 0; i < kSubscribers; ++i) {
    subscribers.push_back(std::make_unique<Device>(port));
    subscribers.back()->pair_and_auth(b.code());
    start[i] = seq_of(subscribers.back()->result("bridge.subscribe"));
  }
  for (std::size_t i = 0; i < kPressers; ++i) {
    pressers.push_back(std::make_unique<Device>(port));
    pressers.back()->pair_and_auth(b.code());
  }

  // Each subscriber's seqs as received. Producers stay within 32 events of
  // the slowest reader, so the channel's 64 never overflow: a missing delta
  // is the bridge's fault, never the scheduler's.
  struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::uint64_t>> seen =
        std::vector<std::vector<std::uint64_t>>(kSubscribers);
    std::size_t produced = 0;
    bool slowest_within(std::size_t window) {
      std::size_t slowest = produced;
      for (const auto& s : seen) slowest = std::min(slowest, s.size());
      return produced - slowest <= window;
    }
  } progress;
  const auto wait_for_readers = [&](std::size_t window) {
    std::unique_lock lock(progress.mutex);
    return progress.changed.wait_for(lock, std::chrono::seconds(30),
                                     [&] { return progress.slowest_within(window); });
  };
  const auto produced = [&] {
    std::lock_guard lock(progress.mutex);
    ++progress.produced;
  };

  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < kSubscribers; ++i) {
    readers.emplace_back([&, i] {
      while (auto text = subscribers[i]->read()) {
        auto v = json::parse(*text);
        std::lock_guard lock(progress.mutex);
        progress.seen[i].push_back(v ? seq_of(*v) : 0);
        progress.changed.notify_all();
      }
    });
  }

  std::atomic<int> refused{0};
  std::vector<std::thread> producers;
  for (std::size_t i = 0; i < kPressers; ++i) {
    producers.emplace_back([&, i] {
      for (int n = 0; n < kPressesEach; ++n) {
        if (!wait_for_readers(32)) return;
        Value reply = pressers[i]->call(
            "bridge.action",
            Value::object({{"actionId", "order:acknowledge:ord_0"},
                           {"seq", 1},
                           {"expectedRevision", 1},
                           {"idempotencyKey", std::to_string(i) + "-" + std::to_string(n)}}));
        if (reply.find("payload")->find("result"))
          produced();
        else
          ++refused;
      }
    });
  }
  for (std::size_t i = 0; i < kPublishers; ++i) {
    producers.emplace_back([&] {
      for (int n = 0; n < kPublishesEach; ++n) {
        if (!wait_for_readers(32)) return;
        if (b.service->publish_state(snapshot, "usr_me", "online"))
          produced();
        else
          ++refused;
      }
    });
  }
  for (auto& t : producers) t.join();
  const bool delivered = wait_for_readers(0);
  b.service.reset();  // ends every connection, and with it the readers
  for (auto& t : readers) t.join();

  EXPECT_EQ(refused.load(), 0);
  ASSERT_EQ(progress.produced, kPressers * kPressesEach + kPublishers * kPublishesEach);
  EXPECT_TRUE(delivered) << "a subscriber stopped receiving";
  for (std::size_t i = 0; i < kSubscribers; ++i) {
    // Every seq after the one the subscription answered, each once, rising.
    std::vector<std::uint64_t> expected(progress.produced);
    for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = start[i] + 1 + k;
    EXPECT_EQ(progress.seen[i], expected) << "subscriber " << i;
  }
}

}  // namespace
}  // namespace bridge_test
