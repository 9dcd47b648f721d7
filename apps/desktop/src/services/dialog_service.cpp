// plugin:dialog: the file chooser. The call stays open while the user
// chooses; the answer is the chosen path, the list of chosen paths when the
// options ask for several, or null when the user cancels. The save chooser
// answers the one path to write. A download saves data the page offers
// through the save chooser, opened in the user's download folder.
#include <corvalen/base/atomic_write.hpp>
#include <corvalen/base/utf8.hpp>

#include <filesystem>

#include "platform/desktop.hpp"
#include "services/dialog_request.hpp"
#include "services/download_offer.hpp"
#include "services/host_services.hpp"

namespace corvalen::desktop::services {
namespace {

using commands::command;
using commands::Responder;

void open(Host& host, CallingWindow caller, std::optional<FileDialogOptions> options,
          Responder responder) {
  const auto request = dialog_request(caller.label, options.value_or(FileDialogOptions{}));
  host.desktop().file_dialog().open(
      request, [&host, responder, multiple = request.multiple](std::vector<std::string> paths) {
        if (paths.empty()) return responder.resolve("null");
        // What the user picked may be read back (read_chosen_file); nothing else.
        host.chosen_files().remember(paths);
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

std::string download_failed(std::string_view reason) {
  return R"({"state":"failed","reason":)" + json::to_compact(std::string(reason)) + "}";
}

// The outcome always resolves the call: {"state":"saved","name":…} (the name
// the file was written under), {"state":
// "cancelled"} or {"state":"failed","reason":…}. Refused data never opens the
// chooser. The file is written whole or not at all on the async runtime: a
// large one would otherwise hold up every command queued behind it on the
// command thread.
void download(Host& host, CallingWindow caller, std::string name, std::string url,
              Responder responder) {
  auto bytes = offered_bytes(url);
  if (!bytes) return responder.resolve(download_failed(bytes.error()));
  platform::FileSaveRequest request{caller.label, offered_file_name(name)};
  request.in_downloads = true;
  host.desktop().file_dialog().save(
      request, [&host, responder, bytes = std::move(*bytes)](std::string path) mutable {
        if (path.empty()) return responder.resolve(R"({"state":"cancelled"})");
        host.spawn([responder, path = std::move(path), bytes = std::move(bytes)] {
          const auto written = base::atomic_write_file(path, bytes);
          if (!written) return responder.resolve(download_failed(written.error().message));
          // The user may have renamed the file in the chooser: the page names
          // the one that was written.
          const std::string saved_name =
              base::to_valid_utf8(std::filesystem::path(path).filename().native());
          responder.resolve(R"({"state":"saved","name":)" + json::to_compact(saved_name) + "}");
        });
      });
}

constexpr commands::CommandEntry kDialogCommands[] = {
    command<"plugin:dialog|open", &open, "options">(),
    command<"plugin:dialog|save", &save, "options">(),
    command<"plugin:dialog|download", &download, "name", "url">(),
};

}  // namespace

std::span<const commands::CommandEntry> dialog_commands() {
  return kDialogCommands;
}

}  // namespace corvalen::desktop::services
