/*
 * Decides from a click's button and modifiers plus the address text whether a link leaves the
 * pages, and whether an address belongs to them.
 */
#include "shell/link_rule.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "context/app_config.hpp"

namespace corvalen::desktop {

bool opens_with_system(const LinkActivation& a, std::string_view uri) {
  if (!a.link_click || a.mouse_button != 1 || a.alt || a.meta) return false;
  if (!(a.new_window || a.ctrl || a.shift)) return false;
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

bool is_own_page_uri(std::string_view uri) {
  if (!uri.starts_with(kPagesOrigin)) return false;
  // The origin must end here; a prefix match alone would also accept an address whose host or port
  // merely continues the origin's text.
  const auto rest = uri.substr(kPagesOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace corvalen::desktop
