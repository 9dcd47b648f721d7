#include "http_reply.hpp"
#include "sanitizer_warnings.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/url/parse.hpp>

namespace corvalen::connect {
namespace {

namespace http = boost::beast::http;
namespace urls = boost::urls;

bool is_redirect(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool is_plain_address(std::string_view text) {
  static constexpr std::string_view kMarks = "-._~:/?#@!$&'()*+,;=%";
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 kMarks.find(c) != std::string_view::npos;
    if (!plain) return false;
  }
  auto colon = text.find(':');
  return colon == std::string_view::npos || colon > text.find_first_of("/?#") ||
         text.substr(colon + 1).starts_with("//");
}

}  // namespace

ReplyStep handle_reply(std::string_view name, const HttpRequest& request,
                       const HttpResponse& response, bool may_redirect) {
  unsigned status = response.result_int();
  auto location = response.find(http::field::location);
  if (!is_redirect(status) || location == response.end()) {
    auto json = json::parse(response.body());
    return ManagedHttpReply{static_cast<std::uint16_t>(status),
                            json ? std::move(*json) : json::Value()};
  }
  if (!may_redirect) return RedirectRefused{"too many redirects"};
  // Only the characters an address may hold, no brackets (they stand only
  // around an IPv6 address, which no server name of ours is), and a scheme
  // only with an authority after it: this Boost.URL asserts on a scheme
  // followed by other things ("http:[", "http:>", "http:#"), which would end
  // the program.
  if (!is_plain_address(location->value()))
    return RedirectRefused{"the redirect's address does not read"};
  auto reference = urls::parse_uri_reference(location->value());
  if (!reference) return RedirectRefused{reference.error().message()};
  urls::url next;
  if (auto resolved = urls::resolve(request.url, *reference, next); !resolved)
    return RedirectRefused{resolved.error().message()};
  if (next.scheme_id() != urls::scheme::https)
    return RedirectRefused{"a redirect to an address that is not https was refused"};
  if (next.has_userinfo() || next.encoded_authority() != name)
    return RedirectRefused{"a redirect to another server was refused"};
  next.remove_fragment();
  HttpRequest following{std::move(next), request.method, request.body};
  if (status == 301 || status == 302 || status == 303) {
    following.method = http::verb::get;
    following.body.reset();
  }
  return following;
}

}  // namespace corvalen::connect
