#include "corvalen/server-identity/zone.hpp"

#include <cstdlib>

#include "corvalen/base/io.hpp"
#include "corvalen/base/utf8.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::server_identity {
namespace {

// The variable's value trimmed of white space; empty when it is unset or not
// UTF-8.
std::string trimmed_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return {};
  return std::string(protocol::trim_white_space(value));
}

}  // namespace

std::optional<LocalZone> read_local_zone() {
  std::string path = trimmed_variable(kZoneFileVariable);
  if (path.empty()) return std::nullopt;
  auto text = base::read_whole_file(path);
  if (!text) return std::nullopt;
  // The reader refuses text that is not UTF-8 along with everything else that is
  // no zone.
  auto zone = json::from_text<LocalZone>(*text);
  if (!zone || protocol::is_blank(zone->authority_pem) || zone->records.empty())
    return std::nullopt;
  return std::move(*zone);
}

std::optional<std::string> resolve_in_zone(const LocalZone& zone, std::string_view name) {
  auto it = zone.records.find(std::string(name));
  if (it == zone.records.end()) return std::nullopt;
  return it->second;
}

ZoneInfo zone_info() {
  std::string override_suffix = trimmed_variable(kSuffixVariable);
  auto zone = read_local_zone();
  if (!zone) return {"public-dns", {}, std::move(override_suffix)};
  ZoneInfo info{"local-zone", {}, std::move(override_suffix)};
  // The map already holds the names in byte order.
  for (const auto& [name, address] : zone->records) info.names.push_back(name);
  if (info.suffix.empty()) info.suffix = std::string(protocol::trim_white_space(zone->suffix));
  return info;
}

}  // namespace corvalen::server_identity
