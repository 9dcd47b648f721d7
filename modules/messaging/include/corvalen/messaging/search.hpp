#pragma once

// Searching message bodies: a full-text query over the index of bodies, in rank
// order, falling back to a case-insensitive substring search in send order whenever
// the full-text query cannot run.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

// The query trimmed of surrounding white space is read as a full-text query; the
// hits that belong to the channel (when given) and pass the attachment filter
// (true: with an attachment, false: without any) come best rank first. An empty
// query lists, in send order, the messages passing the attachment filter, and
// nothing without one. Never fails.
std::vector<protocol::MessageInfo> search_stored_messages(
    const std::filesystem::path& path, std::string_view query,
    const std::optional<std::string>& channel_id, std::optional<bool> has_attachment);

}  // namespace corvalen::messaging
