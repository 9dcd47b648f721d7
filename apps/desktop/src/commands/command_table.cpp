// The program's commands: one line each, the body beside its group's others.
#include "commands/dispatcher.hpp"
#include "commands/protocol_info.hpp"
#include "commands/trust.hpp"

namespace corvalen::desktop::commands {

namespace {

constexpr CommandEntry kCommands[] = {
    command<"protocol_info", &protocol_info>(),
    command<"managed_zone", &managed_zone>(),
    command<"managed_pins", &managed_pins>(),
    command<"managed_forget", &managed_forget, "name">(),
    command<"managed_review_invite", &managed_review_invite, "name", "invite">(),
    command<"managed_confirm_invite", &managed_confirm_invite, "name", "invite",
            "typedFingerprint">(),
};

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommands;
}

}  // namespace corvalen::desktop::commands
