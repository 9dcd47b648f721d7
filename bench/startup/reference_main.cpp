// The smallest WebKitGTK program that shows our page: one window, one web
// view, the same embedded page on the same scheme, with the program's own web
// context and view settings. The start-up benchmark compares the program
// against it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/embedded_assets.hpp"
#include "assets/serve.hpp"
#include "platform/gtk/page_settings.hpp"

namespace {

// Answers a page request from the embedded assets, with no file or network access here; a path
// that has no asset ends the request with a not-found error.
void serve(WebKitURISchemeRequest* request, gpointer) {
  using namespace corvalen::desktop::assets;
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto page = serve_embedded_page(embedded_front_end(), path ? path : "/");
  if (!page) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream only borrows these bytes and may be read after this function returns, so the body
  // moves to the heap instead of staying in the local page.
  auto* body = new std::string(std::move(page->body));
  GInputStream* stream =
      g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()), nullptr);
  // Ties the string's life to the stream: it is deleted when the stream's last reference goes, so
  // it must not be freed anywhere else.
  g_object_set_data_full(G_OBJECT(stream), "body", body,
                         [](gpointer p) { delete static_cast<std::string*>(p); });
  const std::string type(page->content_type);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body->size()),
                                   type.c_str());
  // Drops only this function's reference; the request holds its own while it reads. Body may be
  // gone after this, so its size is taken above.
  g_object_unref(stream);
}

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  const char* state = std::getenv("CORVALEN_DESKTOP_STATE_DIR");
  // The benchmark sets this variable to one temporary folder for all its rounds, so the warm-up
  // run's data and cache are there for the later ones.
  const std::string base = std::string(state ? state : "/tmp") + "/reference";
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", (base + "/data").c_str(),
                                      "base-cache-directory", (base + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  corvalen::desktop::gtk::set_up_web_context(context);
  webkit_web_context_register_uri_scheme(context, "corvalen", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "corvalen");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 720);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  corvalen::desktop::gtk::set_up_page_settings(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                               true);
  // Connected before the load starts, so that its end cannot be missed.
  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     // The benchmark stops its clock at a line equal to "loaded", so the text must
                     // match exactly. Standard error is unbuffered, so the line leaves at once.
                     if (event == WEBKIT_LOAD_FINISHED) std::fputs("loaded\n", stderr);
                   }),
                   nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "corvalen://localhost/index.html");
  gtk_widget_show_all(window);
  // Runs until the window is destroyed; under the benchmark, SIGTERM ends the process here after
  // the memory reading.
  gtk_main();
  return 0;
}
