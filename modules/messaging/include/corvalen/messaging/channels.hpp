#pragma once

// Channels and read marks of the local chat, and the channel list with unread
// counts and previews. Like every store operation, each takes the command layer's
// path first (only its folder counts) and opens the database for itself.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corvalen/messaging/database.hpp"
#include "corvalen/messaging/records.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

// Every channel by position, then creation time, then id; any failure gives none.
std::vector<protocol::ChannelInfo> list_channels(const std::filesystem::path& path);

// A new channel of the workspace with the name trimmed of surrounding white space.
Result<protocol::ChannelInfo> create_stored_channel(const std::filesystem::path& path,
                                                    std::string_view workspace_id,
                                                    std::string_view name);

// Marks the channel read now, replacing its earlier mark.
Result<protocol::ChannelRead> mark_channel_read(const std::filesystem::path& path,
                                                std::string_view channel_id);

// Every read mark as (channel id, last-read time); any failure gives none.
std::vector<std::pair<std::string, std::string>> list_read_marks(const std::filesystem::path& path);

// One entry per channel, in channel order: messages sent after the read mark (all of
// them without one) and the newest message's first 60 characters and time. Never
// fails: a database that cannot be opened gives none, a channel whose messages
// cannot be read is summarised as empty.
std::vector<ChannelSummary> channel_summaries(const std::filesystem::path& path);

}  // namespace corvalen::messaging
