// The loopback TLS test server as a program, for the end-to-end tests:
//   corvalen-connect-test-server <zone file> [server name]
// makes an authority and a certificate for the name (alpha.test by default),
// listens on 127.0.0.1, writes a zone file naming it, prints one JSON line
// {"port", "name", "invite", "fingerprint"} and serves until its standard
// input closes.
#include <fstream>
#include <iostream>
#include <string>

#include "corvalen/json/json.hpp"
#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/key_id.hpp"
#include "test_server.hpp"

using namespace corvalen;
using namespace corvalen::connect::testing;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: corvalen-connect-test-server <zone file> [server name]\n";
    return 2;
  }
  std::string name = argc > 2 ? argv[2] : "alpha.test";
  auto root = make_authority("Corvalen End-to-End Root");
  ServerConfig config;
  config.credentials = issue_server(root, {name});
  TestServer server(config);

  json::Value zone =
      json::Value::object({{"authorityPem", root.cert_pem()},
                           {"records", json::Value::object({{name, server.address()}})}});
  {
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << json::write_compact(zone);
    if (!file) {
      std::cerr << "could not write " << argv[1] << "\n";
      return 1;
    }
  }
  const auto& key = config.identity;
  std::string invite = std::string(server_identity::kInvitePrefix) + ":" + name + ":" +
                       key.public_text() + ":" +
                       server_identity::invite_check(name, key.public_text());
  std::cout << json::write_compact(json::Value::object(
                   {{"port", server.port()},
                    {"name", name},
                    {"invite", invite},
                    {"fingerprint", server_identity::display_fingerprint(key.public_text())}}))
            << std::endl;
  // Serves until the test that started it lets go.
  std::string ignored;
  while (std::getline(std::cin, ignored)) {
  }
  return 0;
}
