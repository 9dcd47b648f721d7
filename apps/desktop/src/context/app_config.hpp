#pragma once
// The fixed description of the program the host is built with: identity, the
// two windows, permissions and the embedded pages. It never changes at run time.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/embedded_assets.hpp"

namespace corvalen::desktop {

// Shown in the start-up line and answered by `protocol_info`.
inline constexpr std::string_view kProtocolVersion = "0.1.0";

struct WindowConfig {
  std::string_view label;
  std::string_view page;  // relative to the pages' origin
  std::string_view title;
  int width;
  int height;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool visible;
  bool focus;
  bool focusable;
  bool decorations;
  bool transparent;
  bool shadow;
  bool always_on_top;
  bool skip_taskbar;
  bool resizable;
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view description;
  std::array<WindowConfig, 2> windows;  // in creation order
};

const AppConfig& app_config();

struct AppContext {
  const AppConfig* config;
  const assets::EmbeddedAssetSet* pages;
  // Hashes of the scripts the host adds to every page, kept for a content
  // policy; none is configured, so they have no effect.
  std::vector<std::string> script_hashes;
  std::vector<std::pair<std::string, std::vector<std::string>>> page_script_hashes;
};

AppContext build_app_context(const assets::EmbeddedAssetSet& pages,
                             std::span<const std::string_view> script_hashes);

}  // namespace corvalen::desktop

namespace corvalen::desktop {

// The pages' own origin: a scheme of ours, registered as secure so that local
// storage and the other secure-context features work.
inline constexpr std::string_view kPagesScheme = "corvalen";
inline constexpr std::string_view kPagesOrigin = "corvalen://localhost";

}  // namespace corvalen::desktop
