#include "corvalen/server-identity/pin_store.hpp"

#include "corvalen/store/atomic_write.hpp"
#include "corvalen/store/corrupt_backup.hpp"
#include "corvalen/store/io_error.hpp"

namespace corvalen::server_identity {

PinStore load_pins(const std::filesystem::path& file) {
  auto text = store::read_whole_file(file);
  if (!text) return {};
  auto read = json::from_text<PinStore>(*text);
  return read ? std::move(*read) : PinStore{};
}

std::optional<Pin> find_pin(const PinStore& store, std::string_view name) {
  auto it = store.pins.find(std::string(name));
  if (it == store.pins.end()) return std::nullopt;
  return it->second;
}

std::expected<void, std::string> add_pin(PinStore& store, Pin pin) {
  auto it = store.pins.find(pin.name);
  if (it == store.pins.end()) {
    std::string name = pin.name;
    store.pins.emplace(std::move(name), std::move(pin));
    return {};
  }
  if (it->second.key_id != pin.key_id)
    return std::unexpected(pin.name + " is already pinned to " + it->second.key_id +
                           " and this is " + pin.key_id);
  it->second = std::move(pin);
  return {};
}

void remove_pin(PinStore& store, std::string_view name) {
  store.pins.erase(std::string(name));
}

std::string write_pins_document(const PinStore& store) {
  return json::to_pretty(store);
}

std::expected<void, std::string> save_pins(const PinStore& pins,
                                           const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
      return std::unexpected("could not make room for the pins: " + store::io_error(ec).message);
  }
  // A file that did not load counted as an empty store; keep it aside rather
  // than let the new store overwrite what may still be recovered from it.
  auto text = store::read_whole_file(file);
  bool unreadable = text ? !json::from_text<PinStore>(*text) : !text.error().is_not_found();
  if (unreadable) {
    if (auto moved = store::move_aside_corrupt(file); !moved)
      return std::unexpected("could not write the pins: " + moved.error().message);
  }
  if (auto written = store::atomic_write_file(file, write_pins_document(pins)); !written)
    return std::unexpected("could not write the pins: " + written.error().message);
  return {};
}

}  // namespace corvalen::server_identity
