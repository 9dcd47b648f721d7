// File addresses: our pages load attachments, profile pictures and captures
// through "corvalen-file://localhost/<escaped path>". Only our own pages get
// answers, and only for files in the pages' file scope.
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <corvalen/store/state_dir.hpp>

#include <string>

#include "context/app_config.hpp"
#include "platform/gtk/gtk_desktop.hpp"
#include "services/file_scope.hpp"

namespace corvalen::desktop::gtk {
namespace {

// Lives as long as the scheme's registration, which deletes it through the destroy callback.
struct SchemeState {
  std::function<bool(WebKitWebView*)> is_own_page;
};

// Every refusal carries the same error, so a page cannot tell a missing file from one outside its
// scope.
void refuse(WebKitURISchemeRequest* request) {
  GError* error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "Not a file the page may load");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Checks the asking view first, then the address, then the scope, and touches the file system for
// the file only once the first two have passed. An accepted request gets the whole file with
// status 200.
void on_file_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* address = webkit_uri_scheme_request_get_path(request);
  if (!view || !state->is_own_page(view) || !address) return refuse(request);
  const auto path = services::path_of_file_address(address);
  const auto state_dir = store::resolve_state_dir();
  if (!path || !state_dir) return refuse(request);
  // What is served afterwards comes from this opened file, not from a second lookup of the path,
  // so the file checked and the file sent are the same.
  auto file = services::open_scoped_file(*state_dir, *path);
  if (!file) return refuse(request);

  const std::string content_type(services::scoped_content_type(file->real_path()));
  // Type and size are read before release() gives the descriptor away.
  const auto size = static_cast<gint64>(file->size());
  // TRUE makes the stream the owner of the descriptor, which it closes when it goes.
  GInputStream* stream = g_unix_input_stream_new(file->release(), TRUE);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  const std::string origin(kPagesOrigin);
  // Lets fetch() from the pages' origin read the body; nosniff holds WebKit to the content type
  // given above, and no-store keeps the file out of its cache.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response holds its own reference to the stream and the request to the response, so ours
  // can go while the file is still being read.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_file_scheme(WebKitWebContext* context,
                          std::function<bool(WebKitWebView*)> is_own_page) {
  const std::string scheme(services::kFileScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), &on_file_request, new SchemeState{std::move(is_own_page)},
      [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so that our secure pages may load from it; CORS-enabled, so that
  // fetch() from our origin works as well as <img>.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // Takes effect together with the Access-Control-Allow-Origin header that on_file_request sends.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace corvalen::desktop::gtk
