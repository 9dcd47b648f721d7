/*
 * Parses SDP text line by line into media sections, checks ICE candidates field by field, and
 * rewrites descriptions as text. The parser and the candidate check stop at the first broken rule
 * and return an error that names it; the parser also runs the candidate check on candidate lines
 * inside a media section. The two rewriters check nothing: they split at newlines, keep the line
 * endings and copy through the lines they leave alone. No state is kept between calls.
 */
#include "platform/session_description.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace corvalen::desktop::platform {
namespace {

constexpr std::size_t kMaxDescription = 64 * 1024;
constexpr std::size_t kMaxSections = 64;
constexpr std::size_t kMaxCandidate = 1024;

std::unexpected<Error> bad_description(std::string detail) {
  return fail(ErrorCode::Invalid, "The session description is not valid: " + std::move(detail));
}

std::unexpected<Error> bad_candidate(std::string detail) {
  return fail(ErrorCode::Invalid, "The ICE candidate is not valid: " + std::move(detail));
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Splits at runs of spaces.
std::vector<std::string_view> words(std::string_view text) {
  // The words are views into the text, so they last only as long as the caller's string. Leading,
  // trailing and repeated spaces yield no empty words, and a tab does not split.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Accepts the text only when from_chars consumes all of it and the value fits T: as uint16_t,
// "65535" passes, while "65536", "80x" and "" give nullopt. With the unsigned types used here a
// sign is refused too.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  if (text.empty() || text.size() > 20) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_ice_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

bool printable(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
    // cast lets UTF-8 text through.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t') return false;
    if (byte == 0x7f) return false;
  }
  return true;
}

// "a=rtpmap:111 opus/48000/2": the payload type when the encoding is Opus.
// An IPv4 or IPv6 address, or a host name (letters, digits and hyphens in
// dot-separated labels of 1 to 63 characters).
bool valid_address(std::string_view text) {
  // inet_pton needs a terminated string, which a view does not promise; the 16-byte buffer holds
  // the larger, IPv6 result.
  const std::string copy(text);
  unsigned char buffer[16];
  if (inet_pton(AF_INET, copy.c_str(), buffer) == 1 ||
      inet_pton(AF_INET6, copy.c_str(), buffer) == 1)
    return true;
  if (text.empty() || text.size() > 253) return false;
  std::size_t label = 0;
  for (const char c : text) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || ++label > 63) return false;
  }
  return label > 0;
}

bool is_direction(std::string_view value) {
  return value == "sendrecv" || value == "sendonly" || value == "recvonly" || value == "inactive";
}

// "111 opus/48000/2" gives 111. The encoding name matches in any case, and the slash in the
// comparison keeps out longer names such as "opusx/48000".
std::optional<std::uint8_t> opus_payload(std::string_view rtpmap) {
  const auto space = rtpmap.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto payload = number<unsigned>(rtpmap.substr(0, space));
  if (!payload || *payload > 127) return std::nullopt;
  if (lower(rtpmap.substr(space + 1, 5)) != "opus/") return std::nullopt;
  return static_cast<std::uint8_t>(*payload);
}

}  // namespace

std::string_view description_type_name(DescriptionType type) {
  return type == DescriptionType::offer ? "offer" : "answer";
}

Result<DescriptionType> read_description_type(std::string_view text) {
  if (text == "offer") return DescriptionType::offer;
  if (text == "answer") return DescriptionType::answer;
  // Only the first 32 characters are quoted back, so an overlong type can't swell the message.
  return fail(ErrorCode::Invalid,
              "The session description type must be \"offer\" or \"answer\", not \"" +
                  std::string(text.substr(0, 32)) + "\".");
}

