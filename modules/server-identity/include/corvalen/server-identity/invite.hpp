#pragma once

// Server invites: the one-line text whoever runs a server hands to its users,
// "corvalen-invite:v1:" + name + ":" + public key + ":" + check. The check value
// exposes an invite that was damaged or edited by hand.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "corvalen/server-identity/pin.hpp"

namespace corvalen::server_identity {

inline constexpr std::string_view kInvitePrefix = "corvalen-invite:v1";

struct ServerInvite {
  std::string name;        // as it stood in the invite
  std::string key_id;      // of the decoded key
  std::string public_key;  // the key field as it stood

  friend bool operator==(const ServerInvite&, const ServerInvite&) = default;
};

// The first 10 characters of the unpadded URL-safe Base64 of the SHA-256 digest
// of prefix + ":" + name + ":" + key text.
std::string invite_check(std::string_view name, std::string_view public_key);

// Reads an invite, ignoring white space around it. Fails with the sentence the
// user sees.
Result<ServerInvite> parse_invite(std::string_view text);

// The pin a confirmed invite makes, origin invite. Fails when the key does not
// decode or does not belong to the key id.
Result<Pin> pin_from_invite(std::string_view name, std::string_view key_id,
                            std::string_view public_key, std::string_view learned_at);

}  // namespace corvalen::server_identity
