/*
 * Builds new channel and message records in memory. Each gets a fresh identifier under its own
 * prefix and the current time, and takes over the strings passed in, which are not checked here.
 */
#include "corvalen/protocol/chat_constructors.hpp"

#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::protocol {

ChannelInfo new_channel(std::string workspace_id, std::string name) {
  ChannelInfo c;
  c.id = new_id(kChannelPrefix);
  c.workspace_id = std::move(workspace_id);
  c.name = std::move(name);
  c.created_at = now_rfc3339();
  return c;
}

MessageInfo new_message(std::string channel_id, std::string author_id, std::string body) {
  MessageInfo m;
  m.id = new_id(kMessagePrefix);
  m.channel_id = std::move(channel_id);
  m.author_id = std::move(author_id);
  m.body = std::move(body);
  m.sent_at = now_rfc3339();
  return m;
}

}  // namespace corvalen::protocol
