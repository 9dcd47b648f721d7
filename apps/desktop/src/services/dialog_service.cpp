// plugin:dialog: the file chooser. The call stays open while the user
// chooses; the answer is the chosen path, the list of chosen paths when the
// options ask for several, or null when the user cancels. The save chooser
// answers the one path to write.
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

// The chooser for a file to write; only the suggestion's file name is offered,
// and the answer is the absolute path the user confirmed, or null.
void save(Host& host, CallingWindow caller, std::optional<SaveDialogOptions> options,
          Responder responder) {
  std::string suggested = options.value_or(SaveDialogOptions{}).default_path;
  if (const auto slash = suggested.find_last_of('/'); slash != std::string::npos)
    suggested.erase(0, slash + 1);
  host.desktop().file_dialog().save({caller.label, std::move(suggested)},
                                    [responder](std::string path) {
                                      if (path.empty()) return responder.resolve("null");
                                      responder.resolve(json::to_compact(path));
                                    });
}

constexpr commands::CommandEntry kDialogCommands[] = {
    command<"plugin:dialog|open", &open, "options">(),
    command<"plugin:dialog|save", &save, "options">(),
};

}  // namespace

std::span<const commands::CommandEntry> dialog_commands() {
  return kDialogCommands;
}

}  // namespace corvalen::desktop::services
