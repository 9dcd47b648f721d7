#pragma once

// The chat files kept before the messaging database: `channels.json`,
// `messages.json` and `reads.json`, each one JSON array of records in object or
// positional form. A file is taken whole or not at all.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

// The records of one older file in file order; nothing when the file is missing,
// unreadable, not UTF-8, or breaks any rule of its records anywhere. Why it failed
// is of no use to anyone: an unusable file is simply not imported. Defined for
// ChannelInfo, MessageInfo and ChannelRead.
template <class Record>
std::optional<std::vector<Record>> read_older_chat_file(const std::filesystem::path& path);

// The same rules applied to a file's text.
template <class Record>
std::optional<std::vector<Record>> parse_older_chat_file(std::string_view text);

}  // namespace corvalen::messaging
