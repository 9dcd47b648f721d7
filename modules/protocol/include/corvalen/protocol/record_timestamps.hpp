#pragma once

// Rewrites the time stamps of records read from older files or about to be
// saved into the clock form (see normalize_timestamp), so that all-digit
// millisecond texts become RFC 3339.

#include "corvalen/protocol/chat.hpp"
#include "corvalen/protocol/profile.hpp"

namespace corvalen::protocol {

void normalize_channel_timestamps(ChannelInfo& channel);
void normalize_read_timestamp(ChannelRead& read);
// sentAt, and editedAt when present.
void normalize_message_timestamps(MessageInfo& message);
// createdAt always; updatedAt and each sync entry's lastSyncedAt when not empty.
void normalize_profile_timestamps(UserProfile& profile);

}  // namespace corvalen::protocol
