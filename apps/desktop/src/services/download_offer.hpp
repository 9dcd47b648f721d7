#pragma once
// A file a page offers for download. Pages hand over data they hold
// themselves, as a data: URL; anything the host would have to fetch (another
// origin, a file, the network) is refused, so a page cannot use the save
// dialog to copy foreign content onto the disk.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace corvalen::desktop::services {

// The most a download may hold. Pages offer exports and reports; anything
// larger is refused before it is decoded or written.
inline constexpr std::size_t kMaxDownloadBytes = 64 * 1024 * 1024;

// The bytes of a data: URL ("data:[<type>][;base64],<data>"), percent- or
// base64-encoded, at most `limit` (whole megabytes). The error is the reason
// the page is told.
std::expected<std::string, std::string> offered_bytes(std::string_view url,
                                                      std::size_t limit = kMaxDownloadBytes);

// The file name offered in the save dialog: the last path segment of `name`,
// without control characters, terminal escape sequences or bidirectional
// marks, never "." or "..", cut to the 255 bytes a file name may have
// (keeping a short extension); "download" when nothing is left.
std::string offered_file_name(std::string_view name);

}  // namespace corvalen::desktop::services
