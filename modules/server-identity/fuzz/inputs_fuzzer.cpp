// Feeds arbitrary bytes to every reader of server trust that takes outside
// input: a pasted invite, a server's proof (checked with and without a pin), and
// the pins and zone documents. Each must end in a value or a refusal, never in
// a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "corvalen/server-identity/invite.hpp"
#include "corvalen/server-identity/pin_store.hpp"
#include "corvalen/server-identity/proof.hpp"
#include "corvalen/server-identity/zone.hpp"

namespace si = corvalen::server_identity;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto invite = si::parse_invite(text))
    (void)si::pin_from_invite(invite->name, invite->key_id, invite->public_key, "t");

  (void)corvalen::json::from_text<si::PinStore>(text);
  (void)corvalen::json::from_text<si::LocalZone>(text);

  if (auto payload = corvalen::json::parse(text)) {
    if (auto proof = si::read_identity_proof(*payload)) {
      static const std::uint8_t exporter[32] = {};
      const si::IdentityChallenge challenge{"s", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="};
      const si::Pin pin{"s", proof->key_id, proof->public_key, si::PinOrigin::Invite, "t"};
      (void)si::verify_identity_proof("s", challenge, exporter, *proof, std::nullopt);
      (void)si::verify_identity_proof("s", challenge, exporter, *proof, pin);
    }
  }
  return 0;
}
