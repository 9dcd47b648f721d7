/*
 * Finds a profile field's index by its JSON key and copies a profile into a push payload. The
 * payload is filled by position, so its values must stay in the order ProfilePushPayload takes
 * them.
 */
#include "corvalen/protocol/operational_profile.hpp"

namespace corvalen::protocol {

std::size_t operational_profile_field_index(std::string_view key) {
  return json::field_index<OperationalProfile>(key);
}

ProfilePushPayload payload_from_operational_profile(const OperationalProfile& p) {
  return {p.callsign,         p.preferred_role,  p.handle,         p.bio,
          p.visibility,       p.avatar_image,    p.banner_image,   p.accent_color,
          p.voice_line,       p.voice_line_name, p.declared_fleet, p.preferred_asset_id,
          p.preferred_loadout};
}

}  // namespace corvalen::protocol
