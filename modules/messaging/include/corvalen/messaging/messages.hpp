#pragma once

// Messages of the local chat: the paged history of a channel, sending, editing and
// deleting. Every operation takes first the path the command layer hands over (a
// file in the workspace folder; only its folder counts) and opens the database for
// itself. Lists come in send order: the instant of sentAt, then the id.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/records.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

// A channel's messages, or every message; any failure gives an empty list.
std::vector<protocol::MessageInfo> read_channel_messages(const std::filesystem::path& path,
                                                         std::string_view channel_id);
std::vector<protocol::MessageInfo> read_all_messages(const std::filesystem::path& path);

// Up to `limit` messages just before the message `before` (or the newest ones when
// `before` is absent or not a message of this channel), oldest first; hasMore when
// older ones exist. Never fails: a database that cannot be read gives an empty page.
MessagePage page_messages(const std::filesystem::path& path, std::string_view channel_id,
                          std::uint64_t limit, const std::optional<std::string>& before);

// Stores a new message from the author, sent now, with these attachments and no
// reply target.
Result<protocol::MessageInfo> send_stored_message(
    const std::filesystem::path& path, std::string_view channel_id, std::string_view author_id,
    std::string_view body, const std::vector<protocol::Attachment>& attachments);

// send_stored_message with an optional reply target. Refuses a blank body without
// attachments ("message: body or attachment required"), a body the body rules
// refuse, and the first attachment the attachment rules refuse ("attachment
// rejected: " and its problems).
Result<protocol::MessageInfo> store_new_message(
    const std::filesystem::path& path, std::string_view channel_id, std::string_view author_id,
    std::string_view body, const std::vector<protocol::Attachment>& attachments,
    const std::optional<std::string>& reply_to_id);

// Replaces the body and sets editedAt to now; "message not found: <id>" when there
// is no such message.
Result<protocol::MessageInfo> edit_stored_message(const std::filesystem::path& path,
                                                  std::string_view message_id,
                                                  std::string_view body);

// Deletes the message with its reactions and attachment rows, then each attachment
// file that no other message names (only files in the workspace's `attachments`
// folder are ever removed), and answers every message left in the database.
Result<std::vector<protocol::MessageInfo>> delete_stored_message(
    const std::filesystem::path& path, const std::filesystem::path& workspace_folder,
    std::string_view message_id);

// delete_stored_message answering the same list as the JSON text it writes,
// without building the list first.
Result<MessageListJson> delete_stored_message_json(const std::filesystem::path& path,
                                                   const std::filesystem::path& workspace_folder,
                                                   std::string_view message_id);

}  // namespace corvalen::messaging
