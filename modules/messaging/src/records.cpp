/*
 * Turns a JSON argument into attachments: null means none, and a value that does not fit becomes
 * an Invalid error with the reader's message.
 */
#include "corvalen/messaging/records.hpp"

namespace corvalen::messaging {

Result<std::vector<protocol::Attachment>> read_attachment_argument(const json::Value& value) {
  if (value.is_null()) return std::vector<protocol::Attachment>{};
  auto list = json::from_value<std::vector<protocol::Attachment>>(value);
  if (!list) return fail(ErrorCode::Invalid, std::move(list.error().message));
  return std::move(*list);
}

}  // namespace corvalen::messaging
