#pragma once

// The managed zone: an optional local file, named by CORVALEN_MANAGED_ZONE_FILE,
// that maps server names to addresses, carries the certificate authority those
// servers chain to and gives the pages a name suffix. It is read afresh on every
// call, so a changed variable or file takes effect at the next command.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::server_identity {

inline constexpr const char* kZoneFileVariable = "CORVALEN_MANAGED_ZONE_FILE";
inline constexpr const char* kSuffixVariable = "CORVALEN_MANAGED_SUFFIX";

struct LocalZone {
  std::string authority_pem;                   // as read, untrimmed
  std::map<std::string, std::string> records;  // server name to "host:port"
  std::string suffix;                          // as read

  friend bool operator==(const LocalZone&, const LocalZone&) = default;
};

// The zone in force, or none. Every failure (no variable, a blank one, a file
// that is missing, unreadable, not UTF-8 or not a zone, a blank authority, no
// records) silently means no zone.
std::optional<LocalZone> read_local_zone();

// The address stored for exactly this name: no trimming, no case folding, no
// suffix handling.
std::optional<std::string> resolve_in_zone(const LocalZone& zone, std::string_view name);

// What the pages learn of the zone.
struct ZoneInfo {
  std::string resolver;            // "public-dns" or "local-zone"
  std::vector<std::string> names;  // in byte order
  std::string suffix;

  friend bool operator==(const ZoneInfo&, const ZoneInfo&) = default;
};

// The resolver in force, the zone's names and the suffix: the trimmed
// CORVALEN_MANAGED_SUFFIX when it is not empty, else the zone's own, trimmed.
ZoneInfo zone_info();

}  // namespace corvalen::server_identity

template <>
struct corvalen::json::Record<corvalen::server_identity::LocalZone> {
  using T = corvalen::server_identity::LocalZone;
  static constexpr std::string_view name = "LocalZone";
  static constexpr auto fields = std::tuple{
      required("authorityPem", &T::authority_pem),
      required("records", &T::records),
      defaulted("suffix", &T::suffix),
  };
};

template <>
struct corvalen::json::Record<corvalen::server_identity::ZoneInfo> {
  using T = corvalen::server_identity::ZoneInfo;
  static constexpr std::string_view name = "ZoneInfo";
  static constexpr auto fields = std::tuple{
      required("resolver", &T::resolver),
      required("names", &T::names),
      required("suffix", &T::suffix),
  };
};
