/*
 * Turns the pin file into a map and back, and keeps a name tied to its key until remove_pin drops
 * it. add_pin and remove_pin change only the PinStore they are given, so a caller loads, edits and
 * then calls save_pins to make the change last. save_pins reads the file once more, because an
 * empty PinStore does not tell whether loading failed.
 */
#include "corvalen/server-identity/pin_store.hpp"

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/corrupt_backup.hpp"
#include "corvalen/base/io.hpp"
#include "corvalen/base/private_paths.hpp"

namespace corvalen::server_identity {

PinStore load_pins(const std::filesystem::path& file) {
  auto text = base::read_whole_file(file);
  if (!text) return {};
  auto read = json::from_text<PinStore>(*text);
  return read ? std::move(*read) : PinStore{};
}

std::optional<Pin> find_pin(const PinStore& store, std::string_view name) {
  auto it = store.pins.find(std::string(name));
  if (it == store.pins.end()) return std::nullopt;
  return it->second;
}

Result<void> add_pin(PinStore& store, Pin pin) {
  auto it = store.pins.find(pin.name);
  if (it == store.pins.end()) {
    // The name is copied before the pin is moved, so the map's key never comes from a moved-from
    // pin.
    std::string name = pin.name;
    store.pins.emplace(std::move(name), std::move(pin));
    return {};
  }
  // Only the key ids are compared. With equal ids the whole pin is replaced, including its origin
  // and the time it was learned.
  if (it->second.key_id != pin.key_id)
    return fail(ErrorCode::Conflict, pin.name + " is already pinned to " + it->second.key_id +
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

Result<void> save_pins(const PinStore& pins, const std::filesystem::path& file) {
  if (file.has_parent_path()) {
    std::error_code ec;
    base::create_private_folders(file.parent_path(), ec);
    if (ec)
      return fail(ErrorCode::Io, "could not make room for the pins: " + base::io_error(ec).message);
  }
  // A file that did not load counted as an empty store; keep it aside rather
  // than let the new store overwrite what may still be recovered from it.
  auto text = base::read_whole_file(file);
  // A file that does not exist is no failure: the first save finds none and has nothing to keep
  // aside. Any other read error counts as unreadable.
  bool unreadable =
      text ? !json::from_text<PinStore>(*text) : text.error().code != ErrorCode::NotFound;
  if (unreadable) {
    // If the file cannot be moved, the save ends before the write that would replace it.
    if (auto moved = base::move_aside_corrupt(file); !moved)
      return fail(ErrorCode::Io, "could not write the pins: " + moved.error().message);
  }
  if (auto written = base::atomic_write_file(file, write_pins_document(pins)); !written)
    return fail(ErrorCode::Io, "could not write the pins: " + written.error().message);
  return {};
}

}  // namespace corvalen::server_identity
