// Feeds arbitrary bytes to the bridge's readers of outside input: the registry
// file and the parameters of device requests. Any input must end in a value or
// an error; a registry that reads must write back to text that reads to the
// same registry.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "corvalen/bridge/params.hpp"
#include "corvalen/bridge/registry_file.hpp"
#include "corvalen/json/json.hpp"

namespace bridge = corvalen::bridge;
namespace json = corvalen::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto registry = bridge::read_registry_text(text)) {
    bool finite = true;
    for (const auto& d : registry->devices) finite = finite && std::isfinite(d.bucket.tokens);
    if (finite) {
      const std::string written = bridge::write_registry_text(*registry);
      auto back = bridge::read_registry_text(written);
      if (!back || !(*back == *registry) || bridge::write_registry_text(*back) != written)
        std::abort();
    }
  }

  if (auto value = json::parse(text)) {
    (void)bridge::read_pair_params(*value);
    (void)bridge::read_auth_params(*value);
    (void)bridge::read_action_request(*value);
    (void)bridge::read_actions_query(*value);
  }
  return 0;
}
