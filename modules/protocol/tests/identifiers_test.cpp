// Identifier shape and ordering, also across threads and within one millisecond.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "corvalen/protocol/identifiers.hpp"

using namespace corvalen::protocol;

TEST(Identifiers, ShapeOfANewId) {
  const std::string id = new_id(kChannelPrefix);
  // Four characters of prefix and 36 of UUID text make 40.
  ASSERT_EQ(id.size(), 40u);
  EXPECT_TRUE(id.starts_with("chn_"));
  EXPECT_EQ(id[18], '7');  // the version digit of the UUID
  for (std::size_t i = 4; i < id.size(); ++i) {
    const std::size_t k = i - 4;
    // The dashes of the 8-4-4-4-12 grouping, counted from the end of the prefix.
    if (k == 8 || k == 13 || k == 18 || k == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  // Position 23 is the first digit of the fourth group. Its top two bits are 10, which leaves 8,
  // 9, a or b.
  EXPECT_TRUE(std::string("89ab").find(id[23]) != std::string::npos) << "variant bits 10";
}

TEST(Identifiers, UniqueAndIncreasingAcrossThreads) {
  constexpr std::size_t kThreads = 4, kPerThread = 2500;
  // Sized before the threads start, and each thread appends to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (std::size_t i = 0; i < kPerThread; ++i) made[t].push_back(new_id(kMessagePrefix));
    });
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& ids : made) {
    // is_sorted lets equal neighbours pass, so adjacent_find is needed to rule them out. Order is
    // checked within a thread; between threads the set checks uniqueness, 10000 ids in all.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    all.insert(ids.begin(), ids.end());
  }
  EXPECT_EQ(all.size(), kThreads * kPerThread);
}

TEST(Identifiers, BackToBackIdsSortInTheOrderMade) {
  // Many ids fall into one millisecond here; the counter keeps them ordered.
  std::string previous = new_id(kWorkspacePrefix);
  for (int i = 0; i < 1000; ++i) {
    std::string next = new_id(kWorkspacePrefix);
    ASSERT_LT(previous, next);
    previous = std::move(next);
  }
}
