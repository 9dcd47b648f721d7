/*
 * Pins down the table of permission grants and the checks that decide which window may call which
 * command. One test walks the table and counts it by window; the others put names and windows
 * through the check functions and compare the answers. The tests share no state, so each can run
 * alone and in any order. A change to the table has to be matched in the counts, and in the cases
 * where it alters one of their answers.
 */
#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace corvalen::desktop;

TEST(Permissions, TheListHoldsEachGrantOnce) {
  std::set<std::string> names;
  int both = 0, main = 0, overlay = 0;
  for (const auto& g : permission_grants()) {
    // The key leaves out the windows. A command listed once for main and once for the overlay
    // therefore fails here; it has to be a single entry marked both.
    EXPECT_TRUE(names.insert(std::string(g.service) + "|" + std::string(g.command)).second)
        << g.service << "|" << g.command;
    (g.windows == WindowMask::both ? both : g.windows == WindowMask::main ? main : overlay)++;
  }
  // The three counts below add up to this number: 92 + 28 + 1 = 121. A new grant raises this total
  // and exactly one of them.
  EXPECT_EQ(names.size(), 121u);
  EXPECT_EQ(both, 92);
  EXPECT_EQ(main, 28);
  EXPECT_EQ(overlay, 1);
}

TEST(Permissions, ChecksTheCallingWindow) {
  using enum HostCommandCheck;
  struct Case {
    std::string_view name;
    std::string_view window;
    HostCommandCheck main_or_overlay;
  };
  // A known command that the window lacks gives not_allowed. A name that matches no command gives
  // not_found: an unknown plugin, a missing command part, a missing prefix or a capital letter. An
  // unknown window is refused even a command that main is granted.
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
      {"plugin:dialog|download", "main", granted},
      {"plugin:dialog|download", "overlay", not_allowed},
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
  // The overlay is granted this same command above, where the last argument is true. With false
  // the answer is not_allowed rather than not_found, since the name itself is known.
  EXPECT_EQ(check_host_command("plugin:event|emit", "main", false), HostCommandCheck::not_allowed);
}

TEST(Permissions, TheOverlayCallsOnlyWhatItsPageNeeds) {
  struct Case {
    std::string_view name;
    std::string_view window;
    bool allowed;
  };
  // Two of the commands are asked for from both windows, which shows that the refusal depends on
  // the window and not on the name.
  const Case cases[] = {
      {"overlay_set_hit_region", "overlay", true},   {"protocol_info", "overlay", true},
      {"bridge_pairing_code", "overlay", false},     {"bridge_action_result", "overlay", false},
      {"bridge_revoke", "overlay", false},           {"update_settings", "overlay", false},
      {"overlay_take_foreground", "overlay", false}, {"overlay_set_hotkey", "overlay", false},
      {"bridge_pairing_code", "main", true},         {"update_settings", "main", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(program_command_allowed(c.name, c.window), c.allowed)
        << c.name << " from " << c.window;
  }
  // The order of the arguments matters: overlay then main is refused, while main then overlay is
  // allowed.
  EXPECT_TRUE(window_target_allowed("overlay", "overlay"));
  EXPECT_FALSE(window_target_allowed("overlay", "main"));
  EXPECT_TRUE(window_target_allowed("main", "overlay"));
  EXPECT_TRUE(window_target_allowed("main", "main"));
}
