// Feeds arbitrary bytes to the reader of a server's frames: each must end in an
// envelope or a refusal, never in a crash, a hang or a leak, and an envelope
// that reads must read again the same from what the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "corvalen/connect/envelope.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto envelope = corvalen::connect::read_envelope(text);
  if (!envelope) return 0;
  auto again = corvalen::connect::read_envelope(corvalen::connect::write_envelope(*envelope));
  if (!again || !(*again == *envelope)) std::abort();
  return 0;
}
