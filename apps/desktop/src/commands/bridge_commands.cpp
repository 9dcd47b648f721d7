#include "commands/bridge_commands.hpp"

namespace corvalen::desktop::commands {

Result<std::string> bridge_start(Host& host, std::optional<std::uint16_t> port) {
  return host.bridge().start(port);
}

json::Value bridge_status(Host& host) {
  return host.bridge().status();
}

Result<std::vector<bridge::BridgeDevice>> bridge_devices(Host& host) {
  return host.bridge().devices();
}

Result<bool> bridge_pause(Host& host, std::string device_id, bool paused) {
  return host.bridge().pause(device_id, paused);
}

Result<bool> bridge_revoke(Host& host, std::string device_id) {
  return host.bridge().revoke(device_id);
}

Result<bridge::PairingTicket> bridge_pairing_code(Host& host, std::vector<std::string> scopes) {
  return host.bridge().pairing_code(scopes);
}

Result<void> bridge_publish_state(Host& host, SnapshotArgument snapshot, std::string viewer_id,
                                  std::string link) {
  return host.bridge().publish_state(std::move(snapshot.snapshot), std::move(viewer_id),
                                     std::move(link));
}

Result<void> bridge_action_result(Host& host, std::string ticket, bool ok, std::string message,
                                  std::optional<std::int32_t> code,
                                  std::optional<std::string> kind) {
  return host.bridge().action_result(ticket, ok, std::move(message), code, std::move(kind));
}

}  // namespace corvalen::desktop::commands
