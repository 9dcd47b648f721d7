// Directions of media sections as the engine reads them, and a description
// rewritten with other directions.
#include <gtest/gtest.h>

#include "platform/session_description.hpp"

namespace corvalen::desktop::platform {
namespace {

// The first section is rejected (port 0) and left out of the BUNDLE group, which names just mid 1.
// The second is live and sending, so a rewrite can be checked on both kinds of section.
constexpr const char* kTwo =
    "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 1\r\n"
    "m=audio 0 UDP/TLS/RTP/SAVPF 96\r\na=inactive\r\na=mid:0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:1\r\na=sendonly\r\n";

TEST(SessionDescription, ReadsEachSectionsDirection) {
  // The first row has no direction line, so it checks the default, sendrecv. In the third row port
  // 0 wins over the explicit sendonly.
  struct Case {
    const char* section;
    const char* direction;
  } cases[] = {
      {"m=audio 9 RTP/AVP 96\r\n", "sendrecv"},
      {"m=audio 9 RTP/AVP 96\r\na=recvonly\r\n", "recvonly"},
      {"m=audio 0 RTP/AVP 96\r\na=sendonly\r\n", "inactive"},  // port 0: rejected
      {"m=audio 9 RTP/AVP 96\r\na=inactive\r\n", "inactive"},
  };
  for (const Case& c : cases) {
    auto sections = read_session_description(
        std::string("v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\n") + c.section);
    ASSERT_TRUE(sections) << c.section;
    EXPECT_EQ(sections->at(0).direction, c.direction) << c.section;
  }
}

// Each section's sources, once each; a line that names no number is passed over.
TEST(SessionDescription, ReadsEachSectionsSources) {
  // Attribute lines belong to the last m= line above them, so these appended lines fall in the
  // second section and the first keeps no sources.
  auto sections = read_session_description(
      std::string(kTwo) +
      "a=ssrc:42 cname:x\r\na=ssrc:42 msid:s t\r\na=ssrc:x cname:y\r\na=ssrc:7 cname:x\r\n");
  ASSERT_TRUE(sections);
  EXPECT_TRUE(sections->at(0).ssrcs.empty());
  // Source 42 is named twice but listed once, "x" is skipped, and the order is that of first
  // appearance. The stream id is the first word after "msid:".
  EXPECT_EQ(sections->at(1).ssrcs, (std::vector<std::uint32_t>{42, 7}));
  EXPECT_EQ(sections->at(1).stream_id, "s");
}

TEST(SessionDescription, RewritesOnlyTheNamedSections) {
  // The list holds one direction per section, in order; an empty string leaves that section as it
  // was.
  const std::string out = with_directions(kTwo, {"sendonly", ""});
  auto sections = read_session_description(out);
  ASSERT_TRUE(sections);
  EXPECT_EQ(sections->at(0).direction, "sendonly");
  EXPECT_EQ(sections->at(1).direction, "sendonly");
  // Back in use, the rejected section has a port and is bundled again.
  EXPECT_NE(out.find("m=audio 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:0\r\na=sendonly\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("a=group:BUNDLE 1 0\r\n"), std::string::npos) << out;

  // The old sendonly line must be replaced: adding a second direction line would leave the section
  // contradicting itself.
  const std::string paused = with_directions(kTwo, {"", "inactive"});
  EXPECT_EQ(read_session_description(paused)->at(1).direction, "inactive");
  EXPECT_EQ(paused.find("a=sendonly"), std::string::npos) << paused;
  EXPECT_EQ(with_directions(kTwo, {}), kTwo);
}

TEST(SessionDescription, LeavesOutCandidatesNamingMulticastDnsHosts) {
  // Candidates 1 and 3 go, since the .local suffix is matched in either case. The other lines keep
  // their text and order.
  const std::string sdp =
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nm=audio 9 RTP/AVP 96\r\n"
      "a=candidate:1 1 udp 1 0b5c7c6e-6d4e-4f4f-9a3b-2f1e0d0c0b0a.local 5000 typ host\r\n"
      "a=candidate:2 1 udp 1 192.168.1.4 5000 typ host\r\n"
      "a=candidate:3 1 udp 1 HOST.LOCAL 5000 typ host\r\n";
  EXPECT_EQ(without_mdns_candidates(sdp),
            "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nm=audio 9 RTP/AVP 96\r\n"
            "a=candidate:2 1 udp 1 192.168.1.4 5000 typ host\r\n");
  EXPECT_FALSE(names_mdns_host("candidate:1 1 udp 1 fe80::1 5000 typ host"));
  // ".local" must end the name; "printer.localdomain" merely contains it.
  EXPECT_FALSE(names_mdns_host("candidate:1 1 udp 1 printer.localdomain 5000 typ host"));
}

TEST(SessionDescription, ACandidatesAddressIsAnIpAddressOrAHostName) {
  for (const char* good : {"192.0.2.1", "2001:db8::1", "::1", "turn.example.org", "a-b.local"})
    EXPECT_TRUE(check_ice_candidate(std::string("candidate:1 1 udp 1 ") + good + " 5 typ host"))
        << good;
  // Refused here are empty labels, characters outside a host name's set, and an IPv6 address in
  // brackets.
  for (const char* bad : {"1.2.3.4;x", "a..b", ".a", "a.", "exa_mple.org", "%00", "[::1]"})
    EXPECT_FALSE(check_ice_candidate(std::string("candidate:1 1 udp 1 ") + bad + " 5 typ host"))
        << bad;
}

}  // namespace
}  // namespace corvalen::desktop::platform