Result<std::vector<MediaSection>> read_session_description(std::string_view sdp) {
  if (sdp.empty()) return bad_description("it is empty.");
  if (sdp.size() > kMaxDescription) return bad_description("it is longer than 64 KiB.");
  std::vector<MediaSection> sections;
  bool origin = false;
  bool name = false;
  std::size_t line_number = 0;
  std::size_t pos = 0;
  while (pos < sdp.size()) {
    auto end = sdp.find('\n', pos);
    if (end == std::string_view::npos) end = sdp.size();
    std::string_view line = sdp.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;
    const std::string where = "line " + std::to_string(line_number);
    if (line.empty()) {
      // Only the end of the text may be blank.
      if (pos < sdp.size()) return bad_description(where + " is empty.");
      continue;
    }
    if (line_number == 1) {
      if (line != "v=0") return bad_description("it does not start with \"v=0\".");
      continue;
    }
    if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z')
      return bad_description(where + " does not have the form <letter>=<value>.");
    if (!printable(line)) return bad_description(where + " holds a control character.");
    const char key = line[0];
    const std::string_view value = line.substr(2);
    if (key == 'o') {
      if (words(value).size() != 6) return bad_description(where + " is not a valid origin.");
      origin = true;
    } else if (key == 's') {
      name = true;
    } else if (key == 'm') {
      const auto parts = words(value);
      // The port may carry a count, as in "49170/2"; only the part before the slash has to fit 16
      // bits. With no slash, find gives npos and substr takes the whole field.
      if (parts.size() < 3 || !number<std::uint16_t>(parts[1].substr(0, parts[1].find('/'))))
        return bad_description(where + " is not a valid media line.");
      if (sections.size() == kMaxSections)
        return bad_description("it has more than 64 media sections.");
      sections.push_back({.kind = std::string(parts[0])});
      if (parts[1] == "0") sections.back().direction = "inactive";
    } else if (key == 'a' && !sections.empty()) {
      MediaSection& section = sections.back();
      if (is_direction(value)) {
        // Once inactive, a section stays so: a port of 0 sets it above, and a later "a=sendrecv"
        // must not revive it. Otherwise the last direction line wins.
        if (section.direction != "inactive" || value == "inactive")
          section.direction = std::string(value);
      } else if (starts_with(value, "mid:")) {
        section.mid = std::string(value.substr(4));
      } else if (starts_with(value, "msid:")) {
        const auto parts = words(value.substr(5));
        if (parts.empty() || parts.size() > 2)
          return bad_description(where + " is not a valid stream identity.");
        // Assigned unconditionally, so a section's msid line replaces names taken earlier from an
        // ssrc line, while the ssrc branch fills them only as long as stream_id is empty.
        section.stream_id = std::string(parts[0]);
        if (parts.size() == 2) section.track_id = std::string(parts[1]);
      } else if (starts_with(value, "ssrc:")) {
        const auto parts = words(value.substr(5));
        const auto ssrc = parts.empty() ? std::nullopt : number<std::uint32_t>(parts[0]);
        // A source may have several attribute lines, so a repeated number is skipped. An ssrc that
        // is not a 32-bit number is passed over, not refused.
        if (ssrc &&
            std::find(section.ssrcs.begin(), section.ssrcs.end(), *ssrc) == section.ssrcs.end())
          section.ssrcs.push_back(*ssrc);
        // "a=ssrc:<ssrc> msid:<stream> <track>", where a sender names them per source.
        if (section.stream_id.empty() && parts.size() >= 2 && starts_with(parts[1], "msid:")) {
          // "ssrc:1234 msid:s1 t1" splits into "1234", "msid:s1" and "t1"; dropping five
          // characters leaves s1 as the stream, and t1 is the track.
          section.stream_id = std::string(parts[1].substr(5));
          if (parts.size() >= 3) section.track_id = std::string(parts[2]);
        }
      } else if (starts_with(value, "rtpmap:")) {
        // The first Opus mapping wins; other codecs give nullopt and leave the field open for a
        // later line.
        if (!section.opus_payload) section.opus_payload = opus_payload(value.substr(7));
      } else if (starts_with(value, "candidate:")) {
        if (auto checked = check_ice_candidate(value); !checked)
          return bad_description(where + " holds a candidate that is not valid.");
      }
    }
  }
  if (!origin) return bad_description("it has no origin line (\"o=\").");
  if (!name) return bad_description("it has no session name line (\"s=\").");
  return sections;
}

bool names_mdns_host(std::string_view candidate) {
  if (starts_with(candidate, "a=")) candidate.remove_prefix(2);
  const auto parts = words(candidate);
  if (parts.size() < 5) return false;
  // Splitting at spaces leaves "candidate:" attached to the foundation, so parts[4] is the
  // address: in "candidate:1 1 udp 2113937151 ab.local 5000 typ host" it is "ab.local". The size
  // test keeps the subtraction from wrapping below zero.
  return parts[4].size() >= 6 && lower(parts[4].substr(parts[4].size() - 6)) == ".local";
}

std::string without_mdns_candidates(std::string_view sdp) {
  std::string out;
  out.reserve(sdp.size());
  for (std::size_t pos = 0; pos < sdp.size();) {
    auto end = sdp.find('\n', pos);
    end = end == std::string_view::npos ? sdp.size() : end + 1;
    const std::string_view line = sdp.substr(pos, end - pos);
    pos = end;
    if (!(starts_with(line, "a=candidate:") && names_mdns_host(line))) out += line;
  }
  return out;
}

