// The services that hand work to the desktop: file chooser, opener and
// notifications, and the accelerator text of global shortcuts; and a file the
// user picked in the chooser, read back as text, whole and uncopied, while any
// other path, and anything that is not a small UTF-8 file, is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/chosen_file_commands.hpp"
#include "commands/dispatcher.hpp"

#include "service_fixture.hpp"
#include "services/accelerator.hpp"
#include "services/dialog_request.hpp"
#include "services/notification_text.hpp"
#include "temp_dir.hpp"

using namespace corvalen::desktop;
namespace json = corvalen::json;
using corvalen::testing::put;
using corvalen::testing::TempDir;

namespace {

class SystemServices : public ServiceTest {};

// A chooser call is answered later, when the fake dialog's done callback runs. The three requests
// stay open together, so each answer must find its own reply.
TEST_F(SystemServices, TheChooserAnswersWhenTheUserHasChosen) {
  const auto single =
      send("plugin:dialog|open",
           R"({"options":{"filters":[{"name":"Pictures","extensions":["png","JPG"]},)"
           R"({"name":"Nothing","extensions":[""]}]}})");
  const auto several = send("plugin:dialog|open", R"({"options":{"multiple":true}})");
  const auto cancelled = send("plugin:dialog|open", "{}");
  auto& opened = host.fake_desktop.dialog.opened;
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(single->count, 0);  // still waiting for the user
  EXPECT_EQ(opened[0].request.parent, "main");
  // Two filters were sent, but the second has just an empty extension, which gives no pattern, so
  // the whole filter is dropped.
  ASSERT_EQ(opened[0].request.filters.size(), 1u);
  EXPECT_EQ(opened[0].request.filters[0].name, "Pictures");
  EXPECT_EQ(opened[0].request.filters[0].patterns,
            (std::vector<std::string>{"*.[pP][nN][gG]", "*.[jJ][pP][gG]"}));
  EXPECT_TRUE(opened[1].request.multiple);

  // The shape of the answer follows the request: one path as a string, several as an array when
  // multiple was set, and null when the chooser closes with no path.
  opened[0].done({"/home/u/a.png"});
  opened[1].done({"/home/u/a.png", "/home/u/b \"2\".png"});
  opened[2].done({});
  EXPECT_EQ(single->text, R"("/home/u/a.png")");
  EXPECT_EQ(several->text, R"(["/home/u/a.png","/home/u/b \"2\".png"])");
  EXPECT_EQ(cancelled->text, "null");
  for (const auto& reply : {single, several, cancelled}) {
    EXPECT_EQ(reply->count, 1);
    EXPECT_TRUE(reply->ok);
  }
  EXPECT_FALSE(send("plugin:dialog|open", R"({"options":{"multiple":"yes"}})")->ok);
  // Options that do not decode are refused before a chooser opens, so the count stays at three.
  EXPECT_EQ(opened.size(), 3u);
}

// The suggested name is the last part of defaultPath: ../x/r-1.corvalen-report.json offers
// r-1.corvalen-report.json, and the folders are dropped. An empty path from the chooser means it
// was cancelled and is answered with null.
TEST_F(SystemServices, TheSaveChooserOffersTheFileNameAndAnswersThePath) {
  const auto chosen =
      send("plugin:dialog|save", R"({"options":{"defaultPath":"../x/r-1.corvalen-report.json"}})");
  const auto cancelled = send("plugin:dialog|save", "{}");
  auto& saved = host.fake_desktop.dialog.saved;
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].request.parent, "main");
  EXPECT_EQ(saved[0].request.suggested_name, "r-1.corvalen-report.json");
  EXPECT_EQ(saved[1].request.suggested_name, "");
  saved[0].done("/home/u/r-1.json");
  saved[1].done("");
  EXPECT_EQ(chosen->text, R"("/home/u/r-1.json")");
  EXPECT_EQ(cancelled->text, "null");
}

