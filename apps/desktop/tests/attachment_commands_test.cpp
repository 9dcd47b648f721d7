/*
 * Runs the attachment commands through the command fixture, from refusing a path, through copying
 * a file in and sending it, to finding and opening it again. The fixture's host records what was
 * opened and can be told to fail, so no real program is started. Files on disk are checked as well
 * as answers, because a refused call must leave nothing behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.hpp"

namespace corvalen::desktop::testing {
namespace {

using AttachmentCommands = CommandTest;

// Building the arguments as a JSON value escapes the path, which the backslash case below needs.
std::string path_args(std::string_view path) {
  return json::to_compact(json::Value::object({{"path", json::Value(path)}}));
}

TEST_F(AttachmentCommands, AnUnsafePathIsRefusedBeforeTheWorkspaceIsLookedAt) {
  // The damaged workspace is the probe: a command that loaded it before checking the path would
  // answer with the load failure instead of "unsafe attachment path".
  const std::string damaged = "not json";
  put(state("workspace.json"), damaged);
  for (const auto path : {"attachments/../x", "attachments/a/b", "/etc/passwd", "attachments/",
                          "attachments\\x.png", "x.png", "../attachments/x.png"}) {
    for (const auto command : {"attachment_src", "open_attachment"}) {
      EXPECT_EQ(call(command, path_args(path)).error(), "unsafe attachment path")
          << command << " " << path;
    }
  }
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(slurp(state("workspace.json")), damaged);
  // A safe path goes on to the workspace, which then fails.
  EXPECT_TRUE(call("attachment_src", path_args("attachments/x.png"))
                  .error()
                  .starts_with("The local workspace could not be loaded: "));
}

TEST_F(AttachmentCommands, AnAttachedFileIsSentFoundAndOpenedInsideTheWorkspace) {
  put(dir / "chosen" / "shot one.png", tiny_png());
  const auto attachment =
      call("attach_file", json::to_compact(json::Value::object(
                              {{"sourcePath", (dir / "chosen" / "shot one.png").string()}})))
          .value();
  // The path in the answer is relative to the workspace folder; the later commands take it in this
  // form.
  const std::string& relative = attachment.find("path")->as_string();
  EXPECT_TRUE(relative.starts_with("attachments/")) << relative;
  EXPECT_EQ(attachment.find("mime")->as_string(), "image/png");
  // The size is the picture's byte count, so this number depends on tiny_png().
  EXPECT_EQ(attachment.find("size")->as_unsigned(), 68u);

  const std::string channel_id =
      call("create_channel", R"({"name":"shots"})").value().find("id")->as_string();
  // The attachment record goes back exactly as attach_file gave it. The empty body is accepted
  // because an attachment is present.
  json::Value send = json::Value::object({{"channelId", json::Value(channel_id)},
                                          {"body", json::Value("")},
                                          {"attachments", json::Value::array({attachment})}});
  const auto message = call_value("send_message", send).value();
  EXPECT_EQ(message.find("attachments")->as_array(), json::Value::Array{attachment});

  // Each workspace keeps its files in a folder named by its id, and the absolute path expected
  // below is built from it.
  const auto folder = dir / "workspaces" / call("get_workspace").value().find("id")->as_string();
  const std::string src = call("attachment_src", path_args(relative)).value().as_string();
  EXPECT_EQ(src, (folder / relative).string());
  EXPECT_EQ(slurp(src), tiny_png());

  EXPECT_EQ(call("open_attachment", path_args(relative)).json, "null");
  EXPECT_EQ(host.opened, std::vector<std::filesystem::path>{folder / relative});

  // The opener's own failure is the answer.
  host.open_failure = "no application is registered for this type";
  EXPECT_EQ(call("open_attachment", path_args(relative)).error(),
            "no application is registered for this type");

  // A file that is not here (a teammate's, named by their message) is answered
  // in our own words, without the state folder; so is a folder in its place.
  std::filesystem::create_directory(folder / "attachments" / "dir.png");
  // Earlier calls have left entries here; clearing them lets the final check speak for the calls
  // in this loop alone.
  host.opened.clear();
  for (const auto path : {"attachments/gone.txt", "attachments/dir.png"}) {
    for (const auto command : {"attachment_src", "open_attachment"}) {
      EXPECT_EQ(call(command, path_args(path)).error(), "attachment not on this computer")
          << command << " " << path;
    }
  }
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(AttachmentCommands, AFileTheStoreRefusesIsAnsweredWithItsTextAndNotCopied) {
  put(dir / "fake.png", "not a picture at all");
  std::filesystem::create_directory(dir / "folder.png");
  // Errors are compared by their beginning, since the first goes on with a reason that is not
  // fixed here. The last case is a .png by name whose content is plain text, so the type claimed
  // by the extension is tested against the bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.png", "cannot read file: "},
      {"folder.png", "source is not a file"},
      {"fake.png", "type: file content does not match image/png"},
  };
  for (const auto& [name, error] : cases) {
    const std::string args =
        json::to_compact(json::Value::object({{"sourcePath", (dir / name).string()}}));
    EXPECT_TRUE(call("attach_file", args).error().starts_with(error)) << name;
  }
  // A missing attachments folder and an empty one both pass. The existence test comes first
  // because is_empty throws on a path that does not exist.
  const auto folder = dir / "workspaces" / call("get_workspace").value().find("id")->as_string();
  EXPECT_FALSE(std::filesystem::exists(folder / "attachments") &&
               !std::filesystem::is_empty(folder / "attachments"));
}

}  // namespace
}  // namespace corvalen::desktop::testing
