/*
 * Makes identifiers of a prefix, "_" and a version 7 UUID built from a millisecond stamp, a 42-bit
 * counter and 32 random bits. One generator per process, guarded by its mutex, holds the last
 * stamp and counter. The pair only ever grows, so identifiers with the same prefix sort as text in
 * the order they were made within the process.
 */
#include "corvalen/protocol/identifiers.hpp"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>

namespace corvalen::protocol {
namespace {

constexpr std::uint64_t kCounterLimit = std::uint64_t{1} << 42;
// A seed below 2^41 leaves room for at least 2^41 increments before the counter reaches its limit.
constexpr std::uint64_t kSeedMask = (std::uint64_t{1} << 41) - 1;  // the 42nd bit stays zero

std::uint64_t random_u64() {
  std::uint64_t v;
  fill_random(reinterpret_cast<std::uint8_t*>(&v), sizeof v);
  return v;
}

std::uint64_t unix_millis_now() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

struct Generator {
  std::mutex lock;
  bool started = false;
  std::uint64_t last_ms = 0;
  std::uint64_t counter = 0;
};

Generator& generator() {
  static Generator g;
  return g;
}

}  // namespace

void fill_random(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    const ssize_t n = getrandom(out, size, 0);
    // getrandom may deliver fewer bytes than asked, so the loop moves on by what arrived; an
    // interrupted call is simply repeated.
    if (n > 0) {
      out += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      // No getrandom (very old kernel): the library's device, which reads the
      // same kernel source another way.
      std::random_device device;
      for (; size > 0; --size) *out++ = static_cast<std::uint8_t>(device());
    }
  }
}

Uuid new_uuid_v7() {
  std::uint64_t ms, counter;
  {
    Generator& g = generator();
    std::lock_guard guard(g.lock);
    const std::uint64_t now = unix_millis_now();
    // A clock that stands still or goes back keeps the old stamp and raises the counter: after
    // 1000, a reading of 990 still gives 1000.
    if (!g.started || now > g.last_ms) {
      g.last_ms = now;
      g.counter = random_u64() & kSeedMask;
    } else if (++g.counter >= kCounterLimit) {
      // Counter exhausted within one millisecond (or the clock went back):
      // borrow the next millisecond so the order still holds.
      ++g.last_ms;
      g.counter = random_u64() & kSeedMask;
    }
    g.started = true;
    ms = g.last_ms;
    counter = g.counter;
  }
  Uuid u{};
  for (std::size_t i = 0; i < 6; ++i) u[i] = static_cast<std::uint8_t>(ms >> (40 - 8 * i));
  // The high four bits are the version, 7; the low four are the top of the counter, whose other 38
  // bits follow in order through u[11].
  u[6] = static_cast<std::uint8_t>(0x70 | ((counter >> 38) & 0x0F));
  u[7] = static_cast<std::uint8_t>(counter >> 30);
  // The top two bits, binary 10, are the UUID variant, which leaves six bits for the counter.
  u[8] = static_cast<std::uint8_t>(0x80 | ((counter >> 24) & 0x3F));
  u[9] = static_cast<std::uint8_t>(counter >> 16);
  u[10] = static_cast<std::uint8_t>(counter >> 8);
  u[11] = static_cast<std::uint8_t>(counter);
  // Needs no lock: the stamp and counter before these bytes already settle the order.
  fill_random(u.data() + 12, 4);
  return u;
}

std::string format_uuid(const Uuid& uuid) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[uuid[i] >> 4];
    out += kHex[uuid[i] & 0x0F];
  }
  return out;
}

std::string new_id(std::string_view prefix) {
  std::string id(prefix);
  id += '_';
  id += format_uuid(new_uuid_v7());
  return id;
}

}  // namespace corvalen::protocol
