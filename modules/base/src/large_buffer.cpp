#include "corvalen/base/large_buffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace corvalen::base {

void prepare_large_buffer(void* data, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages around the room: the part of a page the allocator keeps for
  // itself is ours too, and neither request changes what it holds.
  const std::uintptr_t begin = at & ~(page - 1);
  const std::uintptr_t end = (at + bytes + page - 1) & ~(page - 1);
  void* start = reinterpret_cast<void*>(begin);
  // Kernels without either answer EINVAL, and nothing changes.
  ::madvise(start, end - begin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  ::madvise(start, end - begin, MADV_POPULATE_WRITE);
#endif
}

}  // namespace corvalen::base
