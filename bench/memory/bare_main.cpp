// The least a WebKitGTK program costs: one window, one web view, a one-line
// page on the interface's own background colour. The memory benchmark measures
// the program against it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

int main() {
  gtk_init(nullptr, nullptr);
  // Its own fresh data and cache folders, like the program on a fresh state
  // folder, so neither side starts from the other's caches.
  const char* state = std::getenv("CORVALEN_DESKTOP_STATE_DIR");
  const std::string base = std::string(state ? state : "/tmp") + "/bare";
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                      "base-cache-directory", (base + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(
      WEBKIT_WEB_VIEW(view),
      "<!doctype html><body style=\"margin:0;padding:2rem;background:#05090c;color:#e8f4f6;"
      "font:16px sans-serif\">Corvalen</body>",
      "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
