#include "platform/gtk/gtk_host.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <future>
#include <random>
#include <vector>

#include <corvalen/json/json.hpp>

#include "context/startup_trace.hpp"
#include "page_bridge_js.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "platform/gtk/gtk_overlay.hpp"
#include "platform/gtk/navigation.hpp"
#include "platform/gtk/page_calls.hpp"
#include "platform/gtk/page_settings.hpp"
#include "platform/gtk/schemes.hpp"
#include "platform/gtk/x11_window_state.hpp"
#include "platform/x11/x11_capture.hpp"
#include "services/file_scope.hpp"
#include "shell/link_rule.hpp"

namespace corvalen::desktop::gtk {
namespace {

constexpr char kMessageHandler[] = "corvalen";

std::string random_token() {
  std::random_device device;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", device());
    token += part;
  }
  return token;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// A small ring in the brand colour, drawn once: the default window icon.
GdkPixbuf* make_window_icon() {
  constexpr int kSize = 16;
  auto* pixels = static_cast<guchar*>(g_malloc0(kSize * kSize * 4));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = x - 7.5, dy = y - 7.5, d = std::sqrt(dx * dx + dy * dy);
      const bool gap = dx > 2 && std::abs(dy) < 2.5;
      if (d > 4 && d <= 7.6 && !gap) {
        guchar* p = pixels + (y * kSize + x) * 4;
        p[0] = 0x2b, p[1] = 0xc4, p[2] = 0xb6, p[3] = 0xff;
      }
    }
  }
  return gdk_pixbuf_new_from_data(
      pixels, GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4,
      [](guchar* data, gpointer) { g_free(data); }, nullptr);
}

}  // namespace

struct PageWindow {
  GtkHost::Impl* impl;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // What the view draws with once its window is shown, for a window that
  // opened hidden and is drawn without the compositor until then.
  WebKitHardwareAccelerationPolicy shown_policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
};

struct GtkHost::Impl {
  GtkHostOptions options;
  std::function<void(CommandCall)> page_call;
  std::function<void(std::string_view, WindowEvent&)> window_event;
  std::function<void(std::string_view)> page_left;
  MainPageHandler main_page;
  const AppContext* context = nullptr;
  WebKitWebContext* web_context = nullptr;
  std::vector<std::unique_ptr<PageWindow>> windows;
  std::string token = random_token();
  int exit_code = 0;
  bool loop_running = false;
  bool main_handed_to_automation = false;
  bool light_background = false;

  // What a report picture needs of a window: whether it is minimised and its
  // X window id. GTK is asked on its own thread.
  std::optional<report::CaptureWindow> capture_window(std::string_view label) {
    const auto ask = [this, label = std::string(label)]() -> std::optional<report::CaptureWindow> {
      PageWindow* w = find(label);
      if (!w || !w->window) return std::nullopt;
      const X11WindowState state = x11_window_state(w->window);
      return report::CaptureWindow{.minimized = state.minimized, .handle = state.xid};
    };
    if (g_main_context_is_owner(g_main_context_default())) return ask();
    auto answer = std::make_shared<std::promise<std::optional<report::CaptureWindow>>>();
    auto result = answer->get_future();
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<std::function<void()>*>(data);
          (*job)();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>([answer, ask] { answer->set_value(ask()); }),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return result.get();
  }

  PageWindow* find(std::string_view label) {
    for (auto& w : windows)
      if (w->label == label) return w.get();
    return nullptr;
  }

