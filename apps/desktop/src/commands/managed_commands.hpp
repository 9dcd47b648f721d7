#pragma once
// The pages' managed connections and managed HTTP requests. Opening and the
// HTTP request wait on the network, so they run on the async runtime; sending
// and closing only touch the connection table.
#include <corvalen/base/error.hpp>
#include <corvalen/connect/managed.hpp>
#include <corvalen/connect/managed_http.hpp>
#include <corvalen/json/json.hpp>

#include <cstdint>
#include <string>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

Result<connect::ManagedOpenResult> managed_open(HostEvents& events, Managed& managed,
                                                std::string name, const StateDir& state_dir);

Result<void> managed_send(HostEvents& events, Managed& managed, std::uint64_t id, std::string text);

Result<void> managed_close(HostEvents& events, Managed& managed, std::uint64_t id);

Result<connect::ManagedHttpReply> managed_http(Managed& managed, std::string name, std::string path,
                                               json::Value body);

}  // namespace corvalen::desktop::commands
