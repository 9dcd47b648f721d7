#include "app/startup.hpp"

#include <corvalen/base/io.hpp>
#include <corvalen/protocol/settings_text.hpp>
#include <corvalen/store/settings_file.hpp>
#include <corvalen/store/state_dir.hpp>

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "app/program_host.hpp"
#include "assets/embedded_assets.hpp"
#include "commands/dispatcher.hpp"
#include "commands/returning_frame.hpp"
#include "context/app_config.hpp"
#include "context/context_thread.hpp"
#include "context/startup_trace.hpp"
#include "platform/gst/gst_media_engine.hpp"
#include "platform/gtk/gtk_host.hpp"
#include "services/host_services.hpp"
#include "shell/page_router.hpp"
#include "shell/window_events.hpp"

namespace corvalen::desktop {
namespace {

constexpr int kFatalExit = 101;

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i)
    if (flag == argv[i]) return true;
  return false;
}

int fatal(const std::string& message) {
  std::fputs(message.c_str(), stderr);
  if (message.empty() || message.back() != '\n') std::fputc('\n', stderr);
  return kFatalExit;
}

// The state folder holds the pages' storage, session tokens among it, so only
// this user may enter it: it and everything in it are kept 0700 (files 0600)
// every start. The web view's folder inside belongs to this program alone.
Result<void> make_private_folders(const std::filesystem::path& state_dir) {
  if (auto made = store::make_private_state_dir(state_dir); !made) return made;
  const auto webview = state_dir / "webview";
  for (const auto& dir : {state_dir, webview}) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return fail(ErrorCode::Io, "could not make " + dir.string() + ": " + std::strerror(errno));
  }
  if (::chmod(webview.c_str(), 0700) != 0)
    return fail(ErrorCode::Io,
                "could not restrict " + webview.string() + ": " + std::strerror(errno));
  return {};
}

// Whether the stored settings ask for the light theme. Read without creating
// or repairing anything (the pages' first load does that); dark otherwise.
bool stored_theme_is_light(const std::filesystem::path& state_dir) {
  auto text = base::read_whole_file(store::settings_json_path(state_dir));
  if (!text) return false;
  auto settings = protocol::read_settings_text(*text);
  return settings && settings->theme == protocol::Theme::Light;
}

// Whether OpenGL here is Mesa's software rasteriser: Mesa is told so, or
// there is no GPU render node this user may open.
bool gl_is_software() {
  const char* always = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  if (always && *always && std::string_view(always) != "0" && std::string_view(always) != "false")
    return true;
  if (const char* driver = std::getenv("GALLIUM_DRIVER")) {
    const std::string_view d(driver);
    if (d == "llvmpipe" || d == "softpipe" || d == "swrast") return true;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD") &&
        ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return false;
  }
  return true;
}

// WebKit paints the pages' tiles on GPU threads through OpenGL. With
// software GL that is no faster than the processor, and Mesa's rasteriser
// crashes now and then in those threads, taking the page with it: there the
// processor paints. Set before the web context starts its web process, which
// takes the variable with it; a value the user set is left as it is.
void choose_painting_processor() {
  if (gl_is_software()) ::setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
}

}  // namespace

int run(int argc, char** argv, StartupHooks hooks) {
  trace_startup("main");
  choose_painting_processor();
  std::printf("Corvalen desktop \u2014 protocol v%.*s\n", static_cast<int>(kProtocolVersion.size()),
              kProtocolVersion.data());
  std::fflush(stdout);

  // The only argument: WebDriver automation, for the end-to-end tests.
  gtk::GtkHost backend({.automation = has_flag(argc, argv, "--automation"),
                        .page_loaded = std::move(hooks.page_loaded)});

  auto context =
      build_context_on_thread([] { return build_app_context(assets::embedded_front_end(), {}); });
  if (!context) return fatal(context.error().report);
  trace_startup("app context built");

  auto state_dir = store::resolve_state_dir();
  if (!state_dir) return fatal(state_dir.error().message);
  if (auto folders = make_private_folders(*state_dir); !folders)
    return fatal(folders.error().message);
  // Leftovers of writes a crash or a kill interrupted; nothing else reads them.
  store::remove_stale_temporaries(*state_dir);
  backend.set_light_background(stored_theme_is_light(*state_dir));
  trace_startup("state folder ready");

  // The program's services, over the backend's windows; the state directory
  // they are handed is the one every command and file address uses.
  ProgramHost host(backend, *state_dir, [](platform::MediaEventSink sink) {
    return platform::gst::make_gst_media_engine(std::move(sink));
  });
  commands::Dispatcher dispatcher(host, commands::command_table(), host.services());
  PageRouter router(
      host, [&dispatcher](CommandCall call) { return dispatcher.dispatch(std::move(call)); });
  // The host services: events, windows and web views, then dialog, opener
  // and notification. The global-shortcut service lives in the host with no
  // shortcuts, for native code only. The opener's handling of link clicks is
  // part of the host's navigation policy.
  services::add_host_services(router);
  trace_startup("services built");

  backend.set_page_call_handler([&router](CommandCall call) { router.route(std::move(call)); });
  // A returning user's main page comes with the first screen of the last
  // start in it, when the reads that drew it answer the same now.
  const commands::ReturningFrameServing returning{
      .state_dir = *state_dir,
      .dispatch = [&dispatcher](CommandCall call) { return dispatcher.dispatch(std::move(call)); },
      .to_main = &gtk::post_to_main_first,
      .after = &gtk::post_to_main_after};
  // The first page's check begins now, while the web process starts, so its
  // answer is in before the page asks; a later load of the page (a reload)
  // is checked as it asks, against what the session has changed since.
  auto first_check = std::make_shared<std::shared_ptr<commands::ReturningFrameCheck>>(
      commands::begin_returning_frame_check(returning));
  backend.set_main_page_handler([returning, first_check](std::string html,
                                                         std::function<void(std::string)> answer) {
    if (auto check = std::exchange(*first_check, nullptr))
      return commands::serve_checked_frame(check, returning, std::move(html), std::move(answer));
    commands::serve_returning_frame(returning, std::move(html), std::move(answer));
  });
  backend.set_window_event_handler([&host](std::string_view label, WindowEvent& event) {
    handle_window_event(host, label, event);
  });

  auto exit_code = backend.run(*context, *state_dir);
  if (!exit_code)
    return fatal("error while running Corvalen desktop: " + exit_code.error().message);
  return *exit_code;
}

}  // namespace corvalen::desktop
