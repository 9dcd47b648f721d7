// Cleaning of the registered games and the saved communities.

#include <algorithm>
#include <array>
#include <string_view>

#include "corvalen/protocol/settings_normalize.hpp"
#include "corvalen/protocol/unicode.hpp"
#include "settings_list_cleaning.hpp"
#include "settings_text_rules.hpp"

namespace corvalen::protocol {

namespace {

using namespace settings_rules;

// The cap counts kept entries, so dropped ones use up no place. An id or executable over its byte
// limit drops the entry, while a name that is too long is only cut.
constexpr std::size_t kMaxGames = 32;
constexpr std::size_t kMaxGameId = 48;
constexpr std::size_t kMaxGameName = 64;
constexpr std::size_t kMinExe = 5;  // one character and ".exe"
constexpr std::size_t kMaxExe = 64;

constexpr std::size_t kMaxCommunities = 24;
// In bytes; a longer key drops the entry, whereas the name, label and icon below are cut to their
// limits.
constexpr std::size_t kMaxCommunityKey = 256;
constexpr std::size_t kMaxCommunityName = 60;
constexpr std::size_t kMaxCommunityLabel = 40;
constexpr std::size_t kMaxCommunityIcon = 8;
constexpr std::size_t kMinIconImage = 22;  // the shortest prefix alone
constexpr std::size_t kMaxIconImage = 32768;

constexpr std::array<std::string_view, 4> kImagePrefixes{
    "data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,",
    "data:image/gif;base64,"};

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_valid_game_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxGameId) return false;
  return std::ranges::all_of(
      id, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// A bare executable file name: no folder, no drive, nothing a shell or a path
// could read specially.
bool is_valid_exe(std::string_view exe) {
  if (exe.size() < kMinExe || exe.size() > kMaxExe) return false;
  // The extension may be in any case. The minimum length above already refuses a bare ".exe",
  // which has four characters.
  if (!ascii_lower(exe).ends_with(".exe")) return false;
  return std::ranges::all_of(exe, [](char c) {
    return is_ascii_alnum(c) || std::string_view(" ._()+-").find(c) != std::string_view::npos;
  });
}

bool is_base64_char(char c) {
  return is_ascii_alnum(c) || c == '+' || c == '/' || c == '=';
}

// The trimmed text when it is an image data URL within the limits, else an
// empty piece of it.
std::string_view clean_icon_image(std::string_view image) {
  const std::string_view t = trim_white_space(image);
  // An empty piece of `image` itself rather than a default view, because keep_part subtracts the
  // data pointers of the two texts.
  const std::string_view none = image.substr(0, 0);
  if (t.size() < kMinIconImage || t.size() > kMaxIconImage) return none;
  const auto has_prefix = [&](std::string_view p) {
    // substr stops at the end of the text, so one shorter than the prefix just compares unequal.
    // Case is ignored: "DATA:IMAGE/PNG;BASE64," passes.
    return equal_ignoring_ascii_case(t.substr(0, p.size()), p);
  };
  if (std::ranges::none_of(kImagePrefixes, has_prefix)) return none;
  // Each prefix ends in its only comma, so the first comma found is where the data begins.
  const std::string_view body = t.substr(t.find(',') + 1);
  // Looks at the characters only; nothing is decoded. An empty body passes.
  if (!std::ranges::all_of(body, is_base64_char)) return none;
  return t;
}

// Shrinks `text` to `part`, a piece of it; says whether that changed it.
bool keep_part(std::string& text, std::string_view part) {
  // `part` lies inside `text`, so equal sizes mean the same text.
  if (part.size() == text.size()) return false;
  const auto offset = static_cast<std::size_t>(part.data() - text.data());
  // The tail goes first, then the head: for " ab " the offset is 1 and the size 2, so the text
  // becomes " ab" and then "ab". Views into `text` must not be used after this.
  text.resize(offset + part.size());
  text.erase(0, offset);
  return true;
}

}  // namespace

namespace settings_rules {

bool clean_registered_games(std::vector<RegisteredGame>& games) {
  // Every reason to drop is tested before the entry is touched, so the repairs below run only on
  // entries that stay.
  return keep_entries(games, kMaxGames, [](RegisteredGame& game, auto earlier) {
    const std::string_view id = trim_white_space(game.id);
    const std::string_view exe = trim_white_space(game.exe);
    // Works on a copy. Control characters go before trimming, since removing them can bring white
    // space to the ends.
    std::string name = strip_controls(game.name);
    keep_part(name, first_chars(trim_white_space(name), kMaxGameName));
    if (!is_valid_game_id(id) || !is_valid_exe(exe) || name.empty()) return Verdict::Drop;
    // The first entry with an id or executable wins. Ids compare exactly because valid ones have
    // no upper-case letters; executables ignore case, so "Game.EXE" repeats "game.exe". The
    // earlier entries are already trimmed, which makes the comparison fair.
    if (std::ranges::any_of(earlier, [&](const RegisteredGame& e) {
          return e.id == id || equal_ignoring_ascii_case(e.exe, exe);
        }))
      return Verdict::Drop;
    // `id` and `exe` are views into these strings, so the checks above must come first. The |=
    // form runs each repair even when an earlier one already changed something.
    bool repaired = keep_part(game.id, id);
    repaired |= keep_part(game.exe, exe);
    if (name != game.name) {
      game.name = std::move(name);
      repaired = true;
    }
    return repaired ? Verdict::Repaired : Verdict::Keep;
  });
}

bool clean_saved_communities(std::vector<SavedCommunity>& communities) {
  return keep_entries(communities, kMaxCommunities, [](SavedCommunity& c, auto earlier) {
    const std::string_view key = trim_white_space(c.key);
    // The length is taken after trimming, so outer white space does not count toward the limit.
    if (key.empty() || key.size() > kMaxCommunityKey || has_control(key)) return Verdict::Drop;
    // Keys are unique ignoring ASCII case; the first one wins.
    if (std::ranges::any_of(earlier, [&](const SavedCommunity& e) {
          return equal_ignoring_ascii_case(e.key, key);
        }))
      return Verdict::Drop;
    // Last use of `key`, which points into the string being shortened here.
    bool repaired = keep_part(c.key, key);
    // The name, label and icon may end up empty; only the key decides whether an entry is dropped.
    repaired |= keep_part(c.name, first_chars(trim_white_space(c.name), kMaxCommunityName));
    repaired |= keep_part(c.label, first_chars(trim_white_space(c.label), kMaxCommunityLabel));
    repaired |= keep_part(c.icon, first_chars(trim_white_space(c.icon), kMaxCommunityIcon));
    // An image that fails the checks is cleared, and the community itself stays.
    repaired |= keep_part(c.icon_image, clean_icon_image(c.icon_image));
    return repaired ? Verdict::Repaired : Verdict::Keep;
  });
}

}  // namespace settings_rules

std::vector<RegisteredGame> normalize_registered_games(const std::vector<RegisteredGame>& games) {
  // The cleaning works in place, so it gets a copy and the caller's list keeps its entries. Its
  // changed flag is not needed, as the whole cleaned list is returned.
  std::vector<RegisteredGame> cleaned = games;
  settings_rules::clean_registered_games(cleaned);
  return cleaned;
}

std::vector<SavedCommunity> normalize_saved_communities(
    const std::vector<SavedCommunity>& communities) {
  std::vector<SavedCommunity> cleaned = communities;
  settings_rules::clean_saved_communities(cleaned);
  return cleaned;
}

}  // namespace corvalen::protocol
