#pragma once
// The local chat of the workspace: channels, paged messages, sending, editing
// and deleting, reactions, read marks, the channel list and search. The
// dispatcher finds the workspace folder; each body reads the profile where an
// author is needed and calls one operation of the messaging store, whose
// record or error is the answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvalen/base/error.hpp>
#include <corvalen/messaging/records.hpp>
#include <corvalen/protocol/chat.hpp>

#include "commands/arguments.hpp"

namespace corvalen::desktop::commands {

Result<std::vector<protocol::ChannelInfo>> get_channels(const WorkspaceDir& workspace);
Result<protocol::ChannelInfo> create_channel(std::string name, const WorkspaceDir& workspace);
// `limit` defaults to 50.
Result<messaging::MessagePage> get_messages(std::string channel_id,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string> before,
                                            const WorkspaceDir& workspace);
// The local profile (created when missing) is the author.
Result<protocol::MessageInfo> send_message(
    std::string channel_id, std::string body,
    std::optional<std::vector<protocol::Attachment>> attachments, const LocalProfile& author,
    const WorkspaceDir& workspace);
Result<protocol::MessageInfo> edit_message(std::string message_id, std::string body,
                                           const WorkspaceDir& workspace);
// Answers every message left in the workspace, of every channel.
Result<messaging::MessageListJson> delete_message(std::string message_id,
                                                  const WorkspaceDir& workspace);
Result<std::vector<protocol::MessageInfo>> search_messages(std::string query,
                                                           std::optional<std::string> channel_id,
                                                           std::optional<bool> has_attachment,
                                                           const WorkspaceDir& workspace);
// Adds or removes the local profile's reaction with this emoji.
Result<protocol::MessageInfo> toggle_reaction(std::string message_id, std::string emoji,
                                              const LocalProfile& user,
                                              const WorkspaceDir& workspace);
Result<protocol::ChannelRead> mark_read(std::string channel_id, const WorkspaceDir& workspace);
Result<std::vector<messaging::ChannelSummary>> get_channel_summaries(const WorkspaceDir& workspace);

}  // namespace corvalen::desktop::commands