std::string with_directions(std::string_view sdp, const std::vector<std::string>& directions) {
  // Lines with their endings, the session part first, then one list a section.
  std::vector<std::vector<std::string>> parts(1);
  std::string newline = "\r\n";
  for (std::size_t pos = 0; pos < sdp.size();) {
    auto end = sdp.find('\n', pos);
    end = end == std::string_view::npos ? sdp.size() : end + 1;
    std::string line(sdp.substr(pos, end - pos));
    pos = end;
    if (starts_with(line, "m=")) parts.emplace_back();
    parts.back().push_back(std::move(line));
  }
  if (!parts[0].empty() && !parts[0][0].ends_with("\r\n")) newline = "\n";
  // Identifiers of sections brought back from port 0. The BUNDLE line sits in the session part,
  // ahead of them, so the output is built only after the sections are done.
  std::vector<std::string> joining;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // Section i pairs with directions[i - 1] because parts[0] holds the session lines. A list
    // shorter than the sections leaves the remaining ones untouched.
    const std::string& direction = i - 1 < directions.size() ? directions[i - 1] : std::string();
    if (direction.empty()) continue;
    auto& lines = parts[i];
    // Old direction lines go first, so the section ends up with exactly one. The "m=" line never
    // matches, which keeps lines non-empty for back() and front() below.
    std::erase_if(lines, [](const std::string& line) {
      std::string_view value(line);
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.remove_suffix(1);
      return starts_with(value, "a=") && is_direction(value.substr(2));
    });
    // The description's last line may have no ending; without one added, the new attribute would
    // run on into it.
    auto ending = lines.back().ends_with("\n") ? std::string() : newline;
    lines.back() += ending;
    lines.push_back("a=" + direction + newline);
    std::string& media = lines.front();
    const auto first = media.find(' ');
    const auto second = first == std::string::npos ? first : media.find(' ', first + 1);
    // With "sendonly" and "m=audio 0 RTP/AVP 111", first is 7 and second is 9, so the port field
    // is "0" and that single character becomes 9. An "inactive" section keeps its port 0.
    if (direction != "inactive" && second != std::string::npos &&
        media.substr(first + 1, second - first - 1) == "0") {
      media.replace(first + 1, 1, "9");
      for (const std::string& line : lines)
        if (starts_with(line, "a=mid:")) {
          std::string mid = line.substr(6);
          while (!mid.empty() && (mid.back() == '\n' || mid.back() == '\r')) mid.pop_back();
          joining.push_back(std::move(mid));
        }
    }
  }
  std::string out;
  for (auto& line : parts[0]) {
    if (starts_with(line, "a=group:BUNDLE") && !joining.empty()) {
      std::string body = line;
      std::string ending;
      while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) {
        ending.insert(ending.begin(), body.back());
        body.pop_back();
      }
      const auto named = words(std::string_view(body).substr(14));
      for (const std::string& mid : joining)
        if (std::find(named.begin(), named.end(), mid) == named.end()) body += " " + mid;
      line = body + ending;
    }
  }
  for (const auto& lines : parts)
    for (const auto& line : lines) out += line;
  return out;
}

Result<std::string> check_ice_candidate(std::string_view candidate) {
  if (starts_with(candidate, "a=")) candidate.remove_prefix(2);
  if (candidate.size() > kMaxCandidate) return bad_candidate("it is longer than 1024 characters.");
  if (!starts_with(candidate, "candidate:"))
    return bad_candidate("it does not start with \"candidate:\".");
  // Has to run before the address check, whose terminated copy would be cut short at an embedded
  // NUL.
  if (!printable(candidate)) return bad_candidate("it holds a control character.");
  const auto parts = words(candidate.substr(10));
  // The fixed indexes up to parts[7] below rely on this count.
  if (parts.size() < 8) return bad_candidate("it has fewer than eight fields.");
  const std::string_view foundation = parts[0];
  if (foundation.size() > 32) return bad_candidate("its foundation is longer than 32 characters.");
  for (const char c : foundation)
    if (!is_ice_char(c)) return bad_candidate("its foundation holds a character it may not.");
  const auto component = number<unsigned>(parts[1]);
  if (!component || *component < 1 || *component > 256)
    return bad_candidate("its component is not a number from 1 to 256.");
  const std::string transport = lower(parts[2]);
  if (transport != "udp" && transport != "tcp")
    return bad_candidate("its transport is neither UDP nor TCP.");
  if (parts[3].size() > 10 || !number<std::uint32_t>(parts[3]))
    return bad_candidate("its priority is not a number.");
  if (parts[4].size() > 255) return bad_candidate("its address is too long.");
  if (!valid_address(parts[4]))
    return bad_candidate("its address is neither an IP address nor a host name.");
  if (!number<std::uint16_t>(parts[5])) return bad_candidate("its port is not a number to 65535.");
  if (parts[6] != "typ") return bad_candidate("it does not name its type after the port.");
  const std::string_view type = parts[7];
  if (type != "host" && type != "srflx" && type != "prflx" && type != "relay")
    return bad_candidate("its type is not host, srflx, prflx or relay.");
  // After the eight fixed fields the rest come in pairs, and an even remainder guarantees that
  // parts[i + 1] below exists: ten fields ending in "rport 9" pass, nine fail.
  if ((parts.size() - 8) % 2 != 0) return bad_candidate("an extension has no value.");
  for (std::size_t i = 8; i < parts.size(); i += 2) {
    if ((parts[i] == "rport" || parts[i] == "generation") && !number<std::uint32_t>(parts[i + 1]))
      return bad_candidate("its " + std::string(parts[i]) + " is not a number.");
  }
  return std::string(candidate);
}

}  // namespace corvalen::desktop::platform
