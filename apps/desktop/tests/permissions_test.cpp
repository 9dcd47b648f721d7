#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace corvalen::desktop;

TEST(Permissions, TheListHoldsEachGrantOnce) {
  std::set<std::string> names;
  int both = 0, main = 0, overlay = 0;
  for (const auto& g : permission_grants()) {
    EXPECT_TRUE(names.insert(std::string(g.service) + "|" + std::string(g.command)).second)
        << g.service << "|" << g.command;
    (g.windows == WindowMask::both ? both : g.windows == WindowMask::main ? main : overlay)++;
  }
  EXPECT_EQ(names.size(), 120u);
  EXPECT_EQ(both, 92);
  EXPECT_EQ(main, 27);
  EXPECT_EQ(overlay, 1);
}

TEST(Permissions, ChecksTheCallingWindow) {
  using enum HostCommandCheck;
  struct Case {
    std::string_view name;
    std::string_view window;
    HostCommandCheck main_or_overlay;
  };
  const Case cases[] = {
      {"plugin:window|show", "main", granted},
      {"plugin:window|show", "overlay", not_allowed},
      {"plugin:window|set_position", "overlay", not_allowed},
      {"plugin:window|set_position", "main", granted},
      {"plugin:window|start_dragging", "overlay", granted},
      {"plugin:window|start_dragging", "main", not_allowed},
      {"plugin:notification|notify", "main", granted},
      {"plugin:notification|request_permission", "overlay", not_allowed},
      {"plugin:dialog|open", "main", granted},
      {"plugin:dialog|open", "overlay", not_allowed},
      {"plugin:dialog|save", "main", granted},
      {"plugin:dialog|save", "overlay", not_allowed},
      {"plugin:opener|open_url", "main", not_allowed},
      {"plugin:global-shortcut|register", "main", not_allowed},
      {"plugin:global-shortcut|register", "overlay", not_allowed},
      {"plugin:event|emit", "overlay", granted},
      {"plugin:event|emit_to", "main", granted},
      {"plugin:window|set_title", "main", not_allowed},
      {"plugin:webview|set_webview_zoom", "overlay", not_allowed},
      {"plugin:nothing|at_all", "main", not_found},
      {"plugin:window", "main", not_found},
      {"window|show", "main", not_found},
      {"plugin:Window|show", "main", not_found},
      {"plugin:window|show", "devtools", not_allowed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_host_command(c.name, c.window, true), c.main_or_overlay)
        << c.name << " from " << c.window;
  }
}

TEST(Permissions, OnlyOurOwnPagesAreGranted) {
  EXPECT_EQ(check_host_command("plugin:event|emit", "main", false), HostCommandCheck::not_allowed);
}
