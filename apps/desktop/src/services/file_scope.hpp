#pragma once
// The local files the pages may load through file addresses or hand to the
// opener: only what they show or open — message attachments
// (workspaces/<id>/attachments), profile pictures (media) and report captures
// (captures) — below the state directory, judged after every symbolic link is
// resolved. The profile, settings, databases and device registry stay out of
// reach of page scripts.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvalen::desktop::services {

// File addresses: "corvalen-file://localhost/" followed by the path with
// every byte but letters, digits and "-_.!~*'()" escaped, as the page
// bridge's convertFileSrc makes them.
inline constexpr std::string_view kFileScheme = "corvalen-file";
inline constexpr std::string_view kFileOrigin = "corvalen-file://localhost";

// The local path that the path part of a file address names; nothing when it
// is empty or holds a NUL byte.
std::optional<std::filesystem::path> path_of_file_address(std::string_view address_path);

enum class FileScopeRefusal {
  outside,     // not below one of the allowed folders
  missing,     // inside, but there is no such file (or it cannot be opened)
  not_a_file,  // inside, but a folder or a special file
};

// Whether a resolved path lies below one of the allowed folders of the
// (resolved) state directory. Both paths must be free of symbolic links.
bool in_file_scope(const std::filesystem::path& real_state_dir,
                   const std::filesystem::path& real_path);

// An open regular file in scope. The check is made on the file actually
// opened, so a link swapped in between cannot widen it.
class ScopedFile {
 public:
  ScopedFile(int fd, std::uint64_t size, std::filesystem::path real_path)
      : fd_(fd), size_(size), real_path_(std::move(real_path)) {}
  ScopedFile(ScopedFile&& other) noexcept;
  ScopedFile& operator=(ScopedFile&&) = delete;
  ~ScopedFile();

  int fd() const { return fd_; }
  // The descriptor passes to the caller, who closes it.
  int release();
  std::uint64_t size() const { return size_; }
  const std::filesystem::path& real_path() const { return real_path_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::filesystem::path real_path_;
};

// Opens `requested` for reading when it is a regular file in scope. A path
// outside is refused before anything is opened.
std::expected<ScopedFile, FileScopeRefusal> open_scoped_file(
    const std::filesystem::path& state_dir, const std::filesystem::path& requested);

// The content type a file address is served with; types a page could run
// as code are served as plain bytes.
std::string_view scoped_content_type(const std::filesystem::path& path);

}  // namespace corvalen::desktop::services
