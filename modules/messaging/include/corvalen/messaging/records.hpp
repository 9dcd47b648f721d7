#pragma once

// The two records of the store's own (a page of messages, one entry of the channel
// list) and the JSON forms in which chat records travel to the pages: compact, every
// key present, an absent value as null, an empty list as [].

#include <corvalen/base/error.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

struct MessagePage {
  std::vector<protocol::MessageInfo> messages;  // oldest first
  bool has_more = false;                        // older messages exist before the first one
  friend bool operator==(const MessagePage&, const MessagePage&) = default;
};

struct ChannelSummary {
  std::string channel_id;
  std::string name;
  std::uint32_t unread = 0;                 // messages sent after the channel's read mark
  std::optional<std::string> last_preview;  // first 60 characters of the newest body
  std::optional<std::string> last_at;       // sentAt of the newest message
  friend bool operator==(const ChannelSummary&, const ChannelSummary&) = default;
};

// A list of messages already written as compact JSON, written out unchanged: at
// 100 000 messages building the records first cost more than writing them.
struct MessageListJson {
  using Prewritten = void;  // the command layer sends `text` as it is
  std::string text;
};

// The compact JSON of the chat records the store answers with. Channels, messages
// and attachments have theirs beside their records (protocol/chat.hpp); a list of
// any of them is json::to_compact of the vector.
inline std::string write_channel_read_json(const protocol::ChannelRead& r) {
  return json::to_compact(r);
}
inline std::string write_message_page_json(const MessagePage& p) {
  return json::to_compact(p);
}
inline std::string write_channel_summary_json(const ChannelSummary& s) {
  return json::to_compact(s);
}

// The `attachments` argument of send_message: null gives none; otherwise an array of
// attachment records in object or positional form, checked for shape and types
// only. Fails with the JSON reader's text.
Result<std::vector<protocol::Attachment>> read_attachment_argument(const json::Value& value);

}  // namespace corvalen::messaging

template <>
struct corvalen::json::Shape<corvalen::messaging::MessageListJson> {
  static Value of(ShapeBook& book) {
    return shape_node("list", shape_of<corvalen::protocol::MessageInfo>(book));
  }
};

template <>
struct corvalen::json::Codec<corvalen::messaging::MessageListJson> {
  static constexpr std::string_view expected() { return "a list of messages"; }
  static void write(Writer& w, const corvalen::messaging::MessageListJson& list) {
    w.raw(list.text);
  }
};
template <>
struct corvalen::json::Record<corvalen::messaging::MessagePage> {
  using T = corvalen::messaging::MessagePage;
  static constexpr std::string_view name = "MessagePage";
  static constexpr auto fields = std::tuple{
      required("messages", &T::messages),
      required("hasMore", &T::has_more),
  };
};

template <>
struct corvalen::json::Record<corvalen::messaging::ChannelSummary> {
  using T = corvalen::messaging::ChannelSummary;
  static constexpr std::string_view name = "ChannelSummary";
  static constexpr auto fields = std::tuple{
      required("channelId", &T::channel_id), required("name", &T::name),
      required("unread", &T::unread),        optional("lastPreview", &T::last_preview),
      optional("lastAt", &T::last_at),
  };
};
