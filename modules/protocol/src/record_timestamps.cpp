/*
 * Rewrites the time texts of channels, read marks, messages and profiles in place through
 * normalize_timestamp, which leaves a text it cannot read unchanged.
 */
#include "corvalen/protocol/record_timestamps.hpp"

#include "corvalen/protocol/timestamps.hpp"

namespace corvalen::protocol {
namespace {

void normalize_in_place(std::string& stamp) {
  stamp = normalize_timestamp(stamp);
}

void normalize_unless_empty(std::string& stamp) {
  if (!stamp.empty()) normalize_in_place(stamp);
}

}  // namespace

void normalize_channel_timestamps(ChannelInfo& channel) {
  normalize_in_place(channel.created_at);
}

void normalize_read_timestamp(ChannelRead& read) {
  normalize_in_place(read.last_read_at);
}

void normalize_message_timestamps(MessageInfo& message) {
  normalize_in_place(message.sent_at);
  // A message without an edit time stays without one.
  if (message.edited_at) normalize_in_place(*message.edited_at);
}

void normalize_profile_timestamps(UserProfile& profile) {
  normalize_in_place(profile.created_at);
  normalize_unless_empty(profile.updated_at);
  // Entries that carry no sync time keep their empty text.
  for (auto& entry : profile.sync) normalize_unless_empty(entry.last_synced_at);
}

}  // namespace corvalen::protocol
