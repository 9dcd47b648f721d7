#pragma once
// Files attached to chat messages: taken into the workspace's `attachments`
// folder, shown to the pages by their full path, and opened with the user's
// default program.
#include <string>

#include <corvalen/base/error.hpp>
#include <corvalen/protocol/chat.hpp>

#include "commands/arguments.hpp"
#include "shell/host.hpp"

namespace corvalen::desktop::commands {

// Copies the chosen file into the workspace; its record's path is relative to
// the workspace folder.
Result<protocol::Attachment> attach_file(std::string source_path, const WorkspaceDir& workspace);

// The full path of a stored attachment. The file need not exist.
Result<std::string> attachment_src(std::string path, const StateDir& state_dir);

// Hands a stored attachment to the desktop's opener, which opens it with the
// default program for its type.
Result<void> open_attachment(HostDesktop& desktop, std::string path, const StateDir& state_dir);

}  // namespace corvalen::desktop::commands
