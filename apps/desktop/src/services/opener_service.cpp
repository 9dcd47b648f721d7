// plugin:opener: opens a file with the program the user chose for its type,
// through the system's launcher and never a shell. Pages may open the files
// they show — attachments, profile pictures, captures — and nothing else, so a
// script in a page cannot start programs on arbitrary files.
#include "platform/desktop.hpp"
#include "services/file_scope.hpp"
#include "services/host_services.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;
using commands::disk_command;

std::string refusal_text(const std::string& path, FileScopeRefusal refusal) {
  switch (refusal) {
    case FileScopeRefusal::outside:
      return path +
             " was not opened: Corvalen opens only its own attachments, pictures and captures.";
    case FileScopeRefusal::missing:
      return path + " was not opened: there is no such file.";
    case FileScopeRefusal::not_a_file:
      return path + " was not opened: it is not a file.";
  }
  return path + " was not opened.";
}

Result<void> open_path(HostDesktop& host, std::string path, const commands::StateDir& state_dir) {
  const auto file = open_scoped_file(state_dir.path, path);
  if (!file) return fail(ErrorCode::Invalid, refusal_text(path, file.error()));
  // The program gets the resolved file, the one that was judged.
  auto opened = host.desktop().opener().open_with_default_handler(file->real_path());
  if (!opened)
    return fail(opened.error().code, path + " could not be opened: " + opened.error().message);
  return {};
}

constexpr commands::CommandEntry kOpenerCommands[] = {
    disk_command<"plugin:opener|open_path", &open_path, "path">(),
};

}  // namespace

std::span<const commands::CommandEntry> opener_commands() {
  return kOpenerCommands;
}

}  // namespace corvalen::desktop::services
