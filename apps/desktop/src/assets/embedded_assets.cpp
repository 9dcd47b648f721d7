/*
 * Finds an embedded file by hashing its path to the one slot it could occupy.
 */
#include "assets/embedded_assets.hpp"

#include "assets/perfect_hash.hpp"

namespace corvalen::desktop::assets {

std::optional<EmbeddedAsset> EmbeddedAssetSet::find(std::string_view path) const {
  // With no slots, the modulo in slot_of would divide by zero.
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t base = base_hash(path);
  const std::uint32_t seed = seeds_[bucket_of(base, seeds_.size())];
  const std::size_t slot = slot_of(base, seed, slots_.size());
  // An unknown path also hashes to some slot.
  if (slots_[slot].path != path) return std::nullopt;
  return at(slot);
}

EmbeddedAsset EmbeddedAssetSet::at(std::size_t slot) const {
  const Slot& s = slots_[slot];
  return {s.path, {blob_ + s.offset, s.size}};
}

}  // namespace corvalen::desktop::assets
