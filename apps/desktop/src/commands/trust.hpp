#pragma once
// The pages' view of server trust: the managed zone in force, the pinned
// servers, forgetting a pin, and checking and confirming an invite. All run
// synchronously on the main thread, one at a time, so their load, change and
// save of the pins file never interleave.
#include <corvalen/server-identity/pin_commands.hpp>
#include <corvalen/server-identity/zone.hpp>

#include <expected>
#include <string>
#include <vector>

namespace corvalen::desktop::commands {

server_identity::ZoneInfo managed_zone();

std::expected<std::vector<server_identity::Pin>, std::string> managed_pins();

std::expected<void, std::string> managed_forget(std::string name);

std::expected<server_identity::InviteReview, std::string> managed_review_invite(std::string name,
                                                                                std::string invite);

std::expected<server_identity::InviteConfirmation, std::string> managed_confirm_invite(
    std::string name, std::string invite, std::string typed_fingerprint);

}  // namespace corvalen::desktop::commands
