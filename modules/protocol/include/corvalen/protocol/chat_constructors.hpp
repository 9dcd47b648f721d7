#pragma once

// New chat records as the messaging store makes them, after its checks.

#include <string>

#include "corvalen/protocol/chat.hpp"

namespace corvalen::protocol {

// A new "chn_" channel created now: no category, position 0, kind "text", no
// topic. The name is taken as it is.
ChannelInfo new_channel(std::string workspace_id, std::string name);

// A new "msg_" message sent now: never edited, no reactions, attachments or
// reply; the store fills in attachments and the reply before storing it.
MessageInfo new_message(std::string channel_id, std::string author_id, std::string body);

}  // namespace corvalen::protocol
