// Feeds arbitrary bytes to the readers of what reaches the chat store from outside:
// the older chat files, a stored user-id list and the attachments argument of
// send_message. Any input must give records or nothing (or an error text), never
// a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "corvalen/json/json.hpp"
#include "corvalen/messaging/older_files.hpp"
#include "corvalen/messaging/records.hpp"
#include "corvalen/messaging/rows.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace m = corvalen::messaging;
  namespace p = corvalen::protocol;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)m::parse_older_chat_file<p::ChannelInfo>(text);
  if (auto messages = m::parse_older_chat_file<p::MessageInfo>(text)) {
    // What was read writes back and reads again the same.
    auto again = corvalen::json::from_text<std::vector<p::MessageInfo>>(
        corvalen::json::to_compact(*messages));
    if (!again || *again != *messages) __builtin_trap();
  }
  (void)m::parse_older_chat_file<p::ChannelRead>(text);
  if (auto ids = m::user_ids_from_json(text)) {
    if (m::user_ids_from_json(m::user_ids_to_json(*ids)) != ids) __builtin_trap();
  }
  if (auto value = corvalen::json::parse(text)) (void)m::read_attachment_argument(*value);
  return 0;
}
