#pragma once

// Turning a server name into the address text a connection dials: host, colon,
// port. The managed zone answers from its records; without a zone the operating
// system's resolver answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "corvalen/server-identity/zone.hpp"

namespace corvalen::connect {

class ServerResolver {
 public:
  virtual ~ServerResolver() = default;
  // The address text for the name, or none. Called once per connection, on the
  // calling thread, before anything is opened.
  virtual std::optional<std::string> resolve(std::string_view name) const = 0;
};

// The operating system's resolver: "host" or "host:port" (the port decimal,
// 0-65535, at most one leading "+"), looked up synchronously; the first address
// the system returns, as "1.2.3.4:443" or "[::1]:443" ("[fe80::1%2]:443" with a
// scope id). Any other name gives no address.
class SystemResolver final : public ServerResolver {
 public:
  explicit SystemResolver(std::uint16_t default_port = 443) : default_port_(default_port) {}
  std::optional<std::string> resolve(std::string_view name) const override;

 private:
  std::uint16_t default_port_;
};

// The managed zone's records, matched byte for byte.
class ZoneResolver final : public ServerResolver {
 public:
  explicit ZoneResolver(server_identity::LocalZone zone) : zone_(std::move(zone)) {}
  std::optional<std::string> resolve(std::string_view name) const override;
  const server_identity::LocalZone& zone() const { return zone_; }

 private:
  server_identity::LocalZone zone_;
};

// A DNS name as a TLS server name: labels of 1-63 letters, digits, hyphens or
// underscores, none starting or ending with a hyphen, at most 253 bytes in all,
// no trailing dot, and a last label that is not all digits.
bool is_dns_name(std::string_view name);

// An IPv4 or IPv6 address literal (no brackets, no port).
bool is_ip_literal(std::string_view name);

}  // namespace corvalen::connect
