#pragma once
// The pages' managed connections and managed HTTP requests. Opening and the
// HTTP request start on the async runtime and answer the page when the
// network is done, without a thread waiting for it; sending and closing only
// touch the connection table.
#include <corvalen/base/error.hpp>
#include <corvalen/connect/managed.hpp>
#include <corvalen/connect/managed_http.hpp>
#include <corvalen/json/json.hpp>

#include <cstdint>
#include <string>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

// Answers through `responder` once the network is done, from whichever thread
// it finished on.
void managed_open(HostEvents& events, Managed& managed, std::string name, const StateDir& state_dir,
                  Answering<connect::ManagedOpenResult> responder);

Result<void> managed_send(HostEvents& events, Managed& managed, std::uint64_t id, std::string text);

Result<void> managed_close(HostEvents& events, Managed& managed, std::uint64_t id);

void managed_http(Managed& managed, std::string name, std::string path, json::Value body,
                  Answering<connect::ManagedHttpReply> responder);

}  // namespace corvalen::desktop::commands
