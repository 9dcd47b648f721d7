/*
 * Sends a JSON body by POST to a path on a named https server and hands the answer, or the reason
 * there is none, to a callback. managed_http checks the path, picks the trust roots and address,
 * and starts the post coroutine on a new strand. That coroutine runs one_hop for each request and
 * lets handle_reply decide whether the response ends the exchange, is refused or leads to another
 * hop. One timer covers the hops together and closes the current socket when it fires; it shares
 * the strand with the coroutine, so their common state needs no lock.
 */
#include "corvalen/connect/managed_http.hpp"
#include "sanitizer_warnings.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url.hpp>

#include "address.hpp"
#include "corvalen/connect/trust_roots.hpp"
#include "http_reply.hpp"
#include "once.hpp"
#include "tls_client.hpp"

namespace corvalen::connect {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace urls = boost::urls;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Strand = asio::strand<asio::io_context::executor_type>;
using TlsStream = asio::ssl::stream<asio::basic_stream_socket<tcp, Strand>>;

// The searches cover the whole text, query included, so "/a?u=x//y" is refused as well as "/a//b".
bool is_path(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find("..") == std::string_view::npos &&
         path.find("//") == std::string_view::npos;
}

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-encodes what may not stand in a path or query as it is; escapes
// already there are kept.
std::string encode_target(std::string_view path) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?#";
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 kKept.find(c) != std::string_view::npos;
    // A percent sign is kept only before two hex digits: "%20" stays, while "%zz" becomes "%25zz".
    // The length test comes first so that one at the end reads nothing past the text.
    bool escape = c == '%' && i + 2 < path.size() && is_hex(path[i + 1]) && is_hex(path[i + 2]);
    if (plain || escape) {
      out += c;
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Where char is signed, a byte above 127 is negative and would give a negative index; as
      // unsigned, 0xC3 gives 12 and 3, written "%C3".
      auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

struct Unreached {
  ErrorCode code;
  std::string description;
};

// An https address whose authority is exactly the server name, with no user part.
Result<urls::url> server_url(std::string_view name, std::string_view target) {
  std::string text = "https://" + std::string(name) + std::string(target);
  auto parsed = urls::parse_uri(text);  // a view into `text`
  if (!parsed) return fail(ErrorCode::Invalid, parsed.error().message());
  urls::url url(*parsed);
  // The name was pasted into the address, so a slash or an at sign in it could shift where the
  // authority ends. Comparing the parsed authority with the name catches this: "a/b" parses to the
  // authority "a".
  if (url.has_userinfo() || url.encoded_authority() != name || url.encoded_host().empty())
    return fail(ErrorCode::Invalid, "the address names another server");
  return url;
}

using Request = HttpRequest;

// Shared by the timer handler and the hops, and held by shared_ptr because the handler can still
// run, with a cancel error, after post has ended.
struct HopDeadline {
  bool expired = false;
  std::shared_ptr<TlsStream> current;
};

using Response = HttpResponse;

// Opens a new connection, sends one request and reads one response. The reference parameters point
// into post's frame, which stays alive while it awaits this coroutine.
asio::awaitable<std::expected<Response, Unreached>> one_hop(Strand strand, const Request& request,
                                                            std::optional<tcp::endpoint> fixed,
                                                            const SharedRoots& roots,
                                                            std::shared_ptr<HopDeadline> deadline) {
  error_code error;
  auto with_error = asio::redirect_error(asio::use_awaitable, error);
  auto unreached = [](ErrorCode code, std::string text) {
    return std::unexpected(Unreached{code, std::move(text)});
  };

  std::string host(request.url.encoded_host());
  // The encoded form of an IPv6 host has brackets, which a name lookup does not take; host_address
  // gives it without them.
  if (request.url.host_type() == urls::host_type::ipv6)
    host = std::string(request.url.host_address());
  std::string port = request.url.has_port() ? std::string(request.url.port()) : "443";

  std::vector<tcp::endpoint> endpoints;
  // A fixed endpoint skips the lookup and serves redirects too, which works because handle_reply
  // follows only those with the same authority.
  if (fixed) {
    endpoints.push_back(*fixed);
  } else {
    tcp::resolver resolver(strand);
    auto results = co_await resolver.async_resolve(host, port, with_error);
    if (error) co_return unreached(ErrorCode::Unavailable, error.message());
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
  }

  auto tls = client_tls(roots);
  if (!tls) co_return unreached(tls.error().code, tls.error().message);
  auto context = std::make_shared<asio::ssl::context>(std::move(*tls));
  auto stream = std::make_shared<TlsStream>(strand, *context);
  // From here the timer can close this stream. If it fired during the lookup it had no stream of
  // this hop to close, so the flag is tested next, with no await between.
  deadline->current = stream;
  if (deadline->expired) co_return unreached(ErrorCode::Timeout, "");

  std::string last_error = "could not resolve to any address";
  bool connected = false;
  for (const auto& endpoint : endpoints) {
    error_code ignored;
    // A failed attempt leaves the socket open for its address family. Closing it lets
    // async_connect open it afresh, so an IPv4 address can follow an IPv6 one.
    stream->lowest_layer().close(ignored);
    co_await stream->lowest_layer().async_connect(endpoint, with_error);
    if (!error) {
      connected = true;
      break;
    }
    last_error = error.message();
  }
  if (!connected) co_return unreached(ErrorCode::Unavailable, last_error);

  if (auto named = set_server_name(stream->native_handle(), host); !named)
    co_return unreached(named.error().code, named.error().message);
  co_await stream->async_handshake(asio::ssl::stream_base::client, with_error);
  if (error) {
    bool refused = SSL_get_verify_result(stream->native_handle()) != X509_V_OK;
    co_return unreached(refused ? ErrorCode::Unauthorized : ErrorCode::Unavailable,
                        handshake_error(stream->native_handle(), error));
  }

  http::request<http::string_body> message{request.method, request.url.encoded_target(), 11};
  message.set(http::field::host, request.url.encoded_authority());
  if (request.body) {
    message.set(http::field::content_type, "application/json");
    message.body() = *request.body;
  }
  message.prepare_payload();
  co_await http::async_write(*stream, message, with_error);
  if (error) co_return unreached(ErrorCode::Unavailable, error.message());

  beast::flat_buffer buffer;
  Response response;
  co_await http::async_read(*stream, buffer, response, with_error);
  if (error) co_return unreached(ErrorCode::Unavailable, error.message());
  error_code ignored;
  stream->lowest_layer().close(ignored);
  co_return response;
}

asio::awaitable<std::expected<ManagedHttpReply, Unreached>> post(Strand strand, std::string name,
                                                                 Request request,
                                                                 std::optional<tcp::endpoint> fixed,
                                                                 SharedRoots roots,
                                                                 HttpOptions options) {
  auto deadline = std::make_shared<HopDeadline>();
  asio::steady_timer timer(strand);
  // Started once, before the loop, so request_limit bounds the redirects together, not each hop.
  timer.expires_after(options.request_limit);
  timer.async_wait([deadline](const error_code& waited) {
    if (waited) return;
    deadline->expired = true;
    if (deadline->current) {
      error_code ignored;
      deadline->current->lowest_layer().close(ignored);
    }
  });
  auto too_long = [] {
    return std::unexpected(Unreached{ErrorCode::Timeout, "the request took too long"});
  };

  for (int redirects = 0;; ++redirects) {
    auto response = co_await one_hop(strand, request, fixed, roots, deadline);
    // Tested before the response, because a socket closed by the timer makes one_hop fail with an
    // ordinary network error that would hide the timeout.
    if (deadline->expired) co_return too_long();
    if (!response) co_return std::unexpected(response.error());
    // With max_redirects at 3, the first three responses may redirect and a fourth redirect is
    // refused.
    auto step = handle_reply(name, request, *response, redirects < options.max_redirects);
    if (auto* reply = std::get_if<ManagedHttpReply>(&step)) {
      timer.cancel();
      co_return std::move(*reply);
    }
    if (auto* refused = std::get_if<RedirectRefused>(&step))
      co_return std::unexpected(Unreached{ErrorCode::Protocol, std::move(refused->description)});
    request = std::get<HttpRequest>(std::move(step));
  }
}

}  // namespace

// Failures found before the coroutine starts call done inside this call, while the coroutine's
// result comes later from the strand. A caller must be ready for both.
void managed_http(NetRuntime& runtime, std::string_view name, std::string_view path,
                  const json::Value& body, const std::optional<server_identity::LocalZone>& zone,
                  const HttpOptions& options, HttpDone done) {
  auto unreachable = [name = std::string(name)](ErrorCode code, std::string_view description) {
    return fail(code, name + " could not be reached: " + std::string(description));
  };
  if (!is_path(path))
    return done(
        fail(ErrorCode::Invalid, std::string(path) + " is not a path on " + std::string(name)));

  SharedRoots roots = public_roots();
  std::optional<tcp::endpoint> fixed;
  if (zone) {
    auto authority = authority_roots(zone->authority_pem);
    if (!authority) return done(std::unexpected(authority.error()));
    // The zone's authority replaces the public roots; it is not added to them.
    roots = std::move(*authority);
    auto address = server_identity::resolve_in_zone(*zone, name);
    if (!address) return done(fail(ErrorCode::NotFound, std::string(name) + " does not resolve"));
    fixed = literal_endpoint(*address);
  }

  auto url = server_url(name, encode_target(path));
  if (!url) return done(unreachable(url.error().code, url.error().message));
  // encode_target keeps '#', so a fragment can get this far, but it has no place in an HTTP
  // request.
  url->remove_fragment();
  Request request{std::move(*url), http::verb::post, json::write_compact(body)};

  // The runtime dropping the request unfinished (it was stopped) still answers.
  Once<Result<ManagedHttpReply>> once(std::move(done), [] -> Result<ManagedHttpReply> {
    return fail(ErrorCode::Internal, "the request did not finish");
  });
  auto strand = asio::make_strand(runtime.context());
  asio::co_spawn(strand, post(strand, std::string(name), std::move(request), fixed, roots, options),
                 [once, unreachable](std::exception_ptr thrown,
                                     std::expected<ManagedHttpReply, Unreached> result) {
                   // Tested first because after an exception Asio passes a default-constructed
                   // result, which holds a value and would be reported as a reply.
                   if (thrown) return once(fail(ErrorCode::Internal, "the request did not finish"));
                   if (result) return once(std::move(*result));
                   once(unreachable(result.error().code, result.error().description));
                 });
}

}  // namespace corvalen::connect
