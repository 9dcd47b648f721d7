/*
 * Vets a source file and copies it into the workspace, answering the record that describes the
 * copy. import_attachment opens the source once and takes its size, first bytes and copied content
 * from that one descriptor, so a path repointed midway does not switch files. The checks all run
 * before the folder and the copy are made, so a refused source leaves nothing in the workspace.
 */
#include "corvalen/messaging/attachments.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <system_error>
#include <utility>

#include "corvalen/base/io.hpp"
#include "corvalen/base/private_paths.hpp"
#include "corvalen/base/unique_fd.hpp"
#include "corvalen/base/utf8.hpp"
#include "corvalen/messaging/rows.hpp"
#include "corvalen/protocol/identifiers.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"

namespace corvalen::messaging {

namespace {

// How much of the file the content check looks at.
constexpr std::size_t kHeadBytes = 16;

bool is_ascii_name_char(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// A signal that interrupts the read before any data arrives is not an error, so the call is
// repeated. Zero means the end of the file.
ssize_t read_some(int fd, void* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

// A write may take fewer bytes than asked, so the loop goes on from where it stopped: with 4096 of
// 65536 bytes taken, 61440 remain. On false the reason is in errno.
bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of nothing sets no errno, so one is supplied for the caller's error text.
      if (put == 0) errno = EIO;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// Copies the whole source, from its start, into a new file readable by the user
// alone, and flushes it. A copy cut short (a full disk) is removed, so no partial
// file stays among the attachments.
Result<void> copy_whole_file(int in, const std::filesystem::path& target) {
  base::UniqueFd out =
      base::open_retrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (!out) return fail(ErrorCode::Io, base::os_error_text(errno));
  // The code comes in as an argument so that errno is read before the close and the unlink can
  // overwrite it.
  auto failed = [&](int code) -> Result<void> {
    out.reset();
    ::unlink(target.c_str());
    return fail(ErrorCode::Io, base::os_error_text(code));
  };
  // import_attachment has already read up to 16 bytes from this descriptor; without the rewind the
  // copy would lack them.
  if (::lseek(in, 0, SEEK_SET) < 0) return failed(errno);
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t got = read_some(in, buffer.data(), buffer.size());
    if (got < 0) return failed(errno);
    if (got == 0) break;
    if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(got))) return failed(errno);
  }
  // A write error may surface only at the flush or the close, so both must succeed before the copy
  // counts as made.
  if (::fsync(out.get()) != 0) return failed(errno);
  if (out.close() != 0) return failed(errno);
  return {};
}

}  // namespace

std::string sanitize_attachment_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    bool valid;
    // decode_utf8 moves i past the whole character, which is why the loop header has no step and a
    // two-byte letter gives one underscore.
    const char32_t c = protocol::decode_utf8(name, i, valid);
    // A non-ASCII letter would be kept by a looser rule and then refuse to send.
    char kept = valid && is_ascii_name_char(c) ? static_cast<char>(c) : '_';
    // The test looks at the output, not the input: "a...b" becomes "a._.b", because the third dot
    // follows an underscore.
    if (kept == '.' && !out.empty() && out.back() == '.') kept = '_';
    out += kept;
  }
  return out;
}

Result<protocol::Attachment> import_attachment(const std::filesystem::path& workspace_folder,
                                               const std::filesystem::path& source) {
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0)
    return fail(ErrorCode::Io, "cannot read file: " + base::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(ErrorCode::Invalid, "source is not a file");

  // Without blocking: the path may have become a pipe since the look above, and
  // the descriptor is checked again before anything is read.
  const base::UniqueFd in =
      base::open_retrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!in) return fail(ErrorCode::Io, "cannot read file: " + base::os_error_text(errno));
  if (::fstat(in.get(), &info) != 0) return fail(ErrorCode::Io, base::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(ErrorCode::Invalid, "source is not a file");

  protocol::Attachment a;
  // By now info describes the open descriptor, no longer what the path named at the first look.
  a.size = static_cast<std::uint64_t>(info.st_size);
  a.name = source.filename().string();
  if (a.name.empty() || !base::is_valid_utf8(a.name)) a.name = "file";
  a.mime = protocol::mime_from_extension(a.name);
  // Refusing by name, type or size comes first, so no content is read for such a file.
  auto problems = protocol::validate_attachment(a.name, a.mime, a.size);
  if (!problems.empty()) return fail(ErrorCode::Invalid, protocol::join_field_errors(problems));

  std::array<std::uint8_t, kHeadBytes> head{};
  const ssize_t got = read_some(in.get(), head.data(), head.size());  // may return fewer bytes
  if (got < 0) return fail(ErrorCode::Io, base::os_error_text(errno));
  // The span covers only the bytes read, so the zeros that pad the buffer for a shorter file are
  // not judged as content.
  if (!protocol::content_matches_mime(std::span(head.data(), static_cast<std::size_t>(got)),
                                      a.mime))
    return fail(ErrorCode::Invalid,
                "type: file content does not match " + a.mime + " (magic-byte check failed)");

  a.id = protocol::new_id(protocol::kAttachmentPrefix);
  // Only the stored path uses the sanitised name, while a.name keeps the original: "my cat.png" is
  // stored as the id followed by "_my_cat.png".
  const std::string stored = a.id + "_" + sanitize_attachment_name(a.name);
  a.path = std::string(kAttachmentsFolder) + "/" + stored;
  const auto folder = workspace_folder / kAttachmentsFolder;
  std::error_code ec;
  base::create_private_folders(folder, ec);
  if (ec) return std::unexpected(base::io_error(ec));
  if (auto copied = copy_whole_file(in.get(), folder / stored); !copied)
    return std::unexpected(std::move(copied.error()));
  return a;
}

}  // namespace corvalen::messaging
