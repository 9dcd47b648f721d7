#pragma once

// The records of the local chat: channels, messages with their reactions and
// attachments, and read marks. The messaging store keeps them; the chat commands
// send them to the pages as compact JSON; the older chat files hold them too.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvalen/json/json.hpp"

namespace corvalen::protocol {

// The kind of every new channel, and of a stored channel that names none.
inline std::string default_channel_kind() {
  return "text";
}

struct ChannelInfo {
  std::string id;  // "chn_" identifier
  std::string workspace_id;
  std::string name;
  std::string created_at;  // RFC 3339
  std::optional<std::string> category_id;
  std::int64_t position = 0;  // lists order by position, then createdAt, then id
  std::string kind = default_channel_kind();
  std::string topic;

  friend bool operator==(const ChannelInfo&, const ChannelInfo&) = default;
};

struct Reaction {
  std::string emoji;
  std::vector<std::string> user_ids;  // profile ids, in the order they reacted

  friend bool operator==(const Reaction&, const Reaction&) = default;
};

struct Attachment {
  std::string id;  // "att_" identifier
  std::string name;
  std::string mime;
  std::uint64_t size = 0;
  std::string path;  // "attachments/<file>" inside the workspace folder

  friend bool operator==(const Attachment&, const Attachment&) = default;
};

struct MessageInfo {
  std::string id;  // "msg_" identifier
  std::string channel_id;
  std::string author_id;
  std::string body;  // may be empty when the message has attachments
  std::string sent_at;
  std::optional<std::string> edited_at;
  std::vector<Reaction> reactions;
  std::vector<Attachment> attachments;
  std::optional<std::string> reply_to_id;

  friend bool operator==(const MessageInfo&, const MessageInfo&) = default;
};

struct ChannelRead {
  std::string channel_id;
  std::string last_read_at;

  friend bool operator==(const ChannelRead&, const ChannelRead&) = default;
};

inline std::string write_channel_json(const ChannelInfo& c) {
  return json::to_compact(c);
}
inline std::string write_message_json(const MessageInfo& m) {
  return json::to_compact(m);
}
inline std::string write_attachment_json(const Attachment& a) {
  return json::to_compact(a);
}

}  // namespace corvalen::protocol

template <>
struct corvalen::json::Record<corvalen::protocol::ChannelInfo> {
  using T = corvalen::protocol::ChannelInfo;
  static constexpr std::string_view name = "ChannelInfo";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("workspaceId", &T::workspace_id),
      required("name", &T::name),
      required("createdAt", &T::created_at),
      optional("categoryId", &T::category_id),
      defaulted("position", &T::position),
      defaulted("kind", &T::kind, corvalen::protocol::default_channel_kind),
      defaulted("topic", &T::topic),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Reaction> {
  using T = corvalen::protocol::Reaction;
  static constexpr std::string_view name = "Reaction";
  static constexpr auto fields = std::tuple{
      required("emoji", &T::emoji),
      required("userIds", &T::user_ids),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::Attachment> {
  using T = corvalen::protocol::Attachment;
  static constexpr std::string_view name = "Attachment";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),     required("name", &T::name), required("mime", &T::mime),
      required("size", &T::size), required("path", &T::path),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::MessageInfo> {
  using T = corvalen::protocol::MessageInfo;
  static constexpr std::string_view name = "MessageInfo";
  static constexpr auto fields = std::tuple{
      required("id", &T::id),
      required("channelId", &T::channel_id),
      required("authorId", &T::author_id),
      required("body", &T::body),
      required("sentAt", &T::sent_at),
      optional("editedAt", &T::edited_at),
      defaulted("reactions", &T::reactions),
      defaulted("attachments", &T::attachments),
      optional("replyToId", &T::reply_to_id),
  };
};

template <>
struct corvalen::json::Record<corvalen::protocol::ChannelRead> {
  using T = corvalen::protocol::ChannelRead;
  static constexpr std::string_view name = "ChannelRead";
  static constexpr auto fields = std::tuple{
      required("channelId", &T::channel_id),
      required("lastReadAt", &T::last_read_at),
  };
};
