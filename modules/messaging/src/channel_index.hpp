#pragma once

// Reading a channel's newest messages through the channel index without reading the
// rest of the channel. The index orders sentAt texts; regular stamps (see
// send_order.hpp) order correctly to the second by those texts, so walking the
// index backwards one whole second at a time and ordering each second's messages
// by instant and id gives send order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::messaging {

struct IndexedMessage {
  std::string id;
  std::string sent_at;
  protocol::Int128 millis = 0;
};

// The messages of the channel that come before `boundary` in send order (every one
// when there is none), newest first: all of them, or at least `want` + 1 ending
// with a whole second. Nothing when a stamp met is not regular; the caller then
// orders the whole channel.
Result<std::optional<std::vector<IndexedMessage>>> newest_in_channel(Connection& db,
                                                                     std::string_view channel_id,
                                                                     const IndexedMessage* boundary,
                                                                     std::uint64_t want);

// The message with this id when it belongs to the channel, as a boundary.
Result<std::optional<IndexedMessage>> message_in_channel(Connection& db, std::string_view id,
                                                         std::string_view channel_id);

// The number of the channel's messages whose instant is after `millis`; nothing
// when a stamp met is not regular.
Result<std::optional<std::uint64_t>> count_sent_after(Connection& db, std::string_view channel_id,
                                                      protocol::Int128 millis);

// Loads the messages with these ids, in this order, with reactions and attachments.
Result<std::vector<protocol::MessageInfo>> load_messages_by_id(Connection& db,
                                                               const std::vector<std::string>& ids);

}  // namespace corvalen::messaging
