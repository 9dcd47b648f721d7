// plugin:dialog: the file chooser. The call stays open while the user
// chooses; the answer is the chosen path, the list of chosen paths when the
// options ask for several, or null when the user cancels.
#include "platform/desktop.hpp"
#include "services/dialog_request.hpp"
#include "services/host_services.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;
using commands::Responder;

void open(Host& host, CallingWindow caller, std::optional<FileDialogOptions> options,
          Responder responder) {
  const auto request = dialog_request(caller.label, options.value_or(FileDialogOptions{}));
  host.desktop().file_dialog().open(
      request, [responder, multiple = request.multiple](std::vector<std::string> paths) {
        if (paths.empty()) return responder.resolve("null");
        if (multiple) return responder.resolve(json::to_compact(paths));
        responder.resolve(json::to_compact(paths.front()));
      });
}

constexpr commands::CommandEntry kDialogCommands[] = {
    command<"plugin:dialog|open", &open, "options">(),
};

}  // namespace

std::span<const commands::CommandEntry> dialog_commands() {
  return kDialogCommands;
}

}  // namespace corvalen::desktop::services
