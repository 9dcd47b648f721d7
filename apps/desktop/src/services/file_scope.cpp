/*
 * Turns file addresses into paths and opens regular files that lie in the allowed folders of the
 * state directory. open_scoped_file resolves both paths, asks in_file_scope, opens the file,
 * checks its kind, then asks again about the path the system reports for the descriptor. The
 * ScopedFile it returns owns that descriptor until release or destruction. path_of_file_address
 * checks no scope itself, so its result still has to go through open_scoped_file.
 */
#include "services/file_scope.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>
#include <vector>

#include "assets/serve.hpp"

namespace corvalen::desktop::services {
namespace fs = std::filesystem;

std::optional<fs::path> path_of_file_address(std::string_view address_path) {
  // Only the slash after the host goes: "/%2Fhome%2Fa.png" becomes "/home/a.png", still absolute.
  if (address_path.starts_with('/')) address_path.remove_prefix(1);
  std::string path = assets::percent_decode(address_path);
  // Looked for after decoding, where "%00" has become a real NUL that would end the path early in
  // a system call.
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  return fs::path(std::move(path));
}

bool in_file_scope(const fs::path& real_state_dir, const fs::path& real_path) {
  // With the state directory /s, "/s/media/a.png" gives "media/a.png", "/t/x" gives "../t/x", and
  // /s itself gives ".".
  const fs::path relative = real_path.lexically_relative(real_state_dir);
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.empty() || parts.front() == ".." || parts.front() == ".") return false;
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return false;
  if (parts[0] == "media" || parts[0] == "captures") return parts.size() >= 2;
  // Four parts mean at least one name below the folder: "workspaces/7/attachments" has three and
  // is refused.
  return parts.size() >= 4 && parts[0] == "workspaces" && parts[2] == "attachments";
}

// The source is left with -1, so its destructor does not close the descriptor the new object now
// owns.
ScopedFile::ScopedFile(ScopedFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      real_path_(std::move(other.real_path_)) {}

ScopedFile::~ScopedFile() {
  if (fd_ >= 0) ::close(fd_);
}

int ScopedFile::release() {
  return std::exchange(fd_, -1);
}

std::expected<ScopedFile, FileScopeRefusal> open_scoped_file(const fs::path& state_dir,
                                                             const fs::path& requested) {
  std::error_code ec;
  const fs::path real_state_dir = fs::canonical(state_dir, ec);
  if (ec) return std::unexpected(FileScopeRefusal::outside);
  // Judge the path as it resolves now, before opening anything: a path
  // outside the scope is never opened, whatever it names.
  const fs::path resolved = fs::weakly_canonical(requested, ec);
  // weakly_canonical accepts a path whose last parts do not exist, so an absent file in scope gets
  // as far as open and is reported as missing, not outside.
  if (ec || !in_file_scope(real_state_dir, resolved)) {
    return std::unexpected(FileScopeRefusal::outside);
  }
  // Without O_NONBLOCK a FIFO would hold the caller until a writer came.
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::unexpected(FileScopeRefusal::missing);
  // Takes ownership at once, so every early return below closes the descriptor.
  ScopedFile file(fd, 0, {});
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(FileScopeRefusal::not_a_file);
  }
  // Judge again what was opened, in case a link changed in between.
  const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec || !in_file_scope(real_state_dir, opened)) {
    return std::unexpected(FileScopeRefusal::outside);
  }
  // The flag mattered only while opening; readers get a descriptor in ordinary blocking mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // release comes first so that file, destroyed on return, does not close the descriptor just
  // handed on.
  return ScopedFile(file.release(), static_cast<std::uint64_t>(info.st_size), opened);
}

std::string_view scoped_content_type(const fs::path& path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".bmp", "image/bmp"},
      {".ico", "image/x-icon"},
      {".avif", "image/avif"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".oga", "audio/ogg"},
      {".opus", "audio/ogg"},
      {".wav", "audio/wav"},
      {".flac", "audio/flac"},
      {".m4a", "audio/mp4"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".ogv", "video/ogg"},
      {".pdf", "application/pdf"},
      {".txt", "text/plain; charset=utf-8"},
      {".log", "text/plain; charset=utf-8"},
      {".json", "application/json"},
  };
  std::string extension = path.extension().string();
  // Lower-cased so that ".PNG" matches; the unsigned char keeps tolower from getting a negative
  // value.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix) return type;
  }
  // Also the answer for .html, .svg and .js, which the table leaves out on purpose.
  return "application/octet-stream";
}

}  // namespace corvalen::desktop::services
