// The pages' own scheme and file addresses. Our pages load attachments,
// profile pictures and captures through "corvalen-file://localhost/<escaped
// path>"; only our own pages get answers, and only for files in the pages'
// file scope.
#include "platform/gtk/schemes.hpp"

#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "assets/serve.hpp"
#include "context/app_config.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "services/file_scope.hpp"
#include "shell/link_rule.hpp"

namespace corvalen::desktop::gtk {
namespace {

// Pictures, fonts and media come only from the pages themselves, data: and
// the file scheme, so a server's text (a colour, a banner) that slips into a
// style can make no request. The pages reach a community server themselves
// only over https/wss, or plainly on this computer (a local server, the
// device bridge); every other server is reached through the host.
// Inline style attributes stay allowed: React and the first frame's markup
// set them, and with the sources above they cannot fetch anything.
constexpr char kContentPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: corvalen-file:; font-src 'self' data: corvalen-file:; "
    "media-src 'self' data: corvalen-file:; "
    "connect-src 'self' corvalen-file: https: wss: http://127.0.0.1:* ws://127.0.0.1:* "
    "http://localhost:* ws://localhost:*; "
    "frame-src 'none'; object-src 'none'; base-uri 'none'";
static_assert(services::kFileScheme == "corvalen-file", "the content policy names the file scheme");

struct SchemeState {
  std::filesystem::path state_dir;
  std::function<bool(WebKitWebView*)> is_own_page;
};

void refuse(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  const GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void refuse(WebKitURISchemeRequest* request) {
  refuse(request, G_IO_ERROR_PERMISSION_DENIED, "Not a file the page may load");
}

// Answers with 200, the stream's bytes and the given headers.
void finish(WebKitURISchemeRequest* request, GInputStream* stream, gint64 size,
            const std::string& content_type,
            std::initializer_list<std::pair<const char*, const char*>> headers) {
  const auto response = adopt(webkit_uri_scheme_response_new(stream, size));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* fields = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(fields, name, value);
  webkit_uri_scheme_response_set_http_headers(response.get(), fields);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct PageSchemeState {
  const assets::EmbeddedAssetSet* pages;
  MainPageHandler main_page;
  std::function<bool(WebKitWebView*)> is_main_view;
};

void answer_page(WebKitURISchemeRequest* request, std::string body, std::string_view content_type) {
  const gsize size = body.size();
  auto* held = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      held->data(), size, [](gpointer p) { delete static_cast<std::string*>(p); }, held);
  const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  // Only our own scripts run, never inline or evaluated ones, and no frame or
  // plugin is loaded: nothing but the page itself can reach the bridge.
  finish(request, stream.get(), static_cast<gint64>(size), std::string(content_type),
         {{"Content-Security-Policy", kContentPolicy}});
}

// The main window's entry page, under whichever address the window asks for
// it (its own routes fall back to it): one page, whatever the address.
bool is_main_page_request(const PageSchemeState& state, WebKitURISchemeRequest* request,
                          const assets::ServedPage& page) {
  if (!state.main_page || !state.is_main_view || page.key != "/index.html") return false;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  return view && state.is_main_view(view);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const PageSchemeState*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<assets::ServedPage> page;
  if (uri && is_own_page_uri(uri)) {
    page = assets::serve_embedded_page(*state->pages, path ? path : "/");
  }
  if (!page) return refuse(request, G_IO_ERROR_NOT_FOUND, "Not found");
  if (!is_main_page_request(*state, request, *page))
    return answer_page(request, std::move(page->body), page->content_type);

  // The request is finished later, from the main loop: it is held until then.
  std::shared_ptr<WebKitURISchemeRequest> held(
      WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { g_object_unref(r); });
  state->main_page(std::move(page->body), [held, type = page->content_type](std::string html) {
    answer_page(held.get(), std::move(html), type);
  });
}

void on_file_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* address = webkit_uri_scheme_request_get_path(request);
  if (!view || !state->is_own_page(view) || !address) return refuse(request);
  const auto path = services::path_of_file_address(address);
  if (!path) return refuse(request);
  auto file = services::open_scoped_file(state->state_dir, *path);
  if (!file) return refuse(request);

  const std::string content_type(services::scoped_content_type(file->real_path()));
  const auto size = static_cast<gint64>(file->size());
  const auto stream = adopt(g_unix_input_stream_new(file->release(), TRUE));
  const std::string origin(kPagesOrigin);
  finish(request, stream.get(), size, content_type,
         {{"Access-Control-Allow-Origin", origin.c_str()},
          {"X-Content-Type-Options", "nosniff"},
          {"Cache-Control", "no-store"}});
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const assets::EmbeddedAssetSet& pages,
                          MainPageHandler main_page,
                          std::function<bool(WebKitWebView*)> is_main_view) {
  const std::string scheme(kPagesScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), &on_page_request,
      new PageSchemeState{&pages, std::move(main_page), std::move(is_main_view)},
      [](gpointer data) { delete static_cast<PageSchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void register_file_scheme(WebKitWebContext* context, std::filesystem::path state_dir,
                          std::function<bool(WebKitWebView*)> is_own_page) {
  const std::string scheme(services::kFileScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), &on_file_request,
      new SchemeState{std::move(state_dir), std::move(is_own_page)},
      [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure, so that our secure pages may load from it; CORS-enabled, so that
  // fetch() from our origin works as well as <img>.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace corvalen::desktop::gtk
