#pragma once

// The value rules of the shared records. Each check that fails adds one text,
// field name + ": " + problem; every check runs, so one call can report several
// problems. Reading a record never applies these rules: they guard changes.
// Lengths count code points of the untrimmed text; "blank" means empty after
// trimming Unicode White_Space.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/protocol/chat.hpp"
#include "corvalen/protocol/profile.hpp"
#include "corvalen/protocol/workspace.hpp"

namespace corvalen::protocol {

using FieldErrors = std::vector<std::string>;

// The one error text of an operation refused for these errors: joined with "; ".
std::string join_field_errors(const FieldErrors& errors);

inline constexpr std::uint64_t kAttachmentSizeLimit = 26'214'400;  // 25 MiB

FieldErrors validate_user_profile(const UserProfile& profile);
FieldErrors validate_workspace(const WorkspaceInfo& workspace);
FieldErrors validate_channel_name(std::string_view name);
FieldErrors validate_message_body(std::string_view body);
FieldErrors validate_attachment(std::string_view name, std::string_view mime, std::uint64_t size);
// The attachment checks of the record, then its id and its path.
FieldErrors validate_attachment_path(const Attachment& attachment);

// "attachments/" and one file name of ASCII letters, digits, ".", "_" and "-",
// with no ".." anywhere in it. Nothing is decoded first.
bool is_safe_attachment_path(std::string_view path);

// "#" and exactly six hexadecimal digits (either case).
bool is_hex_color(std::string_view text);

// The MIME type a file name's extension implies ("application/octet-stream"
// when none of ours).
std::string mime_from_extension(std::string_view file_name);

// Whether a file's first bytes (callers pass at most 16) carry the signature of
// this MIME type; text types refuse NUL bytes and executable headers.
bool content_matches_mime(std::span<const std::uint8_t> head, std::string_view mime);

}  // namespace corvalen::protocol
