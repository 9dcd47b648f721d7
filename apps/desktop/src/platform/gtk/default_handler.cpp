/*
 * Hands a file to the desktop's default program in one synchronous pass: the path is made
 * absolute, turned into a URI and launched, and the step that fails decides the error code.
 */
#include "platform/gtk/default_handler.hpp"

#include <memory>

#include "platform/gtk/gtk_desktop.hpp"

#include <gio/gio.h>

#include <system_error>

namespace corvalen::desktop::gtk {

namespace {

// Takes over the error and frees it, so the caller must not use it afterwards; null gives a
// general text.
std::string take_message(GError* error) {
  std::string text = error ? error->message : "the file could not be opened";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

Result<void> launch_default_handler(const std::filesystem::path& file) {
  std::error_code ec;
  // g_filename_to_uri refuses relative paths. The file need not exist for this step.
  const auto absolute = std::filesystem::absolute(file, ec);
  if (ec) return fail(ErrorCode::Io, ec.message());
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &error);
  if (!uri) return fail(ErrorCode::Invalid, take_message(error));
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) return fail(ErrorCode::Unavailable, take_message(error));
  return {};
}

}  // namespace corvalen::desktop::gtk

namespace corvalen::desktop::gtk {
namespace {

class GioOpener final : public platform::Opener {
 public:
  Result<void> open_with_default_handler(const std::filesystem::path& file) override {
    return launch_default_handler(file);
  }
};

}  // namespace

std::unique_ptr<platform::Opener> make_opener() {
  return std::make_unique<GioOpener>();
}

}  // namespace corvalen::desktop::gtk
