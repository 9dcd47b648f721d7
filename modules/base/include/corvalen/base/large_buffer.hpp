#pragma once

// Room for texts and lists that run to megabytes. Each 4 KiB page of fresh
// memory costs a fault when it is first written, and in a virtual machine a
// fault costs tens of microseconds: a 23 MB text paid several times more for
// its faults than for being written. Such room is asked to be backed by huge
// pages and made present in one call.

#include <cstddef>

namespace corvalen::base {

// Smaller room is left to the allocator as it comes.
inline constexpr std::size_t kLargeBufferBytes = std::size_t{1} << 20;

// Asks the kernel to back the pages under [data, data + bytes) with huge
// pages and to make them present now. Only a request: where the kernel cannot,
// the pages come as they are first written, as they would have anyway. The
// contents are left as they are.
void prepare_large_buffer(void* data, std::size_t bytes);

// Makes room for `count` elements in a string or vector, and prepares it when
// new room of kLargeBufferBytes or more was taken.
template <class Buffer>
void reserve_large(Buffer& buffer, std::size_t count) {
  const auto* before = buffer.data();
  const std::size_t capacity = buffer.capacity();
  buffer.reserve(count);
  const std::size_t bytes = buffer.capacity() * sizeof(*buffer.data());
  if ((buffer.data() != before || buffer.capacity() != capacity) && bytes >= kLargeBufferBytes)
    prepare_large_buffer(buffer.data(), bytes);
}

}  // namespace corvalen::base
