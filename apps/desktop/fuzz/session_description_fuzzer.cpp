// Feeds arbitrary bytes to the readers of remote session descriptions and ICE
// candidates: each must end in a reading or a refusal with a sentence, never
// in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/session_description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  namespace platform = corvalen::desktop::platform;
  if (auto sections = platform::read_session_description(text)) {
    for (const auto& section : *sections)
      if (section.kind.empty()) std::abort();
  } else if (sections.error().message.empty()) {
    std::abort();
  }
  if (auto line = platform::check_ice_candidate(text)) {
    // A candidate that reads reads again the same.
    auto again = platform::check_ice_candidate(*line);
    if (!again || *again != *line) std::abort();
  } else if (line.error().message.empty()) {
    std::abort();
  }
  return 0;
}