  // Events reach a page only while it shows our own origin; the calls are
  // queued in order, so each page sees its events in emission order.
  void deliver(std::string_view label, std::string_view event, const std::string& payload_json) {
    PageWindow* w = find(label);
    if (!w || !w->view || !is_own_page(w->view)) return;
    std::string script = "window.__CORVALEN_IPC__&&window.__CORVALEN_IPC__.__deliver(";
    json::append_json_string(script, event);
    script += "," + payload_json + ")";
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  bool is_own_page(WebKitWebView* view) const {
    bool ours = false;
    for (const auto& w : windows) ours = ours || w->view == view;
    const char* uri = ours ? webkit_web_view_get_uri(view) : nullptr;
    return uri && is_own_page_uri(uri);
  }

  std::vector<NativeWindow> native_windows() const {
    std::vector<NativeWindow> out;
    for (const auto& w : windows) {
      if (w->window && w->view) out.push_back({w->label, GTK_WINDOW(w->window), w->view});
    }
    return out;
  }

  std::string bridge_script() const {
    std::string script = replace_all(std::string(kPageBridgeScript), "@ORIGIN@", kPagesOrigin);
    script = replace_all(std::move(script), "@HANDLER@", kMessageHandler);
    script = replace_all(std::move(script), "@FILE_ORIGIN@", services::kFileOrigin);
    return replace_all(std::move(script), "@TOKEN@", token);
  }

  void create_web_context(const std::filesystem::path& state_dir);
  void create_window(const WindowConfig& config);
};

namespace {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<PageWindow*>(data);
  CommandCall call;
  call.name = string_property(message, "cmd").value_or("");
  call.window = window->label;
  const auto token = string_property(message, "token");
  const char* uri = webkit_web_view_get_uri(window->view);
  call.from_own_page = token && *token == window->impl->token && uri && is_own_page_uri(uri);
  if (auto bytes = string_property(message, "bytes")) {
    gsize size = 0;
    guchar* decoded = g_base64_decode(bytes->c_str(), &size);
    call.args = Bytes(decoded, decoded + size);
    g_free(decoded);
  } else if (auto args = string_property(message, "args")) {
    // The bridge sends JSON.stringify's text; text the reader refuses fails
    // every argument of the call rather than counting as none.
    read_call_args(*args, call);
  }
  call.reply = make_page_reply(reply);
  window->impl->page_call(std::move(call));
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* window = static_cast<PageWindow*>(data);
  // The page that listened is gone once another has taken its place; the
  // new page registers anew, and its calls come after this news.
  if (startup_trace_on() && (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED))
    trace_startup(window->label +
                  (event == WEBKIT_LOAD_COMMITTED ? " load committed" : " load finished"));
  if (event == WEBKIT_LOAD_COMMITTED && window->impl->page_left)
    window->impl->page_left(window->label);
  if (event == WEBKIT_LOAD_FINISHED && window->impl->options.page_loaded) {
    window->impl->options.page_loaded(window->label);
  }
}

// A page whose web process ended draws nothing and answers nothing more:
// said on standard error with the reason, so a blank window can be told
// from a hung one.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  const auto* window = static_cast<PageWindow*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                        ? "exceeded its memory limit"
                        : "was ended by the program";
  std::fprintf(stderr, "corvalen: the web process of the %s page %s\n", window->label.c_str(), why);
}

// The first time a window that opened hidden is shown, its view gets back the
// compositing it was started without (see create_window).
void on_first_show(GtkWidget* window, gpointer data) {
  auto* page = static_cast<PageWindow*>(data);
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_show), data);
  if (page->view)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(page->view),
                                                     page->shown_policy);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<PageWindow*>(data);
  WindowEvent event{WindowEventKind::close_requested};
  if (window->impl->window_event) window->impl->window_event(window->label, event);
  return event.close_refused ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<PageWindow*>(data);
  window->window = nullptr;
  window->view = nullptr;
  WindowEvent event{WindowEventKind::destroyed};
  if (window->impl->window_event) window->impl->window_event(window->label, event);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* impl = static_cast<GtkHost::Impl*>(data);
  PageWindow* main = impl->find("main");
  if (impl->main_handed_to_automation || !main || !main->view) return nullptr;
  impl->main_handed_to_automation = true;
  return main->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* impl = static_cast<GtkHost::Impl*>(data);
  // A session that lost its driver can be followed by a new one, which gets
  // the main window again.
  impl->main_handed_to_automation = false;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "corvalen-desktop");
  webkit_application_info_set_version(info, 0, 3, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), impl);
}

}  // namespace

