#pragma once

// The profile's avatar and banner pictures, stored once by content in the
// folder "media" of the state directory as "<sha256 hex>.<ext>" (the media key).
// Only PNG, JPEG, GIF and WebP are taken, recognised by their first bytes, and
// each slot limits the size of the picture's data URL.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "corvalen/base/io.hpp"

namespace corvalen::store {

enum class MediaSlot { Avatar, Banner };

std::string_view slot_name(MediaSlot slot);  // "avatar", "banner"
std::uint64_t slot_limit(MediaSlot slot);    // bytes of data URL: 98304, 393216

struct ImageType {
  std::string_view mime;       // "image/png"
  std::string_view extension;  // "png"
};

enum class MediaErrorKind { StorageIo, Empty, Unsupported, TooLarge, NotMediaKey, NoStoredMedia };

struct MediaError {
  MediaErrorKind kind = MediaErrorKind::StorageIo;
  Error io;                            // StorageIo
  MediaSlot slot = MediaSlot::Avatar;  // TooLarge
  std::uint64_t encoded_size = 0;      // TooLarge
  std::string key;                     // NotMediaKey, NoStoredMedia: the text given

  static MediaError storage(Error error) { return {MediaErrorKind::StorageIo, std::move(error)}; }
  static MediaError of(MediaErrorKind kind, std::string key = {}) {
    MediaError e;
    e.kind = kind;
    e.key = std::move(key);
    return e;
  }
};

// The text commands reject with.
std::string format_media_error(const MediaError& error);
// The same text with the code callers branch on.
Error to_error(const MediaError& error);

// 64 lower-case hex digits, ".", and exactly "png", "jpg", "gif" or "webp". The
// guard that keeps a key from naming any other file.
bool is_media_key(std::string_view text);

std::optional<ImageType> detect_image_type(std::string_view content);

// The length of the data URL of `size` bytes of this type.
std::uint64_t encoded_data_url_size(const ImageType& type, std::uint64_t size);

// "data:" + MIME type + ";base64," + standard Base64 of the content.
std::string data_url(const ImageType& type, std::string_view content);

std::expected<std::filesystem::path, MediaError> media_file_path(
    const std::filesystem::path& state_dir, std::string_view key);

// Checks the picture (not empty, a known type, within the slot's limit) and
// stores it unless that key is already there. Returns its key.
std::expected<std::string, MediaError> store_profile_image(const std::filesystem::path& state_dir,
                                                           MediaSlot slot,
                                                           std::string_view content);

// The bytes of a picture file the user chose for the slot. Only a regular file
// is read, opened without waiting, and one larger than the slot's limit is
// refused (too large, or unsupported by its first bytes) before it is read.
std::expected<std::string, MediaError> read_picture_file(MediaSlot slot,
                                                         const std::filesystem::path& source);

// The data URL of a file the user chose, checked like a stored picture but not stored.
std::expected<std::string, MediaError> preview_profile_image(MediaSlot slot,
                                                             const std::filesystem::path& source);

std::expected<std::string, MediaError> read_stored_media(const std::filesystem::path& state_dir,
                                                         std::string_view key);

// The data URL of a stored picture (no size limit).
std::expected<std::string, MediaError> media_data_url(const std::filesystem::path& state_dir,
                                                      std::string_view key);

// Every media key mentioned in "profile.json.corrupt-*" backups of the state
// directory, so that pictures a backup needs are never deleted. Nothing when
// the folder or a backup cannot be read; an absent folder has no keys.
std::optional<std::set<std::string>> collect_backup_media_keys(
    const std::filesystem::path& state_dir);

}  // namespace corvalen::store
