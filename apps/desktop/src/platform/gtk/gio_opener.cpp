// Opening files with GIO: the default application for the file's type is
// started directly from its desktop entry, never through a shell.
#include "platform/gtk/gtk_desktop.hpp"

namespace corvalen::desktop::gtk {
namespace {

using Done = std::function<void(std::expected<void, std::string>)>;

// Owns the callback and frees it after the one answer, whether the launch worked or not.
void on_launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &error)) return (*done)({});
  std::string reason = error ? error->message : "the system gave no reason";
  if (error) g_error_free(error);
  (*done)(std::unexpected(std::move(reason)));
}

class GioOpener final : public platform::Opener {
 public:
  // The path must be absolute, or no URI can be made of it. In that case done runs before this
  // returns; otherwise it runs later from the event loop.
  void open_path(const std::string& path, Done done) override {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
      std::string reason = error ? error->message : "not a local path";
      if (error) g_error_free(error);
      return done(std::unexpected(std::move(reason)));
    }
    GdkDisplay* display = gdk_display_get_default();
    // Ties the launch to the current display; without a display the program is started with no
    // context.
    GAppLaunchContext* context =
        display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
    g_app_info_launch_default_for_uri_async(uri, context, nullptr, &on_launched,
                                            new Done(std::move(done)));
    // The launch keeps what it needs of the context and the URI, so both are released while it is
    // still under way.
    if (context) g_object_unref(context);
    g_free(uri);
  }
};

}  // namespace

std::unique_ptr<platform::Opener> make_opener() {
  return std::make_unique<GioOpener>();
}

}  // namespace corvalen::desktop::gtk
