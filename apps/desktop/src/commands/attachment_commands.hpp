#pragma once
// Files attached to chat messages: taken into the workspace's `attachments`
// folder, shown to the pages by their full path, and opened with the user's
// default program.
#include <expected>
#include <string>

#include <corvalen/protocol/chat.hpp>

#include "shell/host.hpp"

namespace corvalen::desktop::commands {

// Copies the chosen file into the workspace; its record's path is relative to
// the workspace folder.
Result<protocol::Attachment> attach_file(std::string source_path);

// The full path of a stored attachment. The file need not exist.
Result<std::string> attachment_src(std::string path);

// Hands a stored attachment to the host, which opens it with the default
// program for its type.
Result<void> open_attachment(Host& host, std::string path);

}  // namespace corvalen::desktop::commands
