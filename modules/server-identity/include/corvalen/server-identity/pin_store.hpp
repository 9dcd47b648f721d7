#pragma once

// The pinned server identities, kept in "server-pins.json" in the state folder.
// Every operation works on a copy loaded from the file; nothing stays in memory
// between commands.

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/server-identity/pin.hpp"

namespace corvalen::server_identity {

inline constexpr std::string_view kPinsFileName = "server-pins.json";

struct PinStore {
  // By server name, in byte order (so "Beta" comes before "alpha").
  std::map<std::string, Pin> pins;

  friend bool operator==(const PinStore&, const PinStore&) = default;
};

// A missing, unreadable or malformed file is an empty store; nothing is
// reported.
PinStore load_pins(const std::filesystem::path& file);

// The pin filed under exactly this name.
std::optional<Pin> find_pin(const PinStore& store, std::string_view name);

// Files the pin under its name. A pin for the same key id replaces the stored
// one; a name already pinned to another key is refused and the store is left
// as it was.
Result<void> add_pin(PinStore& store, Pin pin);

// Drops the pin of this name, if there is one.
void remove_pin(PinStore& store, std::string_view name);

// The file's text: pretty JSON {"pins": {name: pin}}.
std::string write_pins_document(const PinStore& store);

// Writes the whole store. A file that does not load is moved aside to
// "server-pins.json.corrupt-<seconds>" first, so its content is never lost to
// the new store; the write itself replaces the file atomically.
Result<void> save_pins(const PinStore& store, const std::filesystem::path& file);

}  // namespace corvalen::server_identity

template <>
struct corvalen::json::Record<corvalen::server_identity::PinStore> {
  using T = corvalen::server_identity::PinStore;
  static constexpr std::string_view name = "PinStore";
  static constexpr auto fields = std::tuple{required("pins", &T::pins)};
};
