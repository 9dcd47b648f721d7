#include "commands/trust.hpp"

#include <corvalen/protocol/timestamps.hpp>
#include <corvalen/server-identity/pin_store.hpp>
#include <corvalen/store/state_dir.hpp>

namespace corvalen::desktop::commands {
namespace {

// server-pins.json in the state directory.
Result<std::filesystem::path> pins_file() {
  auto dir = store::resolve_state_dir();
  if (!dir) return std::unexpected(std::move(dir.error()));
  return *dir / server_identity::kPinsFileName;
}

}  // namespace

server_identity::ZoneInfo managed_zone() {
  return server_identity::zone_info();
}

Result<std::vector<server_identity::Pin>> managed_pins() {
  auto file = pins_file();
  if (!file) return std::unexpected(std::move(file.error()));
  return server_identity::list_pins(*file);
}

Result<void> managed_forget(std::string name) {
  auto file = pins_file();
  if (!file) return std::unexpected(std::move(file.error()));
  return server_identity::forget_pin(*file, name);
}

Result<server_identity::InviteReview> managed_review_invite(std::string name, std::string invite) {
  return server_identity::review_invite(name, invite);
}

Result<server_identity::InviteConfirmation> managed_confirm_invite(std::string name,
                                                                   std::string invite,
                                                                   std::string typed_fingerprint) {
  auto file = pins_file();
  if (!file) return std::unexpected(std::move(file.error()));
  return server_identity::confirm_invite(*file, name, invite, typed_fingerprint,
                                         protocol::now_rfc3339());
}

}  // namespace corvalen::desktop::commands
