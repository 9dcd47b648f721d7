/*
 * Carries out the commands on pins: listing them, forgetting one, and reviewing or accepting an
 * invite. An invite can be checked by review_invite, which saves nothing; confirm_invite starts
 * again from the invite's text, so it relies on no earlier review. It compares the typed
 * fingerprint with the invite's key before it opens the pin file.
 */
#include "corvalen/server-identity/pin_commands.hpp"

#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "corvalen/server-identity/pin_store.hpp"

namespace corvalen::server_identity {
namespace {

// The invite, read and checked against the server being opened.
Result<ServerInvite> invite_for(std::string_view name, std::string_view text) {
  auto invite = parse_invite(text);
  if (!invite) return invite;
  // The names must be equal byte for byte, so a difference in case or spacing is refused.
  if (invite->name != name)
    return fail(ErrorCode::Invalid, "that invite is for " + invite->name +
                                        ", and you are connecting to " + std::string(name) +
                                        ". An invite is only good for the server it names.");
  return invite;
}

}  // namespace

std::vector<Pin> list_pins(const std::filesystem::path& pins_file) {
  std::vector<Pin> out;
  // The loop keeps the temporary store alive until it ends, so its pins can be moved out. They
  // come in the map's name order.
  for (auto& [name, pin] : load_pins(pins_file).pins) out.push_back(std::move(pin));
  return out;
}

Result<void> forget_pin(const std::filesystem::path& pins_file, std::string_view name) {
  auto store = load_pins(pins_file);
  remove_pin(store, name);
  // The store is saved even when the name had no pin. If the file did not load, this writes an
  // empty store after save_pins has moved the old file aside.
  return save_pins(store, pins_file);
}

Result<InviteReview> review_invite(std::string_view name, std::string_view invite) {
  auto checked = invite_for(name, invite);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return InviteReview{std::move(checked->name), true};
}

Result<InviteConfirmation> confirm_invite(const std::filesystem::path& pins_file,
                                          std::string_view name, std::string_view invite,
                                          std::string_view typed_fingerprint,
                                          std::string_view learned_at) {
  auto checked = invite_for(name, invite);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto fingerprint = display_fingerprint(checked->public_key);
  if (!fingerprints_match(typed_fingerprint, fingerprint))
    return fail(
        ErrorCode::Invalid,
        "that is not the fingerprint this invite carries. Nothing has been saved. Check it again "
        "with whoever runs the server \u2014 if it still does not match, the invite did not come "
        "from them.");
  // The fields of the invite are only viewed here, because they are moved into the result at the
  // end.
  auto pin = pin_from_invite(checked->name, checked->key_id, checked->public_key, learned_at);
  if (!pin) return std::unexpected(std::move(pin.error()));

  auto store = load_pins(pins_file);
  // A name pinned to another key stops here, before anything is written.
  if (auto added = add_pin(store, std::move(*pin)); !added) return std::unexpected(added.error());
  if (auto saved = save_pins(store, pins_file); !saved) return std::unexpected(saved.error());
  return InviteConfirmation{std::move(checked->name), std::move(checked->key_id),
                            std::move(fingerprint)};
}

}  // namespace corvalen::server_identity