// A leading dot or star and dot is dropped, letters become a class of both cases, other characters
// stay, and glob signs are escaped. So mp3 gives [mM], [pP] and a bare 3. A lone star still
// matches all files, while an extension with nothing left gives no pattern.
TEST(DialogRequest, ExtensionsBecomeCaseBlindGlobs) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"png", "*.[pP][nN][gG]"},
      {".Png", "*.[pP][nN][gG]"},
      {"*.tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
      {"mp3", "*.[mM][pP]3"},
      {"*", "*"},
      {"a[1]?", "*.[aA]\\[1\\]\\?"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"*.", std::nullopt},
  };
  for (const auto& [extension, pattern] : cases) {
    EXPECT_EQ(services::extension_pattern(extension), pattern) << extension;
  }
}

// Points the program's state folder at a temporary one for the length of a test. The base class
// registers the services before this constructor sets the variable, so these tests need the folder
// to be looked up when a call arrives. The variable belongs to the whole process, hence the reset
// in the destructor.
class Opener : public ServiceTest {
 protected:
  Opener() { ::setenv("CORVALEN_DESKTOP_STATE_DIR", state.path().c_str(), 1); }
  ~Opener() override { ::unsetenv("CORVALEN_DESKTOP_STATE_DIR"); }
  // Writes the path through the JSON writer, so quotes or backslashes in it are escaped.
  std::string path_args(const std::filesystem::path& path) {
    return "{\"path\":" + corvalen::json::to_compact(path.string()) + "}";
  }
  TempDir state;
};

TEST_F(Opener, OpensFilesInScopeWithTheirLinksResolved) {
  put(state / "workspaces/w/attachments/report.pdf", "%PDF");
  // The link's target is relative and resolves against the folder the link lies in.
  std::filesystem::create_symlink("report.pdf", state / "workspaces/w/attachments/link.pdf");
  EXPECT_EQ(ok("plugin:opener|open_path", path_args(state / "workspaces/w/attachments/link.pdf")),
            "null");
  // The host receives the real file, not the link. The expected side is made canonical too, since
  // the temporary folder may itself be reached through a link.
  EXPECT_EQ(host.opened, std::vector<std::filesystem::path>{std::filesystem::canonical(
                             state / "workspaces/w/attachments/report.pdf")});

  // From here the fake host fails to open, and its reason must end up in the answer after the
  // path.
  host.open_failure = "No application is registered";
  const auto file = state / "workspaces/w/attachments/report.pdf";
  EXPECT_EQ(error("plugin:opener|open_path", path_args(file)),
            file.string() + " could not be opened: No application is registered");
}

// Three different refusals: a file in the state folder but outside the parts that may be opened, a
// path that may be opened but does not exist, and a folder where a file is needed. The last check
// shows that none of them reached the host.
TEST_F(Opener, RefusesEverythingElseBeforeStartingAnything) {
  put(state / "bridge.json", "{}");
  put(state / "workspaces/w/attachments/folder/x", "x");
  const auto registry = (state / "bridge.json").string();
  EXPECT_EQ(error("plugin:opener|open_path", path_args(registry)),
            registry +
                " was not opened: Corvalen opens only its own attachments, pictures and captures.");
  const auto gone = (state / "media/gone.png").string();
  EXPECT_EQ(error("plugin:opener|open_path", path_args(gone)),
            gone + " was not opened: there is no such file.");
  const auto folder = (state / "workspaces/w/attachments/folder").string();
  EXPECT_EQ(error("plugin:opener|open_path", path_args(folder)),
            folder + " was not opened: it is not a file.");
  EXPECT_TRUE(host.opened.empty());
}

TEST_F(SystemServices, NotificationsGoToTheDesktopOrSayWhyNot) {
  EXPECT_EQ(ok("plugin:notification|is_permission_granted", "{}"), "true");
  EXPECT_EQ(ok("plugin:notification|request_permission", "{}"), R"("granted")");
  EXPECT_EQ(ok("plugin:notification|permission_state", "{}"), R"("granted")");
  EXPECT_EQ(ok("plugin:notification|notify", R"({"title":"Ops","body":"Go"})"), "null");
  EXPECT_EQ(ok("plugin:notification|notify", R"({"title":"Only a title"})"), "null");
  auto& sent = host.fake_desktop.notify.sent;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].title, "Ops");
  EXPECT_EQ(sent[0].body, "Go");
  // A missing body is sent as empty text rather than refused.
  EXPECT_EQ(sent[1].body, "");

  // The fake's answer is replaced, so the next notification reaches the desktop and fails there.
  host.fake_desktop.notify.answer =
      std::unexpected(platform::NotifyFailure{platform::NotifyProblem::no_service, {}});
  EXPECT_EQ(error("plugin:notification|notify", R"({"title":"t"})"),
            "Desktop notifications are not available: no notification service is running. The "
            "notification was not shown.");
  EXPECT_EQ(error("plugin:notification|notify", R"({"title":"t"})", "overlay"),
            "Command plugin:notification|notify not allowed by ACL");
  // Two that succeeded and the one that failed make three. The overlay's call was stopped by the
  // permission list and never reached the desktop.
  EXPECT_EQ(sent.size(), 3u);
}

