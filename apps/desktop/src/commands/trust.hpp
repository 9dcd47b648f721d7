#pragma once
// The pages' view of server trust: the managed zone in force, the pinned
// servers, forgetting a pin, and checking and confirming an invite. Those that
// read the pins file run on the command thread, one at a time, so their load,
// change and save of the pins file never interleave.
#include <corvalen/server-identity/pin_commands.hpp>
#include <corvalen/server-identity/zone.hpp>

#include <expected>
#include <string>
#include <vector>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

server_identity::ZoneInfo managed_zone();

Result<std::vector<server_identity::Pin>> managed_pins(const StateDir& state_dir);

Result<void> managed_forget(std::string name, const StateDir& state_dir);

Result<server_identity::InviteReview> managed_review_invite(std::string name, std::string invite);

Result<server_identity::InviteConfirmation> managed_confirm_invite(std::string name,
                                                                   std::string invite,
                                                                   std::string typed_fingerprint,
                                                                   const StateDir& state_dir);

}  // namespace corvalen::desktop::commands
