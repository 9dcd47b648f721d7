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
  // The sources the sender said it sends from ("a=ssrc:<n> ..."), each once.
  std::vector<std::uint32_t> ssrcs;
  // The payload type the section maps to Opus, when it offers Opus.
  std::optional<std::uint8_t> opus_payload;
  // "sendrecv" (also when it says nothing), "sendonly", "recvonly" or
  // "inactive" (also a section with port 0).
  std::string direction = "sendrecv";
};

// Reads a description: lines of "<letter>=<value>", starting with "v=0", with
// the origin and session name lines, at most 64 KiB and 64 media sections.
Result<std::vector<MediaSection>> read_session_description(std::string_view sdp);

// The description with the direction of section i set to directions[i] where
// that is not empty; the others stay as they are. A section whose port was 0
// and that now sends or receives gets port 9 and joins the BUNDLE group.
std::string with_directions(std::string_view sdp, const std::vector<std::string>& directions);

struct IceCandidate {
  std::string
      candidate;  // "candidate:..." (an "a=" before it is allowed); empty: end of candidates
  std::optional<std::string> sdp_mid;
  std::optional<std::uint32_t> sdp_mline_index;
};

// Checks a candidate line: foundation, component, transport (UDP or TCP),
// priority, address (an IP address or a host name), port, "typ" and the type
// (host, srflx, prflx, relay), then name/value pairs. Returns the line without
// its "a=".
Result<std::string> check_ice_candidate(std::string_view candidate);

// Whether a candidate's address is a multicast DNS name ("<uuid>.local").
// Such a name means something only on the far side's own network, and
// resolving it asks the system's resolver, once per candidate, for a name it
// cannot know: the engine leaves these candidates out.
bool names_mdns_host(std::string_view candidate);
// The description without its candidates that name multicast DNS hosts.
std::string without_mdns_candidates(std::string_view sdp);

}  // namespace corvalen::desktop::platform
