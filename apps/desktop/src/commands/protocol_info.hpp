#pragma once
#include <corvalen/json/record.hpp>

#include <string>

namespace corvalen::desktop::commands {

struct ProtocolInfo {
  std::string version;
};

// The host's client-protocol version, the same the start-up line prints.
ProtocolInfo protocol_info();

}  // namespace corvalen::desktop::commands

template <>
struct corvalen::json::Record<corvalen::desktop::commands::ProtocolInfo> {
  static constexpr std::string_view name = "ProtocolInfo";
  static constexpr auto fields =
      std::tuple{json::required("version", &corvalen::desktop::commands::ProtocolInfo::version)};
};
