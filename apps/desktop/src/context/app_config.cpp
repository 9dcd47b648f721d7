/*
 * Holds the program's fixed description as one constant and builds the application context around
 * it. The context points to the description and the embedded pages but owns its copies of the
 * script hashes.
 */
#include "context/app_config.hpp"

namespace corvalen::desktop {

const AppConfig& app_config() {
  // Built on the first call, once even if threads race to it, and valid until the program ends, so
  // its address can be kept. The permission checks spell out the labels `main` and `overlay`
  // again, so a label renamed here must be renamed there too.
  static const AppConfig config{
      .product_name = "Corvalen",
      .version = "0.3.1",
      .identifier = "app.corvalen.desktop",
      .description =
          "Corvalen desktop: community chat, voice and operations for game organisations",
      .windows = {{
          {.label = "main",
           .page = "index.html",
           .title = "Corvalen",
           .width = 1100,
           .height = 720,
           .min_width = 800,
           .min_height = 560,
           .visible = true,
           .focus = true,
           .focusable = true,
           .decorations = true,
           .transparent = false,
           .shadow = true,
           .always_on_top = false,
           .skip_taskbar = false,
           .resizable = true},
          {.label = "overlay",
           .page = "overlay.html?surface=overlay",
           .title = "Corvalen Overlay",
           .width = 420,
           .height = 260,
           .min_width = std::nullopt,
           .min_height = std::nullopt,
           .visible = false,
           .focus = false,
           .focusable = false,
           .decorations = false,
           .transparent = true,
           .shadow = false,
           .always_on_top = true,
           .skip_taskbar = true,
           .resizable = true},
      }},
  };
  return config;
}

AppContext build_app_context(const assets::EmbeddedAssetSet& pages,
                             std::span<const std::string_view> script_hashes) {
  // `pages` must outlive the context, as just its address is stored; the hashes are copied, so
  // their span need not.
  return AppContext{
      .config = &app_config(),
      .pages = &pages,
      .script_hashes = {script_hashes.begin(), script_hashes.end()},
      .page_script_hashes = {},
  };
}

}  // namespace corvalen::desktop