TEST(NotificationText, BusErrorsSortIntoProblems) {
  using enum platform::NotifyProblem;
  // An unknown service and a name without an owner both mean that nobody is there to show the
  // notification. A bus error without a problem of its own, like AccessDenied, counts as failed.
  EXPECT_EQ(services::classify_bus_error("org.freedesktop.DBus.Error.ServiceUnknown"), no_service);
  EXPECT_EQ(services::classify_bus_error("org.freedesktop.DBus.Error.NameHasNoOwner"), no_service);
  EXPECT_EQ(services::classify_bus_error("org.freedesktop.DBus.Error.NoReply"), timed_out);
  EXPECT_EQ(services::classify_bus_error("org.freedesktop.DBus.Error.AccessDenied"), failed);
  EXPECT_EQ(services::notify_failure_text({failed, "Access denied"}),
            "The desktop notification service refused the notification (Access denied). The "
            "notification was not shown.");
  // The detail is quoted for failed, but left out here, where the sentence already says what is
  // wrong.
  EXPECT_EQ(services::notify_failure_text({no_session_bus, "ignored"}),
            "Desktop notifications are not available: there is no desktop session to show them. "
            "The notification was not shown.");
}

TEST(Accelerator, TextBecomesModifiersAndAKey) {
  // Four booleans in a row are easy to swap: the order is ctrl, alt, shift, super.
  const auto shortcut = [](bool ctrl, bool alt, bool shift, bool super, std::string key) {
    return platform::Shortcut{ctrl, alt, shift, super, std::move(key)};
  };
  // Keys are expected under their X keysym names, such as grave, Next and KP_7. Modifiers are read
  // without regard to case or surrounding spaces, and the second plus in Ctrl++ is the key itself.
  const std::pair<std::string_view, platform::Shortcut> valid[] = {
      {"Alt+`", shortcut(false, true, false, false, "grave")},
      {"Ctrl+Shift+O", shortcut(true, false, true, false, "o")},
      {" control + alt + f12 ", shortcut(true, true, false, false, "F12")},
      {"CommandOrControl+Space", shortcut(true, false, false, false, "space")},
      {"Super+PageDown", shortcut(false, false, false, true, "Next")},
      {"Ctrl++", shortcut(true, false, false, false, "plus")},
      {"F9", shortcut(false, false, false, false, "F9")},
      {"Shift+Numpad7", shortcut(false, false, true, false, "KP_7")},
      {"Alt+KeyQ", shortcut(false, true, false, false, "q")},
      {"Alt+Digit3", shortcut(false, true, false, false, "3")},
  };
  for (const auto& [text, expected] : valid) {
    const auto parsed = services::parse_accelerator(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, expected) << text;
  }
  // The last part must be a key and the parts before it modifiers, so A+B fails on A. Ctrl+ ends
  // with nothing after the separator, while Ctrl+Shift ends with a modifier, and the two get
  // different messages.
  const std::pair<std::string_view, std::string_view> invalid[] = {
      {"", "the shortcut is empty"},
      {"   ", "the shortcut is empty"},
      {"Ctrl+", "the shortcut has no key"},
      {"Ctrl+Shift", "the shortcut has no key besides its modifiers"},
      {"Hyper+K", "\"Hyper\" is not a modifier"},
      {"A+B", "\"A\" is not a modifier"},
      {"Ctrl+F25", "\"F25\" is not a key"},
      {"Ctrl+F01", "\"F01\" is not a key"},
      {"Alt+é", "\"é\" is not a key"},
  };
  for (const auto& [text, message] : invalid) {
    const auto parsed = services::parse_accelerator(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().message, message) << text;
  }
}

