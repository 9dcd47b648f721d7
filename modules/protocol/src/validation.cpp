/*
 * Checks profiles, workspaces, names, messages and attachments against their limits, and relates
 * attachment types to file extensions and leading bytes. The validators collect every broken rule
 * as "field: reason" instead of stopping at the first, and an empty list means the input passed.
 * Text limits count code points, not bytes.
 */
#include "corvalen/protocol/validation.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "corvalen/protocol/unicode.hpp"

namespace corvalen::protocol {
namespace {

// A type added here also needs a branch in content_matches_mime, which refuses types it does not
// know, and an entry in mime_from_extension if it should be found by file name.
constexpr std::array<std::string_view, 8> kAllowedAttachmentTypes{
    "image/png",  "image/gif",     "image/jpeg",      "image/webp",
    "text/plain", "text/markdown", "application/pdf", "application/zip"};

// The two checks of a required text with a length limit.
void check_required_text(FieldErrors& errors, std::string_view field, std::string_view value,
                         std::size_t limit) {
  // Both checks run, so a long text of nothing but spaces gets two errors.
  if (is_blank(value)) errors.push_back(std::string(field) + ": required");
  if (count_code_points(value) > limit)
    errors.push_back(std::string(field) + ": must be <= " + std::to_string(limit) + " characters");
}

bool starts_with(std::span<const std::uint8_t> head, std::string_view prefix) {
  // The length is compared first, so memcmp never reads past a short head.
  return head.size() >= prefix.size() &&
         std::memcmp(head.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string join_field_errors(const FieldErrors& errors) {
  std::string out;
  for (const auto& e : errors) {
    if (!out.empty()) out += "; ";
    out += e;
  }
  return out;
}

FieldErrors validate_user_profile(const UserProfile& profile) {
  FieldErrors errors;
  check_required_text(errors, "displayName", profile.display_name, 60);
  if (!is_hex_color(profile.avatar_color))
    errors.push_back("avatarColor: must be a hex color like #35e0e0");
  // The bio may be empty; only its length is limited.
  if (count_code_points(profile.bio) > 600) errors.push_back("bio: must be <= 600 characters");
  return errors;
}

FieldErrors validate_workspace(const WorkspaceInfo& workspace) {
  FieldErrors errors;
  check_required_text(errors, "name", workspace.name, 40);
  if (is_blank(workspace.icon)) errors.push_back("icon: required");
  return errors;
}

FieldErrors validate_channel_name(std::string_view name) {
  FieldErrors errors;
  check_required_text(errors, "name", name, 50);
  return errors;
}

FieldErrors validate_message_body(std::string_view body) {
  FieldErrors errors;
  check_required_text(errors, "body", body, 4000);
  return errors;
}

FieldErrors validate_attachment(std::string_view name, std::string_view mime, std::uint64_t size) {
  FieldErrors errors;
  if (is_blank(name)) errors.push_back("name: required");
  if (size == 0) errors.push_back("size: file is empty");
  // A file of exactly the limit still passes.
  if (size > kAttachmentSizeLimit) errors.push_back("size: exceeds 25 MiB limit");
  // The match is exact, so "image/PNG" or a type with parameters is refused.
  if (std::find(kAllowedAttachmentTypes.begin(), kAllowedAttachmentTypes.end(), mime) ==
      kAllowedAttachmentTypes.end())
    errors.push_back("type: " + std::string(mime) + " is not an allowed attachment type");
  return errors;
}

FieldErrors validate_attachment_path(const Attachment& attachment) {
  // Starts from the general attachment errors and adds those of the stored record.
  FieldErrors errors = validate_attachment(attachment.name, attachment.mime, attachment.size);
  if (is_blank(attachment.id)) errors.push_back("id: required");
  if (!is_safe_attachment_path(attachment.path))
    errors.push_back("path: must be a workspace-relative attachments/<file> path");
  return errors;
}

bool is_safe_attachment_path(std::string_view path) {
  constexpr std::string_view kFolder = "attachments/";
  if (!path.starts_with(kFolder)) return false;
  const std::string_view file = path.substr(kFolder.size());
  // Two dots in a row are refused anywhere in the name, so "a..b.txt" fails although it names no
  // parent folder.
  if (file.empty() || file.find("..") != std::string_view::npos) return false;
  // Only these characters, which also rules out "/", "\" and NUL.
  return std::all_of(file.begin(), file.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool is_hex_color(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return std::all_of(text.begin() + 1, text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

std::string mime_from_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // Without a dot the whole name is taken as the extension, so "png" gives image/png. Only the
  // last part counts: "a.tar.gz" is looked up as "gz" and falls through to the default.
  const std::string ext =
      to_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"md", "text/markdown"}, {"markdown", "text/markdown"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},   {"jpeg", "image/jpeg"},        {"gif", "image/gif"},
      {"webp", "image/webp"},  {"pdf", "application/pdf"},    {"txt", "text/plain"},
      {"log", "text/plain"},   {"zip", "application/zip"},
  };
  for (const auto& [e, type] : kTypes)
    if (ext == e) return std::string(type);
  // This type is not in kAllowedAttachmentTypes, so validate_attachment refuses it.
  return "application/octet-stream";
}

// Compares the first bytes of a file with the signature of its claimed type; a head shorter than
// the signature does not match. The signatures become string views that end at the first NUL, so
// one containing a NUL byte would need an explicit length.
bool content_matches_mime(std::span<const std::uint8_t> head, std::string_view mime) {
  if (mime == "image/png") return starts_with(head, "\x89PNG\r\n\x1A\n");
  if (mime == "image/gif") return starts_with(head, "GIF87a") || starts_with(head, "GIF89a");
  if (mime == "image/jpeg") return starts_with(head, "\xFF\xD8\xFF");
  // Four bytes of RIFF, four of size and four of WEBP make 12. The length test must come first, as
  // subspan(8) needs at least 8 bytes.
  if (mime == "image/webp")
    return head.size() >= 12 && starts_with(head, "RIFF") && starts_with(head.subspan(8), "WEBP");
  if (mime == "application/pdf") return starts_with(head, "%PDF-");
  if (mime == "application/zip")
    return starts_with(head, "PK\x03\x04") || starts_with(head, "PK\x05\x06") ||
           starts_with(head, "PK\x07\x08");
  if (mime == "text/plain" || mime == "text/markdown") {
    // Plain text has no signature, so it is recognised by what it lacks. An empty head passes,
    // while UTF-16 text with ASCII characters fails because of its zero bytes.
    if (std::find(head.begin(), head.end(), 0) != head.end()) return false;
    // The ELF literal is split because "E" is a hex digit and would otherwise be read as part of
    // the \x7F escape.
    return !starts_with(head, "MZ") && !starts_with(head,
                                                    "\x7F"
                                                    "ELF");
  }
  return false;
}

}  // namespace corvalen::protocol
