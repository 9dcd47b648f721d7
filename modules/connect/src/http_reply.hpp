#pragma once

// What one answer to a managed HTTP request leads to: the reply the pages get,
// the next request of a redirect that stays on the same https server, or the
// refusal of one that does not. Plain data in, plain data out, so the rules
// are tested and fuzzed without a network.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/url/url.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "corvalen/connect/managed_http.hpp"

namespace corvalen::connect {

struct HttpRequest {
  boost::urls::url url;
  boost::beast::http::verb method = boost::beast::http::verb::post;
  std::optional<std::string> body;
};

using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// A redirect not followed; its words go after "could not be reached: ".
struct RedirectRefused {
  std::string description;
};

using ReplyStep = std::variant<ManagedHttpReply, HttpRequest, RedirectRefused>;

// `name` is the server the request is for; `may_redirect` is false once the
// redirects allowed are used up.
ReplyStep handle_reply(std::string_view name, const HttpRequest& request,
                       const HttpResponse& response, bool may_redirect);

}  // namespace corvalen::connect
