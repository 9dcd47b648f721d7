#pragma once

// One HTTPS POST of a JSON body to a community server by its server name,
// under the same zone rules as managed connections: with a zone the server must
// be one of its records, its authority is the only trust root and a record
// holding an address with a port decides where every connection of the request
// goes. No pin is consulted; the certificate roots alone vouch for the server.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/connect/net_runtime.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/server-identity/zone.hpp"

namespace corvalen::connect {

struct ManagedHttpReply {
  std::uint16_t status = 0;
  json::Value json;  // the body as one JSON value; null when it is anything else
};

struct HttpOptions {
  // The whole request, redirects included.
  std::chrono::steady_clock::duration request_limit = std::chrono::seconds(60);
  int max_redirects = 5;
};

using HttpDone = std::function<void(Result<ManagedHttpReply>)>;

// Checks the path, builds the roots and the target, then posts on the runtime
// and hands the outcome to `done`, once: at once on the calling thread when
// the request is refused before any connection, else on a thread of the
// runtime. Nothing waits on the network. Any HTTP status is an answer.
// Redirects are followed only to https addresses of the same server: 301, 302
// and 303 as GET without a body, 307 and 308 with the method and body kept.
void managed_http(NetRuntime& runtime, std::string_view name, std::string_view path,
                  const json::Value& body, const std::optional<server_identity::LocalZone>& zone,
                  const HttpOptions& options, HttpDone done);

}  // namespace corvalen::connect

template <>
struct corvalen::json::Record<corvalen::connect::ManagedHttpReply> {
  using T = corvalen::connect::ManagedHttpReply;
  static constexpr std::string_view name = "ManagedHttpReply";
  static constexpr auto fields =
      std::tuple{required("status", &T::status), required("json", &T::json)};
};
