#include "corvalen/messaging/records.hpp"

namespace corvalen::messaging {

std::expected<std::vector<protocol::Attachment>, std::string> read_attachment_argument(
    const json::Value& value) {
  if (value.is_null()) return std::vector<protocol::Attachment>{};
  auto list = json::from_value<std::vector<protocol::Attachment>>(value);
  if (!list) return std::unexpected(std::move(list.error().message));
  return std::move(*list);
}

}  // namespace corvalen::messaging
