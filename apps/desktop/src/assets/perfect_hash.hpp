#pragma once
// The hash that places every embedded file in its table slot. The generator
// picks the seeds at build time; the program only evaluates the same function,
// so a lookup is two hashes and one key comparison.
#include <cstdint>
#include <string_view>

namespace corvalen::desktop::assets {

inline constexpr std::uint64_t base_hash(std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// splitmix64's finaliser over the base hash moved by the seed: each seed gives
// an independent-looking placement of the same keys.
inline constexpr std::uint64_t seeded_hash(std::uint64_t base, std::uint32_t seed) {
  std::uint64_t z = base + (static_cast<std::uint64_t>(seed) + 1) * 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Level one picks the bucket, level two the slot with that bucket's seed.
inline constexpr std::size_t bucket_of(std::uint64_t base, std::size_t bucket_count) {
  return static_cast<std::size_t>(seeded_hash(base, 0xffffffffU) % bucket_count);
}

inline constexpr std::size_t slot_of(std::uint64_t base, std::uint32_t seed,
                                     std::size_t slot_count) {
  return static_cast<std::size_t>(seeded_hash(base, seed) % slot_count);
}

}  // namespace corvalen::desktop::assets