void GtkHost::Impl::create_web_context(const std::filesystem::path& state_dir) {
  const auto root = state_dir / "webview";
  const std::string data_dir = (root / "data").string();
  const std::string cache_dir = (root / "cache").string();
  const auto data = adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  web_context = webkit_web_context_new_with_website_data_manager(data.get());
  set_up_web_context(web_context);

  register_page_scheme(web_context, *context->pages, main_page, [this](WebKitWebView* view) {
    const PageWindow* main = find("main");
    return main && main->view == view;
  });
  register_file_scheme(web_context, state_dir,
                       [this](WebKitWebView* view) { return is_own_page(view); });

  // Pages save files through the host's download command, which asks the
  // user where; the web view itself never writes a download anywhere.
  g_signal_connect(web_context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     webkit_download_cancel(download);
                   }),
                   nullptr);

  webkit_web_context_set_automation_allowed(web_context, options.automation);
  if (options.automation) {
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

void GtkHost::Impl::create_window(const WindowConfig& config) {
  auto owned = std::make_unique<PageWindow>();
  PageWindow* page = owned.get();
  page->impl = this;
  page->label = std::string(config.label);
  windows.push_back(std::move(owned));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  page->window = window;
  GtkWindow* w = GTK_WINDOW(window);
  const std::string title(config.title);
  gtk_window_set_title(w, title.c_str());
  gtk_window_set_default_size(w, config.width, config.height);
  gtk_window_set_resizable(w, config.resizable);
  if (config.min_width || config.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = config.min_width.value_or(0);
    geometry.min_height = config.min_height.value_or(0);
    gtk_window_set_geometry_hints(w, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_decorated(w, config.decorations);
  gtk_window_set_keep_above(w, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(w, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(w, config.skip_taskbar);
  gtk_window_set_accept_focus(w, config.focusable);
  gtk_window_set_focus_on_map(w, config.focus);
  if (config.transparent) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window))) {
      gtk_widget_set_visual(window, visual);
    }
    gtk_widget_set_app_paintable(window, TRUE);
  }

  const auto content = adopt(webkit_user_content_manager_new());
  const std::string allowed_pattern = std::string(kPagesOrigin) + "/*";
  const gchar* allow_list[] = {allowed_pattern.c_str(), nullptr};
  const std::string script_source = bridge_script();
  WebKitUserScript* script =
      webkit_user_script_new(script_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);
  if (startup_trace_on()) {
    WebKitUserScript* trace = webkit_user_script_new(
        "window.__cvStartupTrace = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content.get(), trace);
    webkit_user_script_unref(trace);
  }
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_script_message), page);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(),
                                                                         kMessageHandler, nullptr);

  // Later windows share the first one's web process: one page engine for the
  // one origin instead of two.
  WebKitWebView* related = windows.size() > 1 ? windows.front()->view : nullptr;
  page->view = WEBKIT_WEB_VIEW(
      related
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                         content.get(), "is-controlled-by-automation", options.automation, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                         content.get(), "is-controlled-by-automation", options.automation,
                         nullptr));
  // The main window's page is drawn by the processor. The overlay's
  // transparent window keeps the compositor, which is what draws it over a
  // game. Under automation the page stays composited: WebKit's automation
  // takes a window's screenshot from a composited frame and never answers
  // without one.
  WebKitSettings* settings = webkit_web_view_get_settings(page->view);
  set_up_page_settings(settings, !config.transparent && !options.automation);
  // The overlay's window opens hidden and most players never show it: until
  // it is first shown its page is drawn without the compositor, whose layers
  // and buffers would cost the web process some 14 MiB for a window nobody
  // sees. It gets the compositor back just before it first maps.
  if (config.transparent && !config.visible) {
    page->shown_policy = webkit_settings_get_hardware_acceleration_policy(settings);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(window, "show", G_CALLBACK(on_first_show), page);
  }
  if (config.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(page->view, &clear);
  } else {
    // The pages' own background (--cv-bg), shown until their first paint.
    const GdkRGBA dark{5 / 255.0, 9 / 255.0, 12 / 255.0, 1},
        light{244 / 255.0, 247 / 255.0, 248 / 255.0, 1};
    webkit_web_view_set_background_color(page->view, light_background ? &light : &dark);
    const auto css = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(),
                                    light_background ? "window { background-color: #f4f7f8; }"
                                                     : "window { background-color: #05090c; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  if (startup_trace_on()) {
    trace_startup(page->label + " web view created");
    // The page's console on standard output, where its own steps go.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }
  g_signal_connect(page->view, "decide-policy", G_CALLBACK(decide_navigation), page);
  g_signal_connect(page->view, "load-changed", G_CALLBACK(on_load_changed), page);
  g_signal_connect(page->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   page);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(page->view));
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), page);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), page);

  const std::string url = std::string(kPagesOrigin) + "/" + std::string(config.page);
  if (config.visible) {
    webkit_web_view_load_uri(page->view, url.c_str());
    trace_startup(page->label + " load started");
  } else {
    // A hidden window's page would load side by side with the main window's,
    // in the same web process, and slow the first screen down: it waits
    // until the window is shown or a page asks for it (open_held_page).
    hold_page(page->view, page->label, url);
    g_signal_connect(window, "show", G_CALLBACK(+[](GtkWidget*, gpointer view) {
                       open_held_page(WEBKIT_WEB_VIEW(view));
                     }),
                     page->view);
  }
  gtk_widget_show(GTK_WIDGET(page->view));
  if (config.visible) {
    gtk_widget_show(window);
    if (config.focus) gtk_window_present(w);
  } else {
    // A hidden window still exists as a native window, ready to be shown.
    gtk_widget_realize(window);
  }
  trace_startup(page->label + " window shown or realised");
}

