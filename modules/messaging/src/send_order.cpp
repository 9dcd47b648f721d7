/*
 * Orders messages by when they were sent and decides which timestamps have the regular UTC form.
 * Sorting works on keys built from the stamp and the id. The stamp check tests the shape first and
 * reads the value afterwards, so the parser's 0 can be told apart from a real zero.
 */
#include "corvalen/messaging/send_order.hpp"

#include <algorithm>
#include <numeric>

namespace corvalen::messaging {

void sort_in_send_order(std::vector<protocol::MessageInfo>& messages) {
  std::vector<SendKey> keys;
  keys.reserve(messages.size());
  for (const auto& m : messages) keys.push_back(send_key(m.sent_at, m.id));
  std::vector<std::size_t> order(messages.size());
  std::iota(order.begin(), order.end(), 0);
  // Positions are sorted, not messages, so each key is built once and each message is moved once,
  // after the comparing is done.
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<protocol::MessageInfo> sorted;
  sorted.reserve(messages.size());
  for (std::size_t i : order) sorted.push_back(std::move(messages[i]));
  messages = std::move(sorted);
}

bool is_regular_stamp(std::string_view s) {
  return regular_stamp_millis(s).has_value();
}

std::optional<protocol::Int128> regular_stamp_millis(std::string_view s) {
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  // The shortest accepted stamp has 20 characters: the 19 of the shape and the final Z.
  if (s.size() < kShape.size() + 1 || s.back() != 'Z') return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kShape[i] == 'd' ? !digit : s[i] != kShape[i]) return std::nullopt;
  }
  // What lies between the seconds and the Z: ".25" for "2026-01-01T00:00:01.25Z". It may be empty,
  // but a lone dot is refused.
  std::string_view rest = s.substr(kShape.size(), s.size() - kShape.size() - 1);
  if (!rest.empty()) {
    if (rest.size() < 2 || rest[0] != '.') return std::nullopt;
    for (char c : rest.substr(1))
      if (c < '0' || c > '9') return std::nullopt;
  }
  // A leap second belongs to the next second; before 1970 milliseconds round
  // toward zero, so two seconds would share millisecond 0.
  if (s.substr(0, 4) < "1970" || s.substr(17, 2) > "59") return std::nullopt;
  // The shape alone lets through dates such as February 30th, which read as 0.
  const protocol::Int128 millis = protocol::timestamp_millis(s);
  if (millis == 0 && stamp_second(s) != "1970-01-01T00:00:00") return std::nullopt;
  return millis;
}

}  // namespace corvalen::messaging
