#pragma once

// Taking a file in as an attachment: it is checked (a regular file, its type by
// extension, its size, its first bytes against the type) and copied into the
// workspace's `attachments` folder under a new name. The database is not touched:
// the attachment row is written when the message is sent.

#include <filesystem>
#include <string>
#include <string_view>

#include "corvalen/messaging/database.hpp"
#include "corvalen/protocol/chat.hpp"

namespace corvalen::messaging {

inline constexpr std::string_view kAttachmentsFolder = "attachments";

// The attachment record of the copy: a new "att_" id, the source's file name, its
// MIME type and size, and the path "attachments/" + id + "_" + the sanitised name.
Result<protocol::Attachment> import_attachment(const std::filesystem::path& workspace_folder,
                                               const std::filesystem::path& source);

// The name with every character other than an ASCII letter, digit, ".", "_" or "-"
// replaced by one "_", and the second "." of every ".." replaced too, so that the
// stored path always passes the attachment path rule. Keeps the number of
// characters.
std::string sanitize_attachment_name(std::string_view name);

}  // namespace corvalen::messaging
