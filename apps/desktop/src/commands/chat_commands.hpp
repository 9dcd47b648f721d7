#pragma once
// The local chat of the workspace: channels, paged messages, sending, editing
// and deleting, reactions, read marks, the channel list and search. Each body
// finds the workspace folder anew, reads the profile where an author is
// needed, and calls one operation of the messaging store, whose record or
// error text is the answer.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <corvalen/messaging/records.hpp>
#include <corvalen/protocol/chat.hpp>

namespace corvalen::desktop::commands {

Result<std::vector<protocol::ChannelInfo>> get_channels();
Result<protocol::ChannelInfo> create_channel(std::string name);
// `limit` defaults to 50.
Result<messaging::MessagePage> get_messages(std::string channel_id,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string> before);
// The local profile (created when missing) is the author.
Result<protocol::MessageInfo> send_message(
    std::string channel_id, std::string body,
    std::optional<std::vector<protocol::Attachment>> attachments);
Result<protocol::MessageInfo> edit_message(std::string message_id, std::string body);
// Answers every message left in the workspace, of every channel.
Result<std::vector<protocol::MessageInfo>> delete_message(std::string message_id);
Result<std::vector<protocol::MessageInfo>> search_messages(std::string query,
                                                           std::optional<std::string> channel_id,
                                                           std::optional<bool> has_attachment);
// Adds or removes the local profile's reaction with this emoji.
Result<protocol::MessageInfo> toggle_reaction(std::string message_id, std::string emoji);
Result<protocol::ChannelRead> mark_read(std::string channel_id);
Result<std::vector<messaging::ChannelSummary>> get_channel_summaries();

}  // namespace corvalen::desktop::commands
