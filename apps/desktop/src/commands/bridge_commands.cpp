/*
 * Passes the pages' device bridge commands on to the bridge service that the caller lends by
 * reference, and returns what the service answers. Nothing is kept here between calls, so whatever
 * one command changes and another reads lives in that service. The command table runs bridge_start
 * on the async runtime and the others directly inside the dispatch call, so the service can be
 * entered from more than one thread.
 */
#include "commands/bridge_commands.hpp"

namespace corvalen::desktop::commands {

Result<std::string> bridge_start(bridge::BridgeService& bridge, std::optional<std::uint16_t> port) {
  // An absent port is passed on as absent, not replaced by a default here, so the choice is left
  // to the service.
  return bridge.start(port);
}

// Returns a bare value, not a Result, so the body has no error of its own to report: the
// dispatcher writes the value out as the reply, and a failure here could only come as an
// exception.
json::Value bridge_status(bridge::BridgeService& bridge) {
  return bridge.status();
}

Result<std::vector<bridge::BridgeDevice>> bridge_devices(bridge::BridgeService& bridge) {
  return bridge.devices();
}

Result<bool> bridge_pause(bridge::BridgeService& bridge, std::string device_id, bool paused) {
  return bridge.pause(device_id, paused);
}

Result<bool> bridge_revoke(bridge::BridgeService& bridge, std::string device_id) {
  return bridge.revoke(device_id);
}

Result<bridge::PairingTicket> bridge_pairing_code(bridge::BridgeService& bridge,
                                                  std::vector<std::string> scopes) {
  return bridge.pairing_code(scopes);
}

Result<void> bridge_publish_state(bridge::BridgeService& bridge, SnapshotArgument snapshot,
                                  std::string viewer_id, std::string link) {
  // The wrapper struct serves only to select the snapshot's own argument decoder. The snapshot
  // inside belongs to this call and is not used again, so it is moved on and not copied.
  return bridge.publish_state(std::move(snapshot.snapshot), std::move(viewer_id), std::move(link));
}

Result<void> bridge_action_result(bridge::BridgeService& bridge, std::string ticket, bool ok,
                                  std::string message, std::optional<std::int32_t> code,
                                  std::optional<std::string> kind) {
  return bridge.action_result(ticket, ok, std::move(message), code, std::move(kind));
}

}  // namespace corvalen::desktop::commands
