// Feeds arbitrary bytes, as a server's answer on the wire, to the HTTP parser
// and what a managed request makes of the answer: each must end in a refusal,
// a reply or a redirect, never in a crash, a hang or a leak, and a redirect
// that is followed must stay on the same server over https.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/url/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http_reply.hpp"

namespace {

namespace http = boost::beast::http;
namespace urls = boost::urls;
using namespace corvalen::connect;

constexpr std::string_view kServer = "alpha.test";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte says whether redirects are used up, the rest is the answer.
  const bool may_redirect = (data[0] & 1) != 0;
  http::response_parser<http::string_body> parser;
  parser.eager(true);
  boost::system::error_code error;
  std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);
  // In pieces, as the network hands them over.
  while (!wire.empty() && !parser.is_done()) {
    std::size_t used = parser.put(boost::asio::buffer(wire.data(), wire.size()), error);
    if (error == http::error::need_more) break;
    if (error) return 0;
    if (used == 0) break;
    wire.remove_prefix(used);
  }
  if (!parser.is_done()) {
    // The end of the stream, as the reader hands it on: only after a start.
    if (!parser.got_some()) return 0;
    parser.put_eof(error);
    if (error || !parser.is_done()) return 0;
  }
  HttpRequest request{urls::url(urls::parse_uri("https://alpha.test/a/b?c=1").value()),
                      http::verb::post, std::string("{}")};
  auto step = handle_reply(kServer, request, parser.get(), may_redirect);
  if (auto* next = std::get_if<HttpRequest>(&step)) {
    if (!may_redirect || next->url.scheme_id() != urls::scheme::https ||
        next->url.encoded_authority() != kServer || next->url.has_userinfo() ||
        next->url.has_fragment())
      std::abort();
  }
  return 0;
}
