// The least a WebKitGTK program costs: one window, one web view, a one-line
// page on the interface's own background colour, with the program's own web
// context and view settings (drawn by the processor, no WebGL, no page cache,
// no old-style databases), so the floor draws the way the program does. The
// memory benchmark measures the program against it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gtk/page_settings.hpp"

namespace {

// The program's start-up steps, on its clock and in its words, with
// CORVALEN_STARTUP_TRACE set: the benchmark lines the two up.
void trace(const char* step) {
  static const bool on = [] {
    const char* value = std::getenv("CORVALEN_STARTUP_TRACE");
    return value && *value && std::string(value) != "0";
  }();
  if (!on) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "startup-trace %.1f host %s\n",
               static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6,
               step);
}

}  // namespace

int main() {
  trace("main");
  gtk_init(nullptr, nullptr);
  trace("gtk initialised");
  // Its own fresh data and cache folders, like the program on a fresh state
  // folder, so neither side starts from the other's caches.
  const char* state = std::getenv("CORVALEN_DESKTOP_STATE_DIR");
  const std::string base = std::string(state ? state : "/tmp") + "/bare";
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                      "base-cache-directory", (base + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  corvalen::desktop::gtk::set_up_web_context(context);
  trace("web context created");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  corvalen::desktop::gtk::set_up_page_settings(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                               true);
  trace("main web view created");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(
      WEBKIT_WEB_VIEW(view),
      "<!doctype html><body style=\"margin:0;padding:2rem;background:#05090c;color:#e8f4f6;"
      "font:16px sans-serif\">Corvalen</body>",
      "about:blank");
  trace("main load started");
  gtk_widget_show_all(window);
  trace("main window shown or realised");
  gtk_main();
  return 0;
}
