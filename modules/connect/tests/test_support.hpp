#pragma once

// What the connect tests share: the certificates made once per test program,
// a zone naming the test server, and the texts users see.

#include <openssl/ssl.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "corvalen/connect/connect_server.hpp"
#include "corvalen/server-identity/pin.hpp"
#include "test_pki.hpp"
#include "test_server.hpp"

namespace corvalen::connect::testing {

inline constexpr const char* kName = "alpha.test";

// One authority for the zone, and a second one nobody trusts.
struct Pki {
  Authority root = make_authority("Corvalen Test Root");
  Authority stranger = make_authority("Someone Else");
  ServerCredentials alpha = issue_server(root, {kName}, {"127.0.0.1"});

  static const Pki& get() {
    static const Pki pki;
    return pki;
  }
};

inline ServerConfig config_for(ServerCredentials credentials, Scenario scenario = Scenario::Honest,
                               int max_tls = 0) {
  ServerConfig config;
  config.credentials = std::move(credentials);
  config.scenario = scenario;
  config.max_tls_version = max_tls;
  return config;
}

inline server_identity::LocalZone zone_for(const std::string& address,
                                           const std::string& name = kName) {
  return {Pki::get().root.cert_pem(), {{name, address}}, ""};
}

// The pin an invite of the test server's key makes.
inline server_identity::Pin pin_of(const IdentityKey& key, const std::string& name = kName) {
  return {name, key.key_id(), key.public_text(), server_identity::PinOrigin::Invite,
          "2026-01-01T00:00:00Z"};
}

// Starts an asynchronous operation with a completion and waits (bounded) for
// its outcome; no answer within the bound is a failure of its own.
template <class T>
Result<T> wait_for_outcome(const std::function<void(std::function<void(Result<T>)>)>& start,
                           std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto answer = promise->get_future();
  start([promise](Result<T> result) { promise->set_value(std::move(result)); });
  if (answer.wait_for(limit) != std::future_status::ready)
    return fail(ErrorCode::Internal, "no answer within the bound");
  return answer.get();
}

inline std::string unreachable(std::string_view detail) {
  return unreachable_text(detail);
}

}  // namespace corvalen::connect::testing
