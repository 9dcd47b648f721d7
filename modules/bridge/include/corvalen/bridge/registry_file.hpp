#pragma once

// bridge.json in the state directory: the registry between runs. Read when the
// bridge starts, rewritten whole after the commands that change it. Every
// record is written in object form, pretty, with no final line break; the
// reader also takes each record in positional form. The file holds pending
// codes and credential digests, so it is written through the atomic file write
// (owner-only, never half written), and a file that cannot be read is moved
// aside as bridge.json.corrupt-<secs> instead of being overwritten by the next
// save.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/bridge/registry.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::bridge {

inline constexpr std::string_view kRegistryFileName = "bridge.json";

// The registry in the file's exact layout.
std::string write_registry_text(const BridgeRegistry& registry);

// The registry from the file's text: strict JSON, valid UTF-8, only white
// space after the root. The error says why the text was rejected.
std::expected<BridgeRegistry, json::Error> read_registry_text(std::string_view text);

// The stored registry, or the empty one when the file is missing or rejected.
// A rejected or unreadable file is moved aside first; `set_aside`, when given,
// receives the backup's path.
BridgeRegistry load_bridge_registry(const std::filesystem::path& state_dir,
                                    std::filesystem::path* set_aside = nullptr);

// Writes the registry whole. The caller holds the bridge state lock.
Result<void> save_bridge_registry(const std::filesystem::path& state_dir,
                                  const BridgeRegistry& registry);

}  // namespace corvalen::bridge
