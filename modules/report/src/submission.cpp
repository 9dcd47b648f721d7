/*
 * Checks that a queued report may be sent and posts it as JSON over HTTP or HTTPS.
 * prepare_submission compares the caller's envelope with the stored record and swaps in the stored
 * report, attachments included. post_report then parses the destination and runs one Exchange,
 * which resolves, connects, does a TLS handshake when needed, writes the request and reads the
 * answer. An HTTP error status is still a reply; an Error means that the report was refused or the
 * exchange broke down.
 */
#include "corvalen/report/submission.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "corvalen/report/payload_hash.hpp"
#include "corvalen/report/store.hpp"

namespace corvalen::report {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Names other than "localhost" are not looked up, so a host name that resolves to a loopback
// address still returns false.
bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  boost::system::error_code ec;
  const auto address = asio::ip::make_address(std::string(host), ec);
  return !ec && address.is_loopback();
}

// An attachment with a size but no content has been emptied. One that really is empty has zero
// bytes and does not count.
bool needs_stored_contents(const BugReport& report) {
  for (const auto& a : report.attachments)
    if (a.content.empty() && a.bytes > 0) return true;
  return false;
}

std::string not_sent(std::string_view why) {
  return "this report " + std::string(why) + ", so it was not sent";
}

// One exchange on a private io_context run by the calling thread; every step
// is bounded by the connection limit or the whole-exchange deadline.
class Exchange {
 public:
  // The deadline is fixed here, so time spent on an early step leaves less for the later ones.
  Exchange(const Destination& d, const SubmitTimings& timings)
      : dest_(d), timings_(timings), deadline_(Clock::now() + timings.total) {}

  Result<ReportSubmitReply> run(std::string body) {
    tcp::resolver resolver(ioc_);
    boost::system::error_code ec;
    const auto endpoints = resolver.resolve(dest_.host, dest_.port, ec);
    if (ec) return failure("could not find " + dest_.host, ec);

    http::request<http::string_body> request{http::verb::post, dest_.target, 11};
    request.set(http::field::host, host_header());
    request.set(http::field::content_type, "application/json");
    request.body() = std::move(body);
    // Sets Content-Length from the body, so it has to come after the body is in place.
    request.prepare_payload();

    if (!dest_.tls) {
      beast::tcp_stream stream(ioc_);
      if (auto c = connect(stream, endpoints); !c) return std::unexpected(c.error());
      // A plain connection has no layer beneath it, so the same stream also serves as the one that
      // carries the timeout.
      return exchange(stream, stream, request);
    }
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_default_verify_paths(ec);
    // The peer's certificate chain must verify, and the callback below also ties the certificate
    // to the host name; a valid certificate for another host fails the handshake.
    tls.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> stream(ioc_, tls);
    stream.set_verify_callback(asio::ssl::host_name_verification(dest_.host));
    // Server name indication carries DNS names only, so it is left out for an IP address. It must
    // be set before the handshake, which sends it.
    if (!is_ip(dest_.host))
      SSL_ctrl(stream.native_handle(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
               const_cast<char*>(dest_.host.c_str()));
    if (auto c = connect(beast::get_lowest_layer(stream), endpoints); !c)
      return std::unexpected(c.error());
    // connect() left its own, possibly shorter, limit on the stream, so the handshake needs the
    // overall deadline set again.
    beast::get_lowest_layer(stream).expires_at(deadline_);
    stream.async_handshake(asio::ssl::stream_base::client, [&](auto e) { ec = e; });
    if (auto r = drive(ec); !r)
      return failure("could not open a secure connection to " + dest_.host, ec);
    return exchange(stream, beast::get_lowest_layer(stream), request);
  }

 private:
  static bool is_ip(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
  }

  // parse_destination strips the brackets from an IPv6 address, and the header needs them back:
  // host "::1" with port "8080" becomes "[::1]:8080".
  std::string host_header() const {
    const std::string host =
        dest_.host.find(':') != std::string::npos ? "[" + dest_.host + "]" : dest_.host;
    return host + ":" + dest_.port;
  }

  // Runs the context until the pending operation completes; false on its error.
  bool drive(const boost::system::error_code& ec) {
    // A context that has run out of work stays stopped, and without the restart the next run()
    // would return at once with the new operation unfinished.
    ioc_.restart();
    ioc_.run();
    return !ec;
  }

  std::unexpected<Error> failure(std::string what, const boost::system::error_code& ec) {
    if (ec == beast::error::timeout)
      return fail(ErrorCode::Timeout, what + ": the receiver did not answer in time");
    return fail(ErrorCode::Unavailable, what + ": " + ec.message());
  }

  Result<void> connect(beast::tcp_stream& stream, const tcp::resolver::results_type& endpoints) {
    boost::system::error_code ec;
    // The connect limit cannot extend the overall one. With 30 s in total and 10 s to connect, a
    // connect begun at 25 s ends at 30 s, not 35 s.
    const auto connect_deadline = std::min(deadline_, Clock::now() + timings_.connect);
    stream.expires_at(connect_deadline);
    stream.async_connect(endpoints, [&](auto e, auto) { ec = e; });
    if (!drive(ec)) return failure("could not connect to " + dest_.host, ec);
    return {};
  }

  // `stream` carries the data and may be a TLS stream; `lowest` is the TCP stream beneath it,
  // where the deadline is set.
  template <class Stream>
  Result<ReportSubmitReply> exchange(Stream& stream, beast::tcp_stream& lowest,
                                     http::request<http::string_body>& request) {
    boost::system::error_code ec;
    lowest.expires_at(deadline_);
    http::async_write(stream, request, [&](auto e, auto) { ec = e; });
    if (!drive(ec)) return failure("could not send the report to " + dest_.host, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Bounds the memory one answer can take; a body over 16 MiB ends the read with an error.
    parser.body_limit(16 * 1024 * 1024);
    http::async_read(stream, buffer, parser, [&](auto e, auto) { ec = e; });
    if (!drive(ec)) return failure("no answer from " + dest_.host, ec);
    const auto& response = parser.get();
    auto value = json::parse(response.body());
    // A body that is not JSON does not lose the reply: the status is returned with a default
    // Value.
    return ReportSubmitReply{static_cast<std::uint16_t>(response.result_int()),
                             value ? std::move(*value) : json::Value()};
  }

  asio::io_context ioc_;
  Destination dest_;
  SubmitTimings timings_;
  Clock::time_point deadline_;
};

}  // namespace

Result<Destination> parse_destination(std::string_view destination) {
  if (destination.empty())
    return fail(ErrorCode::Invalid, "no reporting destination is configured");
  Destination d;
  std::string_view rest;
  if (destination.starts_with("https://")) {
    d.tls = true;
    rest = destination.substr(8);
  } else if (destination.starts_with("http://")) {
    rest = destination.substr(7);
  } else {
    return fail(ErrorCode::Invalid, std::string(destination) + " is not an http(s) destination");
  }
  const auto bad = [&] {
    return fail(ErrorCode::Invalid, std::string(destination) + " is not a usable destination");
  };
  const std::size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view path = authority_end == std::string_view::npos ? "" : rest.substr(authority_end);
  if (path.find_first_of("?#") != std::string_view::npos) return bad();
  if (authority.find('@') != std::string_view::npos) return bad();
  std::string_view port;
  // Brackets keep the colons of an IPv6 address apart from the port: "[::1]:8080" gives host "::1"
  // and port "8080". Only a colon may follow the closing bracket.
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return bad();
    d.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(":")) return bad();
      port = after.substr(1);
    }
  } else {
    // An IPv6 address without brackets is split at its first colon, so "::1" leaves an empty host
    // and is refused.
    const std::size_t colon = authority.find(':');
    d.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (d.host.empty()) return bad();
  if (port.empty()) port = d.tls ? "443" : "80";
  // The length and digit tests run first, so stoul gets at most five digits and cannot throw.
  // "65536" passes both and is refused by the range test.
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos ||
      std::stoul(std::string(port)) > 65535)
    return bad();
  d.port = std::string(port);
  if (!d.tls && !is_loopback_host(d.host))
    return fail(ErrorCode::Invalid, std::string(destination) +
                                        " is not an https destination; plain http reaches only "
                                        "this computer");
  while (path.ends_with("/")) path.remove_suffix(1);
  // With trailing slashes removed, "/api" and "/api/" both give "/api/report", and a destination
  // without a path gives "/report".
  d.target = std::string(path) + "/report";
  return d;
}

