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

// The open chooser's answer: null, one path, or the list of paths.
struct ChosenPaths {};
// The download's outcome, written below.
struct DownloadOutcome {};

}  // namespace corvalen::desktop::services

template <>
struct corvalen::json::Shape<corvalen::desktop::services::ChosenPaths> {
  static Value of(ShapeBook&) {
    return shape_node("oneOf", Value::array({"null", "string", shape_node("list", "string")}));
  }
};

template <>
struct corvalen::json::Shape<corvalen::desktop::services::DownloadOutcome> {
  static Value of(ShapeBook&) {
    const auto field = [](std::string_view key, Value type) {
      return Value::object({{"key", key}, {"type", std::move(type)}, {"presence", "required"}});
    };
    const auto state = [](std::string_view name) { return shape_node("literal", name); };
    return shape_node(
        "oneOf",
        Value::array({
            shape_node("record",
                       Value::array({field("state", state("saved")), field("name", "string")})),
            shape_node("record", Value::array({field("state", state("cancelled"))})),
            shape_node("record",
                       Value::array({field("state", state("failed")), field("reason", "string")})),
        }));
  }
};

namespace corvalen::desktop::services {
namespace {

using commands::Answering;
using commands::command;

void open(platform::Desktop& desktop, HostState& state, CallingWindow caller,
          std::optional<FileDialogOptions> options, Answering<ChosenPaths> responder) {
  const auto request = dialog_request(caller.label, options.value_or(FileDialogOptions{}));
  desktop.file_dialog().open(
      request, [&state, responder, multiple = request.multiple](std::vector<std::string> paths) {
        if (paths.empty()) return responder.resolve_written("null");
        // What the user picked may be read back (read_chosen_file); nothing else.
        state.chosen_files().remember(paths);
        if (multiple) return responder.resolve_written(json::to_compact(paths));
        responder.resolve_written(json::to_compact(paths.front()));
      });
}

// The chooser for a file to write; only the suggestion's file name is offered,
// and the answer is the absolute path the user confirmed, or null.
void save(platform::Desktop& desktop, CallingWindow caller,
          std::optional<SaveDialogOptions> options,
          Answering<std::optional<std::string>> responder) {
  std::string suggested = options.value_or(SaveDialogOptions{}).default_path;
  if (const auto slash = suggested.find_last_of('/'); slash != std::string::npos)
    suggested.erase(0, slash + 1);
  desktop.file_dialog().save({caller.label, std::move(suggested)}, [responder](std::string path) {
    if (path.empty()) return responder.resolve(std::nullopt);
    responder.resolve(std::move(path));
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
void download(platform::Desktop& desktop, HostThreads& threads, CallingWindow caller,
              std::string name, std::string url, Answering<DownloadOutcome> responder) {
  auto bytes = offered_bytes(url);
  if (!bytes) return responder.resolve_written(download_failed(bytes.error()));
  platform::FileSaveRequest request{caller.label, offered_file_name(name)};
  request.in_downloads = true;
  desktop.file_dialog().save(request, [&threads, responder,
                                       bytes = std::move(*bytes)](std::string path) mutable {
    if (path.empty()) return responder.resolve_written(R"({"state":"cancelled"})");
    threads.spawn([responder, path = std::move(path), bytes = std::move(bytes)] {
      const auto written = base::atomic_write_file(path, bytes);
      if (!written) return responder.resolve_written(download_failed(written.error().message));
      // The user may have renamed the file in the chooser: the page names
      // the one that was written.
      const std::string saved_name =
          base::to_valid_utf8(std::filesystem::path(path).filename().native());
      responder.resolve_written(R"({"state":"saved","name":)" + json::to_compact(saved_name) + "}");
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
