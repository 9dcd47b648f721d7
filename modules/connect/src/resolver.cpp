/*
 * Turns a server name into the text of a socket address, through the system's getaddrinfo or a
 * zone lookup, and holds the two name checks the TLS side builds on. The system path splits off a
 * port, looks the host up and formats the first IPv4 or IPv6 entry; a failure at any of these
 * steps gives an empty optional with no reason attached. The name checks look only at the text and
 * never at the network.
 */
#include "corvalen/connect/resolver.hpp"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <memory>

namespace corvalen::connect {
namespace {

// Decimal 0-65535 with at most one leading "+".
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // The length cap keeps the sum below 100000, so it cannot overflow before the range check:
  // "99999" is summed and then refused, "000443" is refused here.
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string address_text(const sockaddr* address) {
  std::array<char, INET6_ADDRSTRLEN> host{};
  if (address->sa_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, host.data(), host.size());
    return std::string(host.data()) + ":" + std::to_string(ntohs(v4->sin_port));
  }
  // Every family but AF_INET is read as IPv6, so a caller must filter first, as resolve does.
  auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
  inet_ntop(AF_INET6, &v6->sin6_addr, host.data(), host.size());
  std::string out = "[" + std::string(host.data());
  // The scope stays numeric: fe80::1 with scope 2 and port 443 gives "[fe80::1%2]:443".
  if (v6->sin6_scope_id != 0) out += "%" + std::to_string(v6->sin6_scope_id);
  return out + "]:" + std::to_string(ntohs(v6->sin6_port));
}

bool is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

}  // namespace

std::optional<std::string> SystemResolver::resolve(std::string_view name) const {
  std::string_view host = name;
  std::uint16_t port = default_port_;
  // The first colon ends the host, so a bare IPv6 literal cannot pass: "::1" leaves ":1" as its
  // port, which parse_port refuses.
  if (auto colon = name.find(':'); colon != std::string_view::npos) {
    host = name.substr(0, colon);
    auto parsed = parse_port(name.substr(colon + 1));
    if (!parsed) return std::nullopt;
    port = *parsed;
  }
  if (host.empty()) return std::nullopt;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string host_text(host);
  std::string port_text = std::to_string(port);
  if (getaddrinfo(host_text.c_str(), port_text.c_str(), &hints, &found) != 0 || found == nullptr)
    return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  for (auto* entry = found; entry != nullptr; entry = entry->ai_next)
    if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
      return address_text(entry->ai_addr);
  return std::nullopt;
}

std::optional<std::string> ZoneResolver::resolve(std::string_view name) const {
  return server_identity::resolve_in_zone(zone_, name);
}

bool is_dns_name(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  std::string_view last;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = name.find('.', start);
    std::string_view label =
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63) return false;  // also a trailing dot
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
      if (!is_label_char(c)) return false;
    last = label;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (char c : last)
    if (c < '0' || c > '9') return true;
  return false;
}

bool is_ip_literal(std::string_view name) {
  std::string text(name);
  // Sized for the larger of the two address forms; the bytes are thrown away and only the parse
  // result counts.
  std::array<unsigned char, sizeof(in6_addr)> buffer{};
  return inet_pton(AF_INET, text.c_str(), buffer.data()) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer.data()) == 1;
}

}  // namespace corvalen::connect
