/*
 * Creates user profiles with a fresh identifier and a colour derived from it, and reads profiles
 * from JSON text.
 */
#include "corvalen/protocol/profile.hpp"

#include <array>

#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::protocol {

std::string_view avatar_color_for(std::string_view id) {
  static constexpr std::array<std::string_view, 6> kPalette{"#35e0e0", "#5ef2f2", "#3b82f6",
                                                            "#34d399", "#f5b544", "#f87171"};
  std::uint32_t hash = 0;
  // Unsigned arithmetic wraps on long ids. "ab" gives 97 * 31 + 98 = 3105, and 3105 % 6 = 3 picks
  // "#34d399".
  for (char c : id) hash = hash * 31 + static_cast<unsigned char>(c);
  return kPalette[hash % kPalette.size()];
}

UserProfile new_user_profile(std::string display_name) {
  UserProfile p;
  p.id = new_id(kProfilePrefix);
  p.display_name = std::move(display_name);
  // The id must be set before this, since the colour is computed from it.
  p.avatar_color = std::string(avatar_color_for(p.id));
  p.created_at = now_rfc3339();
  p.updated_at = p.created_at;
  return p;
}

std::expected<UserProfile, json::Error> read_user_profile_text(std::string_view text) {
  return json::from_text<UserProfile>(text);
}

}  // namespace corvalen::protocol
