/*
 * Checks pictures, stores them under a name made from their content, and reads them back as bytes
 * or data URLs. Storing and previewing share check_image, which takes the type from the first
 * bytes and measures the encoded size against the slot's limit. Every read of a stored picture
 * goes through media_file_path, so a key is validated before it becomes a path. The scan of
 * damaged profile backups uses the same key test to find pictures that are still needed.
 */
#include "corvalen/store/profile_media.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "corvalen/base/atomic_write.hpp"
#include "corvalen/base/unique_fd.hpp"
#include "corvalen/protocol/base64.hpp"
#include "corvalen/protocol/sha256.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "corvalen/protocol/validation.hpp"

namespace corvalen::store {
namespace {

constexpr std::string_view kBackupPrefix = "profile.json.corrupt-";

// The types in the order they are tested; the first match wins.
constexpr std::array<ImageType, 4> kImageTypes{{
    {"image/png", "png"},
    {"image/jpeg", "jpg"},
    {"image/gif", "gif"},
    {"image/webp", "webp"},
}};

// Upper-case digits are refused, so one content hash has a single valid spelling.
bool is_lower_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Deliberately wider than the characters of a key: a longer run such as "X" followed by a valid
// key stays one word and is rejected, instead of yielding the key inside it.
bool is_key_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

// How much of a picture tells its type.
constexpr std::size_t kHeadBytes = 16;

// Steps shared by storing and previewing: not empty, a known type, within the
// limit. `head` is the start of the content, `size` its whole length.
std::expected<ImageType, MediaError> check_image(MediaSlot slot, std::string_view head,
                                                 std::uint64_t size) {
  // Tested before the type, since empty content matches no type and would be reported as
  // unsupported.
  if (size == 0) return std::unexpected(MediaError::of(MediaErrorKind::Empty));
  auto type = detect_image_type(head);
  if (!type) return std::unexpected(MediaError::of(MediaErrorKind::Unsupported));
  const std::uint64_t encoded = encoded_data_url_size(*type, size);
  // A data URL exactly as long as the limit is still accepted.
  if (encoded > slot_limit(slot)) {
    MediaError e = MediaError::of(MediaErrorKind::TooLarge);
    e.slot = slot;
    e.encoded_size = encoded;
    return std::unexpected(std::move(e));
  }
  return *type;
}

std::expected<ImageType, MediaError> check_image(MediaSlot slot, std::string_view content) {
  return check_image(slot, content, content.size());
}

// Appends up to `limit` more bytes, stopping at the end of the file.
Result<void> read_up_to(int fd, std::string& out, std::uint64_t limit) {
  char buffer[64 * 1024];
  while (limit > 0) {
    // Never asks for more than what is left of the limit, so the caller's cap holds even when the
    // file is longer. A short read just goes round again.
    const ssize_t n = ::read(fd, buffer, std::min<std::uint64_t>(sizeof buffer, limit));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(base::os_error(errno));
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
    limit -= static_cast<std::uint64_t>(n);
  }
  return {};
}

}  // namespace

std::string_view slot_name(MediaSlot slot) {
  return slot == MediaSlot::Avatar ? "avatar" : "banner";
}

std::uint64_t slot_limit(MediaSlot slot) {
  // These limit the encoded text, so the picture itself must be about a quarter smaller. A PNG
  // avatar may have 73710 bytes, encoded as 98302; one byte more gives 98306 and is refused.
  return slot == MediaSlot::Avatar ? 98304 : 393216;
}

Error to_error(const MediaError& e) {
  // Errors about the picture or the key are Invalid; a storage error keeps the code of the failed
  // operation, so callers can still tell its cause.
  ErrorCode code = ErrorCode::Invalid;
  if (e.kind == MediaErrorKind::StorageIo) code = e.io.code;
  if (e.kind == MediaErrorKind::NoStoredMedia) code = ErrorCode::NotFound;
  return {code, format_media_error(e)};
}

std::string format_media_error(const MediaError& e) {
  switch (e.kind) {
    case MediaErrorKind::StorageIo:
      return "media storage i/o: " + e.io.message;
    case MediaErrorKind::Empty:
      return "the selected file is empty";
    case MediaErrorKind::Unsupported:
      return "unsupported image type (PNG, JPEG, GIF and WebP are stored)";
    case MediaErrorKind::TooLarge:
      return std::string(slot_name(e.slot)) +
             " image is too large: " + std::to_string(e.encoded_size) + " bytes encoded, limit " +
             std::to_string(slot_limit(e.slot));
    case MediaErrorKind::NotMediaKey:
      return "not a media key: " + e.key;
    case MediaErrorKind::NoStoredMedia:
      return "no stored media for key " + e.key;
  }
  return {};
}

bool is_media_key(std::string_view text) {
  // The first dot at index 64 proves that 64 characters precede it, so the loop and substr(65)
  // stay in range. With hex digits before the dot and a fixed extension after it, no path
  // separator can pass.
  if (text.find('.') != 64) return false;
  for (std::size_t i = 0; i < 64; ++i)
    if (!is_lower_hex(text[i])) return false;
  const std::string_view ext = text.substr(65);
  return ext == "png" || ext == "jpg" || ext == "gif" || ext == "webp";
}

std::optional<ImageType> detect_image_type(std::string_view content) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  // Must be able to decide from kHeadBytes bytes, because read_picture_file passes no more than
  // that for an oversized file.
  for (const ImageType& type : kImageTypes)
    if (protocol::content_matches_mime(bytes, type.mime)) return type;
  return std::nullopt;
}

