#pragma once

// Every message of the database as the compact JSON array a delete answers
// with, together with where each message's text lies in it, so that a later
// answer can be put together from the pieces without reading the rows again.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/send_order.hpp"

namespace corvalen::messaging {

// One message's object in a list text, and its send key (the id kept in a
// text of its own).
struct ListedMessage {
  protocol::Int128 millis = 0;
  std::size_t id_at = 0, id_size = 0;
  std::size_t begin = 0, end = 0;
};

// The list in send order: `messages` are its objects in that order, each found
// by its place in `text`, their ids in `ids`. The text holds them as the table
// gave them, which is mostly send order too.
struct MessageList {
  std::string text;
  std::string ids;
  std::vector<ListedMessage> messages;

  SendKey key(const ListedMessage& m) const {
    return {m.millis, std::string_view(ids).substr(m.id_at, m.id_size)};
  }
};

// How the whole list is read: by `readers` connections beside each other, each
// a range of rows at a time (0 lets the table's size and the machine's cores
// decide); `in_ranges` tells afterwards whether it was, or whether the list's
// own connection read it alone.
struct WholeListReading {
  unsigned readers = 0;
  bool in_ranges = false;
};

// Reads every message, or only the one whose id is `only` (a list of one, or
// of none when it is gone), in a read transaction of its own unless one is
// open. `room` lends the buffers of a list no longer wanted: memory already
// written once costs nothing to write again, where new memory costs a fault
// per page.
Result<MessageList> build_message_list(Connection& db,
                                       std::optional<std::string_view> only = std::nullopt,
                                       MessageList room = {}, WholeListReading* reading = nullptr);

// The list's objects as one JSON array in send order. Pieces that lie side by
// side in the text (most of them) go in one copy.
std::string join(const MessageList& list);

// The same array, taking the text itself when it is already in send order.
std::string take_joined(MessageList&& list);

}  // namespace corvalen::messaging
