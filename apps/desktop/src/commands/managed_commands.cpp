/*
 * Passes the pages' managed requests on to the connection table and the HTTP client. Opening and
 * HTTP requests deliver their result later through a callback made by answer_with, while sending
 * and closing return theirs directly and name the connection by its id.
 */
#include "commands/managed_commands.hpp"

#include <corvalen/server-identity/pin_store.hpp>
#include <corvalen/server-identity/zone.hpp>

#include "commands/dispatcher.hpp"

namespace corvalen::desktop::commands {

namespace {

// Answers the page from whichever thread the network finished on.
template <class T>
std::function<void(Result<T>)> answer_with(Responder responder) {
  // The closure owns the responder, so it stays alive after the command that started the request
  // has returned.
  return [responder = std::move(responder)](Result<T> result) {
    // A new call holding just the reply is enough to send the answer.
    answer(CommandCall{.reply = responder.reply}, std::move(result));
  };
}

}  // namespace

void managed_open(HostEvents& events, Managed& managed, std::string name, const StateDir& state_dir,
                  Answering<connect::ManagedOpenResult> responder) {
  // The zone and the pins are read afresh for every open.
  managed.connections(events).open(name, server_identity::read_local_zone(),
                                   state_dir.path / server_identity::kPinsFileName,
                                   answer_with<connect::ManagedOpenResult>(std::move(responder)));
}

Result<void> managed_send(HostEvents& events, Managed& managed, std::uint64_t id,
                          std::string text) {
  return managed.connections(events).send(id, std::move(text));
}

Result<void> managed_close(HostEvents& events, Managed& managed, std::uint64_t id) {
  return managed.connections(events).close(id);
}

void managed_http(Managed& managed, std::string name, std::string path, json::Value body,
                  Answering<connect::ManagedHttpReply> responder) {
  // The zone is read again for each request, as it is for an open.
  connect::managed_http(managed.runtime(), name, path, body, server_identity::read_local_zone(), {},
                        answer_with<connect::ManagedHttpReply>(std::move(responder)));
}

}  // namespace corvalen::desktop::commands