// Picks files through the page router and reads them through the command dispatcher, so the list
// of picked paths has to live outside both.
class ChosenFile : public ServiceTest {
 protected:
  // The user picks `paths` in the open chooser the page asked for.
  void pick(const std::vector<std::string>& paths) {
    send("plugin:dialog|open", "{}");
    auto& opened = host.fake_desktop.dialog.opened;
    // ASSERT leaves just this helper, not the test that called it.
    ASSERT_FALSE(opened.empty());
    // The fake keeps earlier requests in its list, so the chooser just opened is the last one.
    opened.back().done(paths);
  }

  // read_chosen_file as the page calls it: {ok, JSON text}.
  std::pair<bool, std::string> read(const std::filesystem::path& path) {
    auto reply = std::make_shared<RecordingReply>();
    // The fixture's router turns down program commands, so the call goes to a dispatcher built
    // here over the same host.
    commands::Dispatcher dispatcher(host, commands::command_table(), host.services());
    const auto args = json::Value::object({{"path", json::Value(path.string())}});
    EXPECT_TRUE(dispatcher.dispatch({"read_chosen_file", args, "main", true, reply}));
    EXPECT_EQ(reply->count, 1);
    // Both the file's text and an error arrive as a JSON string and are decoded, so tests compare
    // plain text.
    auto text = json::from_text<std::string>(reply->text);
    return {reply->ok, text ? *text : reply->text};
  }

  TempDir dir;
};

TEST_F(ChosenFile, APickedFileIsReadWithoutACopy) {
  const auto file = dir.path() / "raid.json";
  // The first three bytes are the UTF-8 byte order mark, which is missing from the text read back;
  // the final newline stays.
  put(file, "\xEF\xBB\xBF{\"name\":\"Überfall\"}\n");
  pick({file.string()});
  EXPECT_EQ(read(file), std::pair(true, std::string("{\"name\":\"Überfall\"}\n")));
  // Read again, changed on disk: the file itself, not a kept copy.
  put(file, "{}");
  EXPECT_EQ(read(file), std::pair(true, std::string("{}")));
  // The folder still holds one entry, so reading left no copy beside the file.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(ChosenFile, OnlyAPickedRegularSmallUtf8FileIsRead) {
  const auto big = dir.path() / "big.json";
  // One byte over the limit is refused, and the file below with exactly the limit is accepted.
  put(big, std::string(commands::kChosenFileMaxBytes + 1, ' '));
  const auto exact = dir.path() / "exact.json";
  put(exact, std::string(commands::kChosenFileMaxBytes, ' '));
  const auto latin1 = dir.path() / "latin1.json";
  // The byte DC starts a two-byte UTF-8 sequence, but a quote follows instead of a continuation
  // byte, so the text is invalid.
  put(latin1, "{\"name\":\"\xDC\"}");
  const auto fifo = dir.path() / "fifo.json";
  // Opening a pipe for reading normally waits for a writer, and there is none here: a plain open
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto folder = dir.path() / "folder.json";
  std::filesystem::create_directory(folder);
  const auto gone = dir.path() / "gone.json";
  const auto unpicked = dir.path() / "unpicked.json";
  put(unpicked, "{}");
  pick({big.string(), exact.string(), latin1.string(), fifo.string(), folder.string(),
        gone.string()});
  // A path the page names itself, and the same file spelt another way.
  pick({});

  // The cancelled chooser just before did not clear the earlier picks: picked files still fail for
  // their own reasons, not for being unpicked. Paths are matched as they were spelt, so the added
  // dot makes a different path.
  const std::pair<std::filesystem::path, std::string> refused[] = {
      {big, "the file is larger than 2 MiB"},
      {latin1, "the file is not UTF-8 text"},
      {fifo, "source is not a file"},
      {folder, "source is not a file"},
      {gone, "No such file or directory (os error 2)"},
      {unpicked, "only a file picked in the file chooser can be read"},
      {dir.path() / "." / "exact.json", "only a file picked in the file chooser can be read"},
      {"/etc/passwd", "only a file picked in the file chooser can be read"},
  };
  for (const auto& [path, error] : refused) EXPECT_EQ(read(path), std::pair(false, error)) << path;
  EXPECT_TRUE(read(exact).first);
}

}  // namespace
