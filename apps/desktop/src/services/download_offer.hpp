#pragma once
// A file a page offers for download. Pages hand over data they hold
// themselves, as a data: URL; anything the host would have to fetch (another
// origin, a file, the network) is refused, so a page cannot use the save
// dialog to copy foreign content onto the disk.
#include <expected>
#include <string>
#include <string_view>

namespace corvalen::desktop::services {

// The bytes of a data: URL ("data:[<type>][;base64],<data>"), percent- or
// base64-encoded. The error is the reason the page is told.
std::expected<std::string, std::string> offered_bytes(std::string_view url);

// The file name offered in the save dialog: the last path segment of `name`,
// without control characters, never "." or ".."; "download" when nothing is
// left.
std::string offered_file_name(std::string_view name);

}  // namespace corvalen::desktop::services
