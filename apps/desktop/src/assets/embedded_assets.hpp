#pragma once
// The front end compiled into the program: every file of the web build,
// Brotli-compressed, in a table whose slots a build-time perfect hash fixes.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvalen::desktop::assets {

struct EmbeddedAsset {
  std::string_view path;               // request path, beginning with "/"
  std::span<const std::uint8_t> data;  // one Brotli stream
};

class EmbeddedAssetSet {
 public:
  struct Slot {
    std::string_view path;
    std::uint32_t offset;  // into the blob that holds every compressed file
    std::uint32_t size;
  };

  constexpr EmbeddedAssetSet(std::span<const Slot> slots, std::span<const std::uint32_t> seeds,
                             const std::uint8_t* blob)
      : slots_(slots), seeds_(seeds), blob_(blob) {}

  // Exact lookup by path key: two hashes and one comparison.
  [[nodiscard]] std::optional<EmbeddedAsset> find(std::string_view path) const;
  [[nodiscard]] std::size_t size() const { return slots_.size(); }
  [[nodiscard]] EmbeddedAsset at(std::size_t slot) const;

 private:
  std::span<const Slot> slots_;
  std::span<const std::uint32_t> seeds_;
  const std::uint8_t* blob_;
};

// The set generated from the web build at compile time.
const EmbeddedAssetSet& embedded_front_end();

}  // namespace corvalen::desktop::assets
