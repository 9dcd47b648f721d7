#pragma once

// Emoji reactions on messages: each user's reaction toggles on and off.

#include <filesystem>
#include <string_view>

#include "corvalen/messaging/database.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

inline constexpr std::size_t kEmojiByteLimit = 64;
inline constexpr std::size_t kDistinctReactionLimit = 32;

// Adds the user to the message's reaction with this emoji, or takes them off when
// they are on it already (a reaction left with no user goes). Adding needs an emoji
// of at most 64 bytes without white space or control characters, and a message
// with fewer than 32 distinct reactions when the emoji is new to it. Runs in one
// immediate transaction; answers the message with all its reactions afterwards.
Result<protocol::MessageInfo> toggle_stored_reaction(const std::filesystem::path& path,
                                                     std::string_view message_id,
                                                     std::string_view user_id,
                                                     std::string_view emoji);

}  // namespace corvalen::messaging