std::uint64_t encoded_data_url_size(const ImageType& type, std::uint64_t size) {
  // Base64 writes 4 characters for every started group of 3 bytes, and 13 is the length of "data:"
  // plus ";base64,". A 10-byte PNG gives 9 + 16 + 13 = 38. This must stay in step with data_url.
  return type.mime.size() + 4 * ((size + 2) / 3) + 13;
}

std::string data_url(const ImageType& type, std::string_view content) {
  return "data:" + std::string(type.mime) + ";base64," + protocol::encode_base64(content);
}

std::expected<std::filesystem::path, MediaError> media_file_path(
    const std::filesystem::path& state_dir, std::string_view key) {
  if (!is_media_key(key))
    return std::unexpected(MediaError::of(MediaErrorKind::NotMediaKey, std::string(key)));
  return state_dir / "media" / std::string(key);
}

std::expected<std::string, MediaError> store_profile_image(const std::filesystem::path& state_dir,
                                                           MediaSlot slot,
                                                           std::string_view content) {
  auto type = check_image(slot, content);
  if (!type) return std::unexpected(std::move(type.error()));
  // The extension follows the detected type, not any file name, so equal content leads to the same
  // key in either slot.
  std::string key = protocol::sha256_hex(content) + "." + std::string(type->extension);
  const std::filesystem::path path = state_dir / "media" / key;
  // Same content, same name: a picture that is already there is not written again.
  struct stat st;
  // Any lstat failure leads to the write, not just a missing file, so a real fault reaches the
  // caller as the write's error.
  if (::lstat(path.c_str(), &st) != 0) {
    if (auto written = base::atomic_write_file(path, content); !written)
      return std::unexpected(MediaError::storage(std::move(written.error())));
  }
  return key;
}

