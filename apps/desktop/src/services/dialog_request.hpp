#pragma once
// The page's file chooser options as the system's chooser takes them.
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_dialog.hpp"
#include "services/records.hpp"

namespace corvalen::desktop::services {

// A glob for one extension ("png", ".png" or "*.png"), matching it in any
// letter case as the pages expect; "*" matches every file. Nothing for an
// empty extension.
std::optional<std::string> extension_pattern(std::string_view extension);

// Filters without a usable extension are left out.
platform::FileDialogRequest dialog_request(std::string parent, const FileDialogOptions& options);

}  // namespace corvalen::desktop::services
