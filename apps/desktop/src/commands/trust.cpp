/*
 * Passes the pages' trust requests to the server-identity module and adds what a page does not
 * send: the path of the pins file and the current time. Nothing is kept here between a review and
 * a confirmation, so the name and invite are handed over in full both times.
 */
#include "commands/trust.hpp"

#include <corvalen/protocol/timestamps.hpp>
#include <corvalen/server-identity/pin_store.hpp>

namespace corvalen::desktop::commands {
namespace {

// server-pins.json in the state directory.
std::filesystem::path pins_file(const StateDir& state_dir) {
  return state_dir.path / server_identity::kPinsFileName;
}

}  // namespace

server_identity::ZoneInfo managed_zone() {
  return server_identity::zone_info();
}

Result<std::vector<server_identity::Pin>> managed_pins(const StateDir& state_dir) {
  return server_identity::list_pins(pins_file(state_dir));
}

Result<void> managed_forget(std::string name, const StateDir& state_dir) {
  return server_identity::forget_pin(pins_file(state_dir), name);
}

// Is given no state directory, so the module gets no path to the pins file at this step.
Result<server_identity::InviteReview> managed_review_invite(std::string name, std::string invite) {
  return server_identity::review_invite(name, invite);
}

Result<server_identity::InviteConfirmation> managed_confirm_invite(std::string name,
                                                                   std::string invite,
                                                                   std::string typed_fingerprint,
                                                                   const StateDir& state_dir) {
  // The typed fingerprint goes on unchanged, and the time is that of the confirmation, not of the
  // earlier review.
  return server_identity::confirm_invite(pins_file(state_dir), name, invite, typed_fingerprint,
                                         protocol::now_rfc3339());
}

}  // namespace corvalen::desktop::commands
