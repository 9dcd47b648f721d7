#pragma once
// Session descriptions and ICE candidates as a remote peer (through the pages)
// hands them to the media engine: read and checked here, before any media
// library sees them, so that a malformed one is refused with a sentence.
#include <corvalen/base/error.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen::desktop::platform {

enum class DescriptionType : std::uint8_t { offer, answer };

struct SessionDescription {
  DescriptionType type = DescriptionType::offer;
  std::string sdp;
};

std::string_view description_type_name(DescriptionType type);
// "offer" or "answer"; any other type (rollback, pranswer) is refused.
Result<DescriptionType> read_description_type(std::string_view text);

// One media section ("m=") of a description, as far as the engine needs it.
struct MediaSection {
  std::string kind;  // "audio", "video", "application"
  std::string mid;   // empty when the section has none
  // The stream and track the sender named ("a=msid:<stream> <track>").
  std::string stream_id;
  std::string track_id;
  // The payload type the section maps to Opus, when it offers Opus.
  std::optional<std::uint8_t> opus_payload;
};

// Reads a description: lines of "<letter>=<value>", starting with "v=0", with
// the origin and session name lines, at most 64 KiB and 64 media sections.
Result<std::vector<MediaSection>> read_session_description(std::string_view sdp);

struct IceCandidate {
  std::string
      candidate;  // "candidate:..." (an "a=" before it is allowed); empty: end of candidates
  std::optional<std::string> sdp_mid;
  std::optional<std::uint32_t> sdp_mline_index;
};

// Checks a candidate line: foundation, component, transport (UDP or TCP),
// priority, address, port, "typ" and the type (host, srflx, prflx, relay),
// then name/value pairs. Returns the line without its "a=".
Result<std::string> check_ice_candidate(std::string_view candidate);

}  // namespace corvalen::desktop::platform
