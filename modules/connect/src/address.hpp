/*
 * Splits an address text into host and port and turns it into a TCP endpoint without any lookup; a
 * text that is not a literal gives none, which lets the caller go on to resolve it as a name.
 */
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen::connect {

// A literal socket address: "1.2.3.4:443" or "[::1]:443".
inline std::optional<boost::asio::ip::tcp::endpoint> literal_endpoint(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (text.starts_with('[')) {
    auto close = text.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  std::uint16_t number = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (ec != std::errc{} || end != port.data() + port.size() || port.empty()) return std::nullopt;
  boost::system::error_code parse_error;
  auto address = boost::asio::ip::make_address(std::string(host), parse_error);
  if (parse_error) return std::nullopt;
  if (address.is_v6() != text.starts_with('[')) return std::nullopt;
  return boost::asio::ip::tcp::endpoint(address, number);
}

}  // namespace corvalen::connect
