/*
 * Reads the colon-separated text of an invite and turns its values into a pin. parse_invite cuts
 * off the prefix, splits the rest into name, key and check, recomputes the check with invite_check
 * and only then decodes the key. pin_from_invite decodes and tests the key again from its own
 * arguments, so it does not rely on parse_invite having run.
 */
#include "corvalen/server-identity/invite.hpp"

#include <vector>

#include "corvalen/protocol/base64.hpp"
#include "corvalen/protocol/sha256.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/server-identity/key_id.hpp"

namespace corvalen::server_identity {

// Hashes the invite's text up to the colon before the check, so the check depends on both name and
// key. Ten Base64url characters keep 60 bits of the digest.
std::string invite_check(std::string_view name, std::string_view public_key) {
  std::string text(kInvitePrefix);
  text += ':';
  text += name;
  text += ':';
  text += public_key;
  return protocol::encode_base64url_unpadded(protocol::sha256(text)).substr(0, 10);
}

Result<ServerInvite> parse_invite(std::string_view text) {
  // Trimming comes before the length test, which also keeps the index just past the prefix in
  // range.
  text = protocol::trim_white_space(text);
  // The prefix and its colon with nothing after them is no invite either.
  if (text.size() <= kInvitePrefix.size() + 1 || !text.starts_with(kInvitePrefix) ||
      text[kInvitePrefix.size()] != ':')
    return fail(ErrorCode::Invalid, "that is not a Corvalen invite");
  text.remove_prefix(kInvitePrefix.size() + 1);

  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t colon = text.find(':', start);
    // Without a further colon the count is huge and substr stops at the end of the text. "a:b:"
    // gives three fields, the last one empty.
    fields.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // A name that holds a colon ends here too, since it makes a fourth field.
  if (fields.size() != 3)
    return fail(ErrorCode::Invalid,
                "that invite is not complete \u2014 it may have been cut short");
  auto [name, key, check] = std::tuple(fields[0], fields[1], fields[2]);
  if (name.empty() || key.empty())
    return fail(ErrorCode::Invalid, "that invite is missing the server's name or key");
  // The check comes before the key is decoded, so a key corrected by hand is
  // reported as altered rather than as unreadable.
  if (check != invite_check(name, key))
    return fail(
        ErrorCode::Invalid,
        "that invite has been altered or did not arrive intact. Ask for it again rather than "
        "correcting it by hand.");
  auto raw = protocol::decode_base64(key);
  if (!raw) return fail(ErrorCode::Invalid, "that invite's key is not readable");
  if (raw->size() != 32) return fail(ErrorCode::Invalid, "that invite's key is not an Ed25519 key");
  // The key id is computed from the decoded bytes; the invite itself does not carry one.
  return ServerInvite{std::string(name), key_id_of(*raw), std::string(key)};
}

Result<Pin> pin_from_invite(std::string_view name, std::string_view key_id,
                            std::string_view public_key, std::string_view learned_at) {
  auto raw = protocol::decode_base64(public_key);
  if (!raw) return fail(ErrorCode::Invalid, "the invite's key is not base64");
  if (raw->size() != 32 || key_id_of(*raw) != key_id)
    return fail(ErrorCode::Invalid, "this invite's key and key id do not belong together");
  return Pin{std::string(name), std::string(key_id), std::string(public_key), PinOrigin::Invite,
             std::string(learned_at)};
}

}  // namespace corvalen::server_identity
