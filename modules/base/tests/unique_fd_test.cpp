// An owned descriptor is closed once, by its last owner.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "corvalen/base/unique_fd.hpp"

using corvalen::base::UniqueFd;

namespace {
// F_GETFD changes nothing and fails on a number that is not an open descriptor.
bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}
}  // namespace

TEST(UniqueFd, ClosesOnceThroughMovesAndResets) {
  // Kept outside the block so the number can be tested after its owner is gone.
  int raw = -1;
  {
    UniqueFd fd = corvalen::base::open_retrying("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(fd);
    raw = fd.get();
    UniqueFd moved = std::move(fd);
    EXPECT_FALSE(fd);
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  UniqueFd fd = corvalen::base::open_retrying("/dev/null", O_RDONLY | O_CLOEXEC);
  const int released = fd.release();
  EXPECT_FALSE(fd);
  EXPECT_TRUE(is_open(released));
  // The object is empty after release, so this closes nothing and takes the descriptor back.
  fd.reset(released);
  EXPECT_EQ(fd.close(), 0);
  EXPECT_FALSE(is_open(released));
  EXPECT_FALSE(corvalen::base::open_retrying("/nonexistent/x", O_RDONLY));
}
