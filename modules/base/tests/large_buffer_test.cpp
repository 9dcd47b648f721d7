// Asking for huge pages and for the pages to be made present must leave what
// the room holds as it was: the room is already in use, by the buffer itself
// and by whatever shares its first and last page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvalen/base/large_buffer.hpp"

using namespace corvalen::base;

TEST(LargeBuffer, PreparingRoomKeepsWhatItHolds) {
  std::string text;
  for (int i = 0; text.size() < 3 * kLargeBufferBytes; ++i) text += std::to_string(i) + ',';
  const std::string before = text;
  prepare_large_buffer(text.data(), text.capacity());
  EXPECT_EQ(text, before);
  // Grown into new room, which is prepared, the text is carried over whole.
  reserve_large(text, 4 * text.capacity());
  EXPECT_EQ(text, before);
  std::vector<int> numbers(kLargeBufferBytes, 7);
  reserve_large(numbers, 2 * numbers.size());
  EXPECT_EQ(numbers, std::vector<int>(kLargeBufferBytes, 7));
}
