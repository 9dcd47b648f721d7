/*
 * Sends window, webview and monitor commands as JSON through the ServiceTest fixture and checks
 * both the JSON reply and the state of the windows behind windows(). The tests work in both
 * directions: some send a command and then read the window's state, others set the state and ask
 * for it by command. A command without a label applies to the window that sent it, which is main
 * unless a third argument names another. Texts taken through error() are compared in full, so
 * rewording a message breaks these tests. The Monitors suite calls the two geometry functions
 * directly, without a command.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"
#include "services/monitors.hpp"

using namespace corvalen::desktop;
using platform::WindowFlag;

namespace {

class WindowService : public ServiceTest {};

TEST_F(WindowService, ACommandActsOnTheLabelledWindowOrElseOnTheCaller) {
  ok("plugin:window|show", R"({"label":"overlay"})");
  EXPECT_TRUE(windows().flag("overlay", WindowFlag::visible));
  EXPECT_EQ(ok("plugin:window|is_visible", R"({"label":"overlay"})"), "true");
  EXPECT_EQ(ok("plugin:window|is_visible", "{}"), "false");  // main, the caller
  EXPECT_EQ(ok("plugin:window|title", "{}", "overlay"), R"("Corvalen Overlay")");
  ok("plugin:window|start_dragging", "{}", "overlay");
  EXPECT_EQ(windows().at("overlay").drags, 1);
  // Labels are matched by exact case, so "Overlay" finds nothing although "overlay" exists.
  EXPECT_EQ(error("plugin:window|hide", R"({"label":"Overlay"})"),
            "There is no window labelled \"Overlay\".");
  // A caller labelled devtools is turned away by the access list, with a different answer from the
  // one for an unknown label.
  EXPECT_EQ(error("plugin:window|title", R"({"label":null})", "devtools"),
            "Command plugin:window|title not allowed by ACL");
}

// Runs 12 by 12 pairs: with one flag set, its own query must answer true and the other eleven
// false, so two queries wired to each other's flag would show up.
TEST_F(WindowService, EachFlagQueryReadsItsOwnFlag) {
  const std::pair<const char*, WindowFlag> queries[] = {
      {"is_visible", WindowFlag::visible},         {"is_focused", WindowFlag::focused},
      {"is_maximized", WindowFlag::maximized},     {"is_minimized", WindowFlag::minimized},
      {"is_fullscreen", WindowFlag::fullscreen},   {"is_decorated", WindowFlag::decorated},
      {"is_resizable", WindowFlag::resizable},     {"is_always_on_top", WindowFlag::always_on_top},
      {"is_closable", WindowFlag::closable},       {"is_maximizable", WindowFlag::maximizable},
      {"is_minimizable", WindowFlag::minimizable}, {"is_enabled", WindowFlag::enabled},
  };
  for (const auto& [query, flag] : queries) {
    // Assigning the whole map drops the flag of the previous round; adding to it would keep
    // earlier flags set and make their queries answer true.
    windows().at("overlay").flags = {{flag, true}};
    for (const auto& [other, _] : queries) {
      EXPECT_EQ(ok(std::string("plugin:window|") + other, R"({"label":"overlay"})", "overlay"),
                other == query ? "true" : "false")
          << other << " with " << query << " set";
    }
  }
}

TEST_F(WindowService, ChangesReachTheWindowInPhysicalPixels) {
  ok("plugin:window|set_position", R"({"label":"overlay","x":-20.5,"y":1080.4})");
  ok("plugin:window|set_size", R"({"label":"overlay","width":640,"height":360})");
  // Fractions become whole pixels with halves going away from zero: -20.5 gives -21, where
  // truncation would give -20, and 1080.4 gives 1080.
  EXPECT_EQ(ok("plugin:window|outer_position", R"({"label":"overlay"})"), R"({"x":-21,"y":1080})");
  EXPECT_EQ(ok("plugin:window|inner_size", R"({"label":"overlay"})"),
            R"({"width":640,"height":360})");
  ok("plugin:window|set_ignore_cursor_events", R"({"label":"overlay","value":true})");
  EXPECT_TRUE(windows().at("overlay").ignores_cursor);
  ok("plugin:window|set_always_on_top", R"({"label":"overlay","value":false})");
  EXPECT_EQ(ok("plugin:window|is_always_on_top", R"({"label":"overlay"})"), "false");
  ok("plugin:window|set_focus", R"({"label":"main"})");
  EXPECT_EQ(windows().at("main").focus_requests, 1);
  ok("plugin:window|internal_toggle_maximize", "{}");
  EXPECT_TRUE(windows().flag("main", WindowFlag::maximized));
}

TEST_F(WindowService, OutOfRangeOrMistypedValuesChangeNothing) {
  // The outer rectangle holds position and size together, so one comparison at the end covers the
  // refused moves and resizes alike.
  const auto before = windows().at("overlay").outer;
  // 1e300 is a valid JSON number and a finite double, but no integer pixel coordinate can hold it,
  // so it must be refused before conversion.
  EXPECT_EQ(error("plugin:window|set_position", R"({"label":"overlay","x":1e300,"y":0})"),
            "The window position is out of range.");
  // 0.4 is positive but rounds to 0, which is below the one-pixel minimum.
  EXPECT_EQ(error("plugin:window|set_size", R"({"label":"overlay","width":0.4,"height":10})"),
            "The window size must be at least 1 by 1 pixel.");
  EXPECT_EQ(error("plugin:window|set_size", R"({"label":"overlay","width":-5,"height":10})"),
            "The window size must be at least 1 by 1 pixel.");
  EXPECT_EQ(error("plugin:window|set_position", R"({"label":"overlay","x":"10","y":0})"),
            "invalid args `x` for command `plugin:window|set_position`: invalid type: string "
            "\"10\", expected f64");
  EXPECT_EQ(error("plugin:window|set_ignore_cursor_events", R"({"label":"overlay"})"),
            "invalid args `value` for command `plugin:window|set_ignore_cursor_events`: command "
            "plugin:window|set_ignore_cursor_events missing required key value");
  EXPECT_EQ(windows().at("overlay").outer, before);
  EXPECT_FALSE(windows().at("overlay").ignores_cursor);
}

TEST_F(WindowService, MonitorsAnswerInTheirJsonForm) {
  const std::string left =
      R"({"name":"left","position":{"x":0,"y":0},"size":{"width":1920,"height":1080},)"
      R"("scaleFactor":1.0,"workArea":{"position":{"x":0,"y":0},"size":{"width":1920,"height":1040}}})";
  const std::string right =
      R"({"name":null,"position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},)"
      R"("scaleFactor":2.0,"workArea":null})";
  EXPECT_EQ(ok("plugin:window|available_monitors", R"({"label":"main"})", "overlay"),
            "[" + left + "," + right + "]");
  // With no primary monitor set the answer is null, not the first monitor; once the index is 1, it
  // is the right one.
  EXPECT_EQ(ok("plugin:window|primary_monitor", "{}"), "null");
  windows().primary = 1;
  EXPECT_EQ(ok("plugin:window|primary_monitor", "{}"), right);
  // The left monitor covers x from 0 to 1919, so 1920 is the first column of the right one.
  EXPECT_EQ(ok("plugin:window|monitor_from_point", R"({"x":1920,"y":5})"), right);
  EXPECT_EQ(ok("plugin:window|monitor_from_point", R"({"x":100,"y":2000})"), "null");
  EXPECT_EQ(ok("plugin:window|current_monitor", "{}"), left);
  // The overlay now spans x from 1900 to 2320: 20 columns on the left monitor and 400 on the
  // right, so the right one wins although the window starts on the left.
  windows().at("overlay").outer = {{1900, 100}, {420, 260}};
  EXPECT_EQ(ok("plugin:window|current_monitor", R"({"label":"overlay"})"), right);
  windows().cursor = {2000, 30};
  EXPECT_EQ(ok("plugin:window|cursor_position", "{}"), R"({"x":2000,"y":30})");
}

// A plain TEST in a suite of its own, since GoogleTest does not let TEST and TEST_F share a suite
// name.
TEST(Monitors, PointsAndRectanglesFindTheirMonitor) {
  const std::vector<platform::Monitor> monitors{
      {"a", {{0, 0}, {100, 100}}, 1.0, std::nullopt},
      {"b", {{100, 0}, {100, 100}}, 1.0, std::nullopt},
      {"c", {{-100, 200}, {100, 100}}, 1.0, std::nullopt},
  };
  using Index = std::optional<std::size_t>;
  // Left and top edges belong to a monitor, right and bottom edges do not: x = 99 is on a, x = 100
  // on b and x = 200 on none.
  const std::pair<platform::Point, Index> points[] = {
      {{0, 0}, 0},    {{99, 99}, 0},    {{100, 0}, 1},  {{199, 99}, 1},  {{200, 0}, {}},
      {{-1, 250}, 2}, {{-100, 200}, 2}, {{0, 250}, {}}, {{50, 100}, {}}, {{50, -1}, {}},
  };
  for (const auto& [point, expected] : points) {
    EXPECT_EQ(services::monitor_at(monitors, point), expected) << point.x << "," << point.y;
  }
  // The largest overlap decides: x from 90 to 120 has 10 columns on a and 20 on b, so b. From 80
  // to 120 it is 20 each, and the earlier monitor wins the tie. An empty rectangle overlaps
  // nothing, even at a's corner.
  const std::pair<platform::Rect, Index> rects[] = {
      {{{10, 10}, {20, 20}}, 0},    {{{90, 10}, {30, 20}}, 1},    {{{80, 10}, {40, 20}}, 0},
      {{{-50, 150}, {20, 100}}, 2}, {{{300, 300}, {10, 10}}, {}}, {{{0, 0}, {0, 0}}, {}},
  };
  for (const auto& [rect, expected] : rects) {
    EXPECT_EQ(services::monitor_for(monitors, rect), expected)
        << rect.position.x << "," << rect.position.y;
  }
}

TEST_F(WindowService, WebViewsAndTheirZoom) {
  EXPECT_EQ(ok("plugin:webview|get_all_webviews", "{}", "overlay"), R"(["main","overlay"])");
  EXPECT_EQ(ok("plugin:window|get_all_windows", "{}"), R"(["main","overlay"])");
  EXPECT_EQ(ok("plugin:webview|webview_size", R"({"label":"overlay"})"),
            R"({"width":420,"height":260})");
  ok("plugin:webview|set_webview_zoom", R"({"label":"main","value":1.25})");
  EXPECT_EQ(windows().at("main").zoom, 1.25);
  // Zero, negative and null zooms are refused; the check after the loop shows that the earlier
  // 1.25 stays in place.
  for (const char* value : {"0", "-1", "null"}) {
    EXPECT_FALSE(send("plugin:webview|set_webview_zoom",
                      std::string(R"({"label":"main","value":)") + value + "}")
                     ->ok);
  }
  EXPECT_EQ(windows().at("main").zoom, 1.25);
  EXPECT_EQ(error("plugin:webview|internal_toggle_devtools", "{}"),
            "The developer tools are not available in Corvalen.");
}

// These names get past the access list and fail only at the lookup, hence "not found" instead of
// "not allowed by ACL".
TEST_F(WindowService, GrantedCommandsOfOtherSystemsAreNotFound) {
  for (const char* name : {"plugin:window|activity_name", "plugin:window|scene_identifier",
                           "plugin:tray|new", "plugin:menu|set_as_help_menu_for_nsapp",
                           "plugin:notification|create_channel", "plugin:app|register_listener"}) {
    EXPECT_EQ(error(name, "{}"), std::string("Command ") + name + " not found");
  }
}

}  // namespace
