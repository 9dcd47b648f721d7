/*
 * Stores the bridge registry as JSON text and restores it. The Record specialisations and the
 * RecentKey codec define the layout for both directions, so a change to one alters what is written
 * and what older files must contain. Loading goes from the file's bytes through a UTF-8 check to
 * the parser, and falls back to an empty registry when no usable file is there. Saving renders the
 * whole registry and replaces the file in one step.
 */
#include "corvalen/bridge/registry_file.hpp"

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/corrupt_backup.hpp"
#include "corvalen/base/io.hpp"
#include "corvalen/base/utf8.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"

// The file's own records keep snake_case keys; the device inside each record
// is the camelCase BridgeDevice the pages see.
template <>
struct corvalen::json::Record<corvalen::bridge::PendingPairing> {
  using T = corvalen::bridge::PendingPairing;
  static constexpr std::string_view name = "PendingPairing";
  static constexpr auto fields = std::tuple{
      required("code", &T::code),
      required("scopes", &T::scopes),
      required("created_ms", &T::created_ms),
      required("expires_ms", &T::expires_ms),
  };
};

template <>
struct corvalen::json::Record<corvalen::bridge::TokenBucket> {
  using T = corvalen::bridge::TokenBucket;
  static constexpr std::string_view name = "TokenBucket";
  static constexpr auto fields = std::tuple{
      required("capacity", &T::capacity),
      required("refill_per_s", &T::refill_per_s),
      required("tokens", &T::tokens),
      required("updated_ms", &T::updated_ms),
  };
};

// The recent keys alone are defaulted, so a file whose device records lack them still loads; those
// devices then start with no remembered presses.
template <>
struct corvalen::json::Record<corvalen::bridge::DeviceRecord> {
  using T = corvalen::bridge::DeviceRecord;
  static constexpr std::string_view name = "DeviceRecord";
  static constexpr auto fields = std::tuple{
      required("device", &T::device),
      required("credential_digest", &T::credential_digest),
      required("bucket", &T::bucket),
      defaulted("recent_keys", &T::recent_keys),
  };
};

// The count of wrong pairing codes is left out, so it starts at 0 after a load. Equality of
// registries ignores it as well, which lets a registry compare equal to its reloaded copy.
template <>
struct corvalen::json::Record<corvalen::bridge::BridgeRegistry> {
  using T = corvalen::bridge::BridgeRegistry;
  static constexpr std::string_view name = "BridgeRegistry";
  static constexpr auto fields = std::tuple{
      required("pending", &T::pending),
      required("devices", &T::devices),
      required("seq", &T::seq),
  };
};

// A recent key's value is always the pair [actionId, seq].
template <>
struct corvalen::json::Codec<corvalen::bridge::RecentKey> {
  static constexpr std::string_view expected() { return "a tuple of size 2"; }
  template <class In>
  static bool read(In& in, corvalen::bridge::RecentKey& out) {
    // Peeking leaves the token in place, so a value of another kind is reported as a type error
    // before the array is entered.
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Array) return in.invalid_type(expected());
    if (!in.begin_array()) return false;
    bool has;
    if (!in.next_element(has)) return false;
    // The number is how many elements were found: [] fails here with 0, and an array holding only
    // the action id fails below with 1.
    if (!has) return in.fail(msg::invalid_length(0, expected()));
    if (!read_into(in, out.action_id)) return false;
    if (!in.next_element(has)) return false;
    if (!has) return in.fail(msg::invalid_length(1, expected()));
    if (!read_into(in, out.seq)) return false;
    // The array must end after its two elements.
    return in.end_record_array(2);
  }
  // Must write the same order that read expects, action id first, then the sequence number.
  static void write(Writer& w, const corvalen::bridge::RecentKey& key) {
    w.begin_array();
    w.string(key.action_id);
    w.number(key.seq);
    w.end_array();
  }
};

namespace corvalen::bridge {
namespace {

std::filesystem::path registry_path(const std::filesystem::path& state_dir) {
  return state_dir / kRegistryFileName;
}

}  // namespace

std::string write_registry_text(const BridgeRegistry& registry) {
  return json::to_pretty(registry);
}

// The encoding is checked over the whole text first, so the parser only sees valid UTF-8 and bad
// bytes get an error of their own.
std::expected<BridgeRegistry, json::Error> read_registry_text(std::string_view text) {
  if (!base::is_valid_utf8(text)) return std::unexpected(json::invalid("not valid UTF-8"));
  return json::from_text<BridgeRegistry>(text);
}

// Failure is not reported as an error: the caller gets an empty registry, with no devices and the
// counter back at 0. A filled set_aside is the sign that a file was there and has been moved; it
// is left untouched otherwise, even when the move itself fails.
BridgeRegistry load_bridge_registry(const std::filesystem::path& state_dir,
                                    std::filesystem::path* set_aside) {
  const auto path = registry_path(state_dir);
  auto text = base::read_whole_file(path);
  // A missing file is the normal first start, so there is nothing to move aside. Other read errors
  // go on to the backup step below.
  if (!text && text.error().code == ErrorCode::NotFound) return {};
  if (text) {
    if (auto registry = read_registry_text(*text)) return std::move(*registry);
  }
  // Unreadable or damaged: keep the bytes for the user instead of letting the
  // next save replace them.
  if (auto moved = base::move_aside_corrupt(path); moved && set_aside) *set_aside = *moved;
  return {};
}

// On failure the error is passed on and the registry in memory is unchanged, so the caller can try
// the save again.
Result<void> save_bridge_registry(const std::filesystem::path& state_dir,
                                  const BridgeRegistry& registry) {
  auto written = base::atomic_write_file(registry_path(state_dir), write_registry_text(registry));
  if (!written) return std::unexpected(std::move(written.error()));
  return {};
}

}  // namespace corvalen::bridge
