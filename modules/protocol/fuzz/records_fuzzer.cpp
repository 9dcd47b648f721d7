// Feeds arbitrary bytes to the readers of outside input in this module: the
// profile file, the profile-change and push-payload arguments, and the time
// normaliser. Any input must end in a value or one error text; what reads must
// write back to the same record, and normalising must be idempotent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/operational_profile.hpp"
#include "corvalen/protocol/profile.hpp"
#include "corvalen/protocol/profile_change_args.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace json = corvalen::json;
namespace protocol = corvalen::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto profile = protocol::read_user_profile_text(text)) {
    auto back = protocol::read_user_profile_text(protocol::write_user_profile_file_json(*profile));
    if (!back || !(*back == *profile)) std::abort();
  }

  if (auto value = json::parse(text)) {
    (void)json::from_value<std::optional<protocol::ImageChange>>(*value);
    (void)json::from_value<std::optional<protocol::CustomStatus>>(*value);
    if (auto current = json::from_value<std::optional<protocol::OperationalProfile>>(*value);
        current && *current)
      (void)protocol::write_profile_push_payload_json(
          protocol::payload_from_operational_profile(**current));
  }

  if (size <= 64) {
    const std::string once = protocol::normalize_timestamp(text);
    if (protocol::normalize_timestamp(once) != once) std::abort();
    (void)protocol::timestamp_millis(text);
    const std::string valid = protocol::to_valid_utf8(text);
    if (protocol::to_valid_utf8(valid) != valid) std::abort();
    if (protocol::count_code_points(valid) != protocol::count_code_points(text)) std::abort();
    (void)protocol::to_lower(text);
  }
  return 0;
}
