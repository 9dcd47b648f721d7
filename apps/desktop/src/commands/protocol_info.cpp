/*
 * Wraps kProtocolVersion in a record, copied into a string it owns.
 */
#include "commands/protocol_info.hpp"

#include "context/app_config.hpp"

namespace corvalen::desktop::commands {

ProtocolInfo protocol_info() {
  return {std::string(kProtocolVersion)};
}

}  // namespace corvalen::desktop::commands
