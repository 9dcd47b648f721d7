#pragma once
// Opening a local file with the program the desktop associates with its type.
#include <expected>
#include <filesystem>
#include <string>

#include <corvalen/base/error.hpp>

namespace corvalen::desktop::gtk {

// Asks GIO for the default handler of the file's type and starts it with the
// file; no shell is involved, so the path cannot become part of a command. A
// relative path is taken from the working folder. The error is GIO's text.
Result<void> launch_default_handler(const std::filesystem::path& file);

}  // namespace corvalen::desktop::gtk
