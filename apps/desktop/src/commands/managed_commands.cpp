#include "commands/managed_commands.hpp"

#include <corvalen/server-identity/pin_store.hpp>
#include <corvalen/server-identity/zone.hpp>

namespace corvalen::desktop::commands {

Result<connect::ManagedOpenResult> managed_open(HostEvents& events, Managed& managed,
                                                std::string name, const StateDir& state_dir) {
  // The zone and the pins are read afresh for every open.
  return managed.connections(events).open(name, server_identity::read_local_zone(),
                                          state_dir.path / server_identity::kPinsFileName);
}

Result<void> managed_send(HostEvents& events, Managed& managed, std::uint64_t id,
                          std::string text) {
  return managed.connections(events).send(id, std::move(text));
}

Result<void> managed_close(HostEvents& events, Managed& managed, std::uint64_t id) {
  return managed.connections(events).close(id);
}

Result<connect::ManagedHttpReply> managed_http(Managed& managed, std::string name, std::string path,
                                               json::Value body) {
  return connect::managed_http(managed.runtime(), name, path, body,
                               server_identity::read_local_zone());
}

}  // namespace corvalen::desktop::commands
