#include "corvalen/messaging/attachments.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <system_error>

#include "corvalen/messaging/rows.hpp"
#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"
#include "corvalen/store/io_error.hpp"

namespace corvalen::messaging {

namespace {

// How much of the file the content check looks at.
constexpr std::size_t kHeadBytes = 16;

bool is_ascii_name_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

}  // namespace

std::string sanitize_attachment_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    bool valid;
    const char32_t c = protocol::decode_utf8(name, i, valid);
    // A non-ASCII letter would be kept by a looser rule and then refuse to send.
    char kept = valid && is_ascii_name_char(c) ? static_cast<char>(c) : '_';
    if (kept == '.' && !out.empty() && out.back() == '.') kept = '_';
    out += kept;
  }
  return out;
}

StoreResult<protocol::Attachment> import_attachment(const std::filesystem::path& workspace_folder,
                                                    const std::filesystem::path& source) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0)
    return std::unexpected("cannot read file: " + store::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected("source is not a file");

  protocol::Attachment a;
  a.size = static_cast<std::uint64_t>(info.st_size);
  a.name = source.filename().string();
  if (a.name.empty() || !is_valid_utf8(a.name)) a.name = "file";
  a.mime = protocol::mime_from_extension(a.name);
  auto problems = protocol::validate_attachment(a.name, a.mime, a.size);
  if (!problems.empty()) return std::unexpected(protocol::join_field_errors(problems));

  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected("cannot read file: " + store::os_error_text(errno));
  std::array<std::uint8_t, kHeadBytes> head{};
  ssize_t got;
  do {
    got = ::read(fd, head.data(), head.size());  // one read, which may return fewer bytes
  } while (got < 0 && errno == EINTR);
  const int read_error = errno;
  ::close(fd);
  if (got < 0) return std::unexpected(store::os_error_text(read_error));
  if (!protocol::content_matches_mime(std::span(head.data(), static_cast<std::size_t>(got)),
                                      a.mime))
    return std::unexpected("type: file content does not match " + a.mime +
                           " (magic-byte check failed)");

  a.id = protocol::new_id(protocol::kAttachmentPrefix);
  const std::string stored = a.id + "_" + sanitize_attachment_name(a.name);
  a.path = std::string(kAttachmentsFolder) + "/" + stored;
  const auto folder = workspace_folder / kAttachmentsFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(store::io_error(ec).message);
  std::filesystem::copy_file(source, folder / stored,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(store::io_error(ec).message);
  return a;
}

}  // namespace corvalen::messaging
