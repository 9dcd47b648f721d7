#pragma once

// Send order: messages are listed by the instant of their sentAt (milliseconds,
// as timestamp_millis reads them), then by id. Comparing the stored texts would
// put "…:00Z" after "…:00.5Z" and misplace stamps carrying an offset.

#include <optional>
#include <string_view>
#include <vector>

#include "corvalen/protocol/chat.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::messaging {

struct SendKey {
  protocol::Int128 millis = 0;
  std::string_view id;
  friend auto operator<=>(const SendKey&, const SendKey&) = default;
};

inline SendKey send_key(std::string_view sent_at, std::string_view id) {
  return {protocol::timestamp_millis(sent_at), id};
}

// Sorts messages into send order; the sort is total, since ids are unique.
void sort_in_send_order(std::vector<protocol::MessageInfo>& messages);

// A UTC stamp in the clock form at or after 1970 with seconds below 60, such as
// "2026-01-02T03:04:05.25Z" — what the clock writes. Such stamps order to the
// second by their first 19 characters, so the channel index, which orders the
// texts, finds a channel's newest messages without reading the rest.
bool is_regular_stamp(std::string_view sent_at);
// The milliseconds of a regular stamp; nothing for any other text.
std::optional<protocol::Int128> regular_stamp_millis(std::string_view sent_at);

// The first 19 characters of a regular stamp: its second.
inline std::string_view stamp_second(std::string_view sent_at) {
  return sent_at.substr(0, 19);
}

}  // namespace corvalen::messaging
