#include "commands/managed_commands.hpp"

#include <corvalen/server-identity/pin_store.hpp>
#include <corvalen/server-identity/zone.hpp>
#include <corvalen/store/state_dir.hpp>

namespace corvalen::desktop::commands {

Result<connect::ManagedOpenResult> managed_open(Host& host, Managed& managed, std::string name) {
  auto dir = store::resolve_state_dir();
  if (!dir) return std::unexpected(std::move(dir.error()));
  // The zone and the pins are read afresh for every open.
  return managed.connections(host).open(name, server_identity::read_local_zone(),
                                        *dir / server_identity::kPinsFileName);
}

Result<void> managed_send(Host& host, Managed& managed, std::uint64_t id, std::string text) {
  return managed.connections(host).send(id, std::move(text));
}

Result<void> managed_close(Host& host, Managed& managed, std::uint64_t id) {
  return managed.connections(host).close(id);
}

Result<connect::ManagedHttpReply> managed_http(Managed& managed, std::string name, std::string path,
                                               json::Value body) {
  return connect::managed_http(managed.runtime(), name, path, body,
                               server_identity::read_local_zone());
}

}  // namespace corvalen::desktop::commands