Result<ReportEnvelope> prepare_submission(const std::filesystem::path& queue_dir,
                                          ReportEnvelope envelope) {
  // This only chooses the wording when the record is gone; the stored report replaces the caller's
  // in either case.
  const bool needs_contents = needs_stored_contents(envelope.report);
  auto stored = find_report_by_submission(queue_dir, envelope.submission_id);
  if (!stored)
    return fail(ErrorCode::NotFound,
                needs_contents
                    ? "this report is no longer in the queue, so its attachments could not be sent"
                    : not_sent("is no longer in the queue"));
  const auto& sub = stored->submission;
  if (sub.state == ReportState::Cancelled)
    return fail(ErrorCode::Cancelled, not_sent("was cancelled"));
  if (sub.state == ReportState::Accepted)
    return fail(ErrorCode::Conflict,
                not_sent("was already accepted as " +
                         (sub.receipt ? sub.receipt->report_id : std::string())));
  // The hash is computed afresh from the stored report rather than read from its payload_hash
  // field, so it describes the content about to be sent.
  if (report_payload_hash(stored->report) != envelope.payload_hash)
    return fail(ErrorCode::Conflict,
                "this report changed after it was prepared for sending. Review it again.");
  if (!stored->approval || stored->approval->payload_hash != envelope.payload_hash)
    return fail(ErrorCode::Conflict, not_sent("has not been approved"));
  // Comes last so that a cancelled, accepted, changed or unapproved report gets its own message
  // instead of this general one.
  if (sub.state != ReportState::Queued) return fail(ErrorCode::Conflict, not_sent("is not queued"));
  envelope.report = std::move(stored->report);
  return envelope;
}

Result<ReportSubmitReply> post_report(std::string_view destination, const ReportEnvelope& envelope,
                                      const SubmitTimings& timings) {
  auto d = parse_destination(destination);
  if (!d) return std::unexpected(d.error());
  // Setting up the TLS context or the streams can throw, and callers expect failures as a Result.
  try {
    return Exchange(*d, timings).run(json::write_compact(to_value(envelope)));
  } catch (const std::exception& e) {
    return fail(ErrorCode::Unavailable, std::string("the report could not be sent: ") + e.what());
  }
}

}  // namespace corvalen::report
