// The program's commands: one line each, the body beside its group's others.
#include "commands/dispatcher.hpp"
#include "commands/protocol_info.hpp"

namespace corvalen::desktop::commands {

namespace {

constexpr CommandEntry kCommands[] = {
    command<"protocol_info", &protocol_info>(),
};

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommands;
}

}  // namespace corvalen::desktop::commands