std::expected<std::string, MediaError> read_picture_file(MediaSlot slot,
                                                         const std::filesystem::path& source) {
  // A pipe or a device would keep the read waiting or growing: only a regular
  // file is read, and opening does not wait for a writer.
  const base::UniqueFd file =
      base::open_retrying(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!file) return std::unexpected(MediaError::storage(base::os_error(errno)));
  struct stat info {};
  // Asks the open descriptor rather than the path, so the answer holds for the very file that is
  // read below even if the name is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0)
    return std::unexpected(MediaError::storage(base::os_error(errno)));
  if (S_ISDIR(info.st_mode)) return std::unexpected(MediaError::storage(base::os_error(EISDIR)));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(MediaError::storage({ErrorCode::Invalid, "not a regular file"}));
  std::string content;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // The data URL is longer than the picture: a file above the limit is refused
  // from its first bytes, with the error the whole read would give.
  if (size > slot_limit(slot)) {
    if (auto ok = read_up_to(file.get(), content, kHeadBytes); !ok)
      return std::unexpected(MediaError::storage(std::move(ok.error())));
    return std::unexpected(check_image(slot, content, size).error());
  }
  // A file that grows while it is read stops one byte over the limit.
  if (auto ok = read_up_to(file.get(), content, slot_limit(slot) + 1); !ok)
    return std::unexpected(MediaError::storage(std::move(ok.error())));
  // May still be too large once encoded: an 80000-byte PNG avatar passes here but encodes to
  // 106690. The caller has to run check_image on the content.
  return content;
}

std::expected<std::string, MediaError> preview_profile_image(MediaSlot slot,
                                                             const std::filesystem::path& source) {
  auto content = read_picture_file(slot, source);
  if (!content) return std::unexpected(std::move(content.error()));
  auto type = check_image(slot, *content);
  if (!type) return std::unexpected(std::move(type.error()));
  return data_url(*type, *content);
}

std::expected<std::string, MediaError> read_stored_media(const std::filesystem::path& state_dir,
                                                         std::string_view key) {
  auto path = media_file_path(state_dir, key);
  if (!path) return std::unexpected(std::move(path.error()));
  auto content = base::read_whole_file(*path);
  if (!content) {
    // Only a missing file means that the key has no picture; other failures stay storage errors.
    if (content.error().code == ErrorCode::NotFound)
      return std::unexpected(MediaError::of(MediaErrorKind::NoStoredMedia, std::string(key)));
    return std::unexpected(MediaError::storage(std::move(content.error())));
  }
  return std::move(*content);
}

std::expected<std::string, MediaError> media_data_url(const std::filesystem::path& state_dir,
                                                      std::string_view key) {
  auto content = read_stored_media(state_dir, key);
  if (!content) return std::unexpected(std::move(content.error()));
  // The type is detected again from the bytes instead of being taken from the key's extension, so
  // a stored file whose content no longer matches a known type gives Unsupported.
  auto type = detect_image_type(*content);
  if (!type) return std::unexpected(MediaError::of(MediaErrorKind::Unsupported));
  return data_url(*type, *content);
}

std::optional<std::set<std::string>> collect_backup_media_keys(
    const std::filesystem::path& state_dir) {
  std::set<std::string> keys;
  std::error_code ec;
  std::filesystem::directory_iterator it(state_dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return keys;
    return std::nullopt;
  }
  // A failing increment turns the iterator into the end iterator, so the loop simply stops; the
  // check of ec after it tells a broken listing from a finished one.
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    const std::string name = base::to_valid_utf8(it->path().filename().native());
    if (!name.starts_with(kBackupPrefix)) continue;
    auto content = base::read_whole_file(it->path());
    // One unreadable backup voids the whole result, because a partial set would make the pictures
    // of that backup look unused.
    if (!content) return std::nullopt;
    // Keys are found as words of letters, digits and dots; the backup is not
    // parsed, since it is damaged by definition.
    const std::string& text = *content;
    // Alternates between skipping separators and taking a word. In "avatar":"<key>" the quotes and
    // the colon separate, giving the words avatar and the key, and only the latter passes
    // is_media_key.
    for (std::size_t i = 0; i < text.size();) {
      while (i < text.size() && !is_key_character(text[i])) ++i;
      const std::size_t start = i;
      while (i < text.size() && is_key_character(text[i])) ++i;
      const std::string_view word(text.data() + start, i - start);
      if (is_media_key(word)) keys.emplace(word);
    }
  }
  if (ec) return std::nullopt;
  return keys;
}

}  // namespace corvalen::store