GtkHost::GtkHost(GtkHostOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
}

GtkHost::~GtkHost() = default;

void GtkHost::set_page_call_handler(std::function<void(CommandCall)> handler) {
  impl_->page_call = std::move(handler);
}

void GtkHost::set_window_event_handler(
    std::function<void(std::string_view, WindowEvent&)> handler) {
  impl_->window_event = std::move(handler);
}

void GtkHost::set_light_background(bool light) {
  impl_->light_background = light;
}

void GtkHost::set_main_page_handler(
    std::function<void(std::string html, std::function<void(std::string)> answer)> handler) {
  impl_->main_page = std::move(handler);
}

void GtkHost::set_page_left_handler(std::function<void(std::string_view)> handler) {
  impl_->page_left = std::move(handler);
}

Result<int> GtkHost::run(const AppContext& context, const std::filesystem::path& state_dir) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(ErrorCode::Unavailable,
                std::string("failed to open the display") +
                    (display && *display ? std::string(" ") + display : std::string()));
  }
  trace_startup("gtk initialised");
  impl_->context = &context;
  gtk_window_set_default_icon(adopt(make_window_icon()).get());
  impl_->create_web_context(state_dir);
  trace_startup("web context created");
  for (const auto& window : context.config->windows) impl_->create_window(window);
  impl_->loop_running = true;
  gtk_main();
  impl_->loop_running = false;
  return impl_->exit_code;
}

void GtkHost::deliver(std::string_view label, std::string_view event,
                      const std::string& payload_json) {
  impl_->deliver(label, event, payload_json);
}

void GtkHost::exit(int code) {
  invoke_on_main([impl = impl_.get(), code] {
    impl->exit_code = code;
    if (impl->loop_running && gtk_main_level() > 0) {
      gtk_main_quit();
    } else {
      std::exit(code);
    }
  });
}

std::unique_ptr<platform::Desktop> GtkHost::make_desktop() {
  return std::make_unique<GtkDesktop>([impl = impl_.get()] { return impl->native_windows(); });
}

overlay::OverlayPlatform GtkHost::make_overlay_platform(platform::GlobalShortcuts& shortcuts) {
  return gtk::make_overlay_platform([impl = impl_.get()] { return impl->native_windows(); },
                                    shortcuts);
}

std::shared_ptr<report::CaptureBackend> GtkHost::make_report_capture() {
  return platform::x11::make_x11_capture(
      "", [impl = impl_.get()](std::string_view label) { return impl->capture_window(label); });
}

void post_to_main(std::function<void()> task) {
  invoke_on_main(std::move(task));
}

void post_to_main_first(std::function<void()> task) {
  invoke_on_main(std::move(task), G_PRIORITY_HIGH);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace corvalen::desktop::gtk
