#include "platform/gtk/default_handler.hpp"

#include <gio/gio.h>

#include <system_error>

namespace corvalen::desktop::gtk {

namespace {

std::string take_message(GError* error) {
  std::string text = error ? error->message : "the file could not be opened";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

std::expected<void, std::string> launch_default_handler(const std::filesystem::path& file) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(file, ec);
  if (ec) return std::unexpected(ec.message());
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(absolute.c_str(), nullptr, &error);
  if (!uri) return std::unexpected(take_message(error));
  const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!launched) return std::unexpected(take_message(error));
  return {};
}

}  // namespace corvalen::desktop::gtk
