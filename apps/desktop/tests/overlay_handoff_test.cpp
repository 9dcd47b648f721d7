// The overlay's foreground hand-off, window inspection and hit region on a
// simulated desktop: a game of another process, our own main window and the
// overlay above them.
#include <gtest/gtest.h>

#include <corvalen/json/json.hpp>

#include "overlay/handoff.hpp"
#include "overlay/window_probe.hpp"
#include "platform/simulated_desktop.hpp"

using namespace corvalen;
using namespace corvalen::desktop;
using namespace corvalen::desktop::overlay;
using platform::SimulatedDesktop;
using platform::SimulatedWindow;
using platform::WinRect;

namespace {

constexpr std::uint32_t kOurPid = 100;
constexpr std::uint32_t kGamePid = 200;
// The style of an overlay that lets clicks through and cannot be activated. A take removes the
// focus bits from it and a restore must bring back exactly this value.
constexpr std::uint64_t kPassive = platform::kStyleTransparent | platform::kStyleNoActivate |
                                   platform::kStyleLayered | platform::kStyleTopmost |
                                   platform::kStyleToolWindow;

// One desktop with the state that lasts between calls: region keeps the last report, and handoff
// remembers what a take has to give back. The lookup captures this, so a Desk must not be copied
// or moved.
struct Desk {
  SimulatedDesktop api;
  platform::WindowHandle game, main, overlay;
  HitRegion region;
  ForegroundHandoff handoff;
  bool overlay_exists = true;
  // Returns 0 once overlay_exists is cleared, which imitates a missing overlay window while its
  // handle stays usable in the test.
  OverlayLookup lookup = [this] { return overlay_exists ? overlay : 0; };

  // Windows are added from the bottom up, each on top of the last: game, main, overlay. Main is
  // minimized, so points inside its rectangle still reach the game. The overlay measures 420 by
  // 260, which the factors and probe points in the tests come from.
  Desk() {
    api.images = {{kOurPid, "/opt/corvalen/corvalen-desktop"}, {kGamePid, "C:\\Games\\Game.exe"}};
    game = api.add({.pid = kGamePid,
                    .title = "The Game",
                    .class_name = "GameWindow",
                    .rect = {0, 0, 1920, 1080}});
    main = api.add(
        {.pid = kOurPid, .title = "Corvalen", .rect = {100, 100, 900, 700}, .minimized = true});
    overlay = api.add({.pid = kOurPid,
                       .title = "Corvalen Overlay",
                       .class_name = "Overlay",
                       .style = kPassive,
                       .rect = {100, 50, 520, 310}});
    api.focus = game;
    api.pointer = platform::ScreenPoint{700, 800};
  }
};

TEST(OverlayHandoff, TakeThenRestoreGivesTheForegroundBackToTheGame) {
  Desk d;
  d.region.report(d.api, d.overlay, 210, {{0, 0, 50, 20}});  // stored while passive

  const ForegroundTakeReport take = d.handoff.take(d.api, d.lookup, d.region);
  EXPECT_EQ(take.previous_process, "Game.exe");
  EXPECT_EQ(take.previous_window, "The Game");
  EXPECT_TRUE(take.focusable_set);
  EXPECT_TRUE(take.clip_released);
  EXPECT_TRUE(take.foreground_taken);
  EXPECT_TRUE(take.overlay_focused);
  EXPECT_TRUE(take.cursor_visible);
  EXPECT_EQ(take.error, "");
  // The take removes the focus styles and nothing else; the remaining bits stay set.
  EXPECT_EQ(d.api.at(d.overlay).style, kPassive & ~kFocusStyles);
  // The stored report now shapes the overlay: factor 420 / 210 = 2.
  EXPECT_TRUE(take.hit_region_after.applied);
  EXPECT_EQ(take.hit_region_after.rects, (std::vector<WinRect>{{0, 0, 100, 40}}));
  EXPECT_EQ(d.api.at(d.overlay).region, (std::vector<WinRect>{{0, 0, 100, 40}}));
  // 100 + 420 / 2 = 310 and 50 + 260 / 2 = 180. The old position, 700,800, is remembered for the
  // restore.
  EXPECT_EQ(d.api.pointer, (platform::ScreenPoint{310, 180}));  // the overlay's centre
  EXPECT_TRUE(d.handoff.status(d.api, d.lookup).overlay_has_foreground);
  EXPECT_FALSE(d.handoff.status(d.api, d.lookup).previous_has_foreground);

  const ForegroundRestoreReport back = d.handoff.restore(d.api, d.lookup, d.region, "escape");
  EXPECT_EQ(back.reason, "escape");
  EXPECT_TRUE(back.focusable_cleared);
  EXPECT_TRUE(back.cursor_restored);
  EXPECT_TRUE(back.foreground_restored);
  EXPECT_EQ(back.restored_process, "Game.exe");
  EXPECT_TRUE(back.hit_region_cleared);
  EXPECT_FALSE(d.api.at(d.overlay).region.has_value());
  EXPECT_FALSE(back.nothing_outstanding);
  // The game took the foreground back, so there was no need to search for another window to yield
  // to, and that field stays empty.
  EXPECT_FALSE(back.still_foreground_after_restore);
  EXPECT_EQ(back.yielded_to_process, "");
  EXPECT_EQ(d.api.focus, d.game);
  EXPECT_EQ(d.api.pointer, (platform::ScreenPoint{700, 800}));
  EXPECT_TRUE(back.transparent_after && back.no_activate_after && back.layered_after &&
              back.topmost_after && back.tool_window_after);
  EXPECT_FALSE(back.no_redirection_bitmap_after);
  // All five passive bits are back, written as eight hexadecimal digits.
  EXPECT_EQ(back.ex_style_after_hex, "0x080800a8");
  EXPECT_EQ(back.rect_after, (WinRect{100, 50, 520, 310}));
  // The overlay is click-through again: every probe inside it reaches the game.
  ASSERT_EQ(back.hit_probe_after.size(), 5u);
  for (const auto& probe : back.hit_probe_after) {
    EXPECT_EQ(probe.relation, "foreign") << probe.label;
    EXPECT_EQ(probe.process, "Game.exe");
  }
  EXPECT_TRUE(d.handoff.status(d.api, d.lookup).previous_has_foreground);
}

TEST(OverlayHandoff, RestoreYieldsToTheNextSuitableWindowOfAnotherProcess) {
  Desk d;
  // Below the overlay, from the top: our main window, then windows that must
  // be passed over, then the one that qualifies.
  const std::vector<SimulatedWindow> unsuitable{
      {.pid = 300, .rect = {0, 0, 10, 10}, .visible = false},
      {.pid = 300, .rect = {0, 0, 10, 10}, .minimized = true},
      {.pid = 300, .rect = {0, 0, 10, 10}, .enabled = false},
      {.pid = 300, .rect = {5, 5, 5, 10}},
      {.pid = 300, .style = platform::kStyleNoActivate, .rect = {0, 0, 10, 10}},
      {.pid = 300, .style = platform::kStyleToolWindow, .rect = {0, 0, 10, 10}},
      {.pid = kOurPid, .rect = {0, 0, 10, 10}},
      {.pid = 300, .rect = {0, 0, 10, 10}, .rect_fails = true},
  };
  // Added in reverse because each new window goes on top, which leaves the table's first row
  // uppermost. The rows fail in turn for being hidden, minimized, disabled, of zero width, not
  // activatable, a tool window, one of our own, and without a readable rectangle.
  for (auto it = unsuitable.rbegin(); it != unsuitable.rend(); ++it) {
    d.api.add(*it);
  }
  // Put the overlay back on top and make it the window in front at the take.
  d.api.stacking.erase(std::find(d.api.stacking.begin(), d.api.stacking.end(), d.overlay));
  d.api.stacking.insert(d.api.stacking.begin(), d.overlay);
  // With the overlay itself in front, the take remembers the overlay as the previous window.
  // Restoring then hands the foreground back to it, and that is the case in which the restore has
  // to yield.
  d.api.focus = d.overlay;

  const auto take = d.handoff.take(d.api, d.lookup, d.region);
  EXPECT_EQ(take.previous_process, "corvalen-desktop");
  // No page has reported rectangles yet, so the take has no region to apply and says so in the
  // nested report, not in its own error.
  EXPECT_EQ(take.hit_region_after.error, kNoSurfaceYet);
  const auto back = d.handoff.restore(d.api, d.lookup, d.region, "done");
  EXPECT_EQ(back.restored_process, "corvalen-desktop");
  EXPECT_TRUE(back.foreground_restored);
  EXPECT_TRUE(back.still_foreground_after_restore);
  // The search goes down the stacking order past all the unsuitable windows and our minimized main
  // window, and the game is the first that qualifies.
  EXPECT_EQ(back.yielded_to_process, "Game.exe");
  EXPECT_TRUE(back.foreground_yielded);
  EXPECT_EQ(d.api.focus, d.game);
}

TEST(OverlayHandoff, YieldStopsAfter256Windows) {
  Desk d;
  // These 256 hidden windows end up directly below the overlay and use up the whole search; main
  // and the game come after them.
  for (int i = 0; i < 256; ++i) d.api.add({.pid = 300, .rect = {0, 0, 9, 9}, .visible = false});
  d.api.stacking.erase(std::find(d.api.stacking.begin(), d.api.stacking.end(), d.overlay));
  d.api.stacking.insert(d.api.stacking.begin(), d.overlay);
  d.api.focus = d.overlay;
  d.handoff.take(d.api, d.lookup, d.region);
  const auto back = d.handoff.restore(d.api, d.lookup, d.region, "r");
  EXPECT_TRUE(back.still_foreground_after_restore);
  EXPECT_EQ(back.yielded_to_process, "");  // the game lies beyond the first 256
  EXPECT_FALSE(back.foreground_yielded);
}

TEST(OverlayHandoff, FailuresAreReportedStepByStep) {
  Desk d;
  // Every step of the take is made to fail at once: no window in front, no readable pointer, a
  // clip that cannot be released, a style write without effect and an overlay that refuses
  // activation.
  d.api.focus = 0;
  d.api.pointer.reset();
  d.api.clip_fails = true;
  d.api.cursor_count = -20;
  d.api.at(d.overlay).style_write_ignored = true;
  d.api.at(d.overlay).refuses_activation = true;
  const auto take = d.handoff.take(d.api, d.lookup, d.region);
  EXPECT_EQ(take.previous_process, "none");
  EXPECT_EQ(take.previous_window, "");
  EXPECT_FALSE(take.focusable_set);
  EXPECT_FALSE(take.clip_released);
  EXPECT_FALSE(take.foreground_taken);
  EXPECT_FALSE(take.overlay_focused);
  EXPECT_FALSE(take.cursor_visible);
  // Each call raises the count by one, so nine calls bring -20 to -11. The cursor shows from zero
  // upwards, so it stays hidden; the limit keeps the loop from running on.
  EXPECT_EQ(d.api.cursor_count, -11);  // nine calls, no more
  // A failed step shows in its own flag. The error text stays empty because the overlay was there
  // to work on.
  EXPECT_EQ(take.error, "");

  // The pointer becomes readable only now, after the take, so a restore that moved it without a
  // saved position would be noticed.
  d.api.pointer = platform::ScreenPoint{1, 1};
  const auto back = d.handoff.restore(d.api, d.lookup, d.region, "r");
  // Neither a previous window nor a pointer position was saved, so the restore has nothing to give
  // back.
  EXPECT_TRUE(back.nothing_outstanding);
  EXPECT_FALSE(back.cursor_restored);  // nothing was saved: the cursor stays
  EXPECT_EQ(d.api.pointer, (platform::ScreenPoint{1, 1}));
  EXPECT_EQ(back.restored_process, "");
  EXPECT_TRUE(back.focusable_cleared);  // the style never lost the bits
}

TEST(OverlayHandoff, WithoutTheOverlayTakeChangesNothingAndRestoreStillReturns) {
  Desk d;
  d.handoff.take(d.api, d.lookup, d.region);
  // The overlay disappears between two takes. The refused one must leave every field at its
  // default apart from the error, and must not overwrite what the first one saved.
  d.overlay_exists = false;
  const auto take = d.handoff.take(d.api, d.lookup, d.region);
  EXPECT_EQ(
      json::to_compact(take),
      R"({"previousProcess":"","previousWindow":"","focusableSet":false,)"
      R"("clipReleased":false,"foregroundTaken":false,"overlayFocused":false,)"
      R"("cursorVisible":false,"error":"the overlay window is not available",)"
      R"("hitRegionAfter":{"applied":false,"rects":[],"windowRect":[0,0,0,0],"scale":0.0,"error":""}})");
  // The first take's memory survived the refused one.
  const auto back = d.handoff.restore(d.api, d.lookup, d.region, "gone");
  EXPECT_FALSE(back.nothing_outstanding);
  EXPECT_TRUE(back.cursor_restored);
  EXPECT_EQ(back.restored_process, "Game.exe");
  // Without a window there is no style to read and no point to probe, so both stay empty. That is
  // not an error here: the cursor and the game were still restored.
  EXPECT_EQ(back.ex_style_after_hex, "");
  EXPECT_TRUE(back.hit_probe_after.empty());
  EXPECT_EQ(back.error, "");
  EXPECT_FALSE(ForegroundHandoff::overlay_has_foreground(d.api, d.lookup));
  const auto status = d.handoff.status(d.api, d.lookup);
  EXPECT_EQ(status.cursor_target, WindowProbe{});
}

TEST(OverlayHandoff, AClosedPreviousWindowIsSkippedAndATwiceRestoreHasNothing) {
  Desk d;
  d.handoff.take(d.api, d.lookup, d.region);
  // The remembered window is gone before the restore. The take still counts as outstanding, but
  // the foreground is not handed to a closed window and no process is named.
  d.api.close(d.game);
  const auto back = d.handoff.restore(d.api, d.lookup, d.region, "r");
  EXPECT_FALSE(back.nothing_outstanding);
  EXPECT_FALSE(back.foreground_restored);
  EXPECT_EQ(back.restored_process, "");
  // The first restore used up the saved state even though the window could not be brought back, so
  // a second one does nothing.
  const auto again = d.handoff.restore(d.api, d.lookup, d.region, "r");
  EXPECT_TRUE(again.nothing_outstanding);
  EXPECT_FALSE(again.cursor_restored);
}

TEST(OverlayInspection, TitlesProcessNamesAndTexts) {
  Desk d;
  // 81 letters and a byte that is not valid UTF-8. The take's report cuts the title to 80
  // characters, while the plain inspection below keeps all 81 and turns the bad byte into the
  // replacement character U+FFFD.
  d.api.at(d.game).title = std::string(81, 'x') + "\xff";
  d.api.denied.insert(kGamePid);
  const auto take = d.handoff.take(d.api, d.lookup, d.region);
  EXPECT_EQ(take.previous_window, std::string(80, 'x'));
  EXPECT_EQ(take.previous_process, "access-denied");
  // Process 0 and a process without a known image both read "unknown", which is kept apart from
  // "access-denied". A path ending in a slash has no last part and gives an empty name.
  EXPECT_EQ(window_process_and_title(d.api, d.api.add({.pid = 0})).process, "unknown");
  EXPECT_EQ(window_process_and_title(d.api, d.api.add({.pid = 999})).process, "unknown");
  d.api.images[400] = "/usr/bin/";
  EXPECT_EQ(window_process_and_title(d.api, d.api.add({.pid = 400})).process, "");
  EXPECT_EQ(window_process_and_title(d.api, d.game).title, std::string(81, 'x') + "\xef\xbf\xbd");
  EXPECT_EQ(handle_text(0xabc), "0xabc");
  // Only the low 32 bits are shown, so 0x100000020 comes out as 0x00000020.
  EXPECT_EQ(style_text(0x1'0000'0020), "0x00000020");
}

TEST(OverlayInspection, ProbePointsAndRelations) {
  // For this rectangle the middle is x 310, y 180. The other points lie 12 below the top, 40
  // inside the left edge, 24 above the bottom and 24 outside the left edge, so the last one tests
  // the window beside the overlay.
  EXPECT_EQ(probe_points({100, 50, 520, 310}),
            (std::vector<ProbePoint>{{"top-strip", 310, 62},
                                     {"body-centre", 310, 180},
                                     {"left-body", 140, 180},
                                     {"bottom-body", 310, 286},
                                     {"outside-left", 76, 180}}));
  // A rectangle of zero width or with its bottom above its top has no points to probe.
  EXPECT_TRUE(probe_points({10, 10, 10, 50}).empty());
  EXPECT_TRUE(probe_points({10, 10, 50, 5}).empty());

  Desk d;
  // Without the click-through style the overlay can be hit, which the "self" and "child-of-ours"
  // answers need.
  d.api.at(d.overlay).style = 0;
  const auto child = d.api.add({.parent = d.overlay,
                                .pid = kOurPid,
                                .class_name = "Child",
                                .style = platform::kStyleLayered,
                                .rect = {100, 50, 200, 100}});
  // 150,60 lies in the child, 400,200 in the overlay beside it, and 1000,1000 outside the overlay
  // but within the game. At -5,-5 there is no window, so only the label and the point are filled
  // in.
  EXPECT_EQ(probe_window_at(d.api, d.overlay, "a", 150, 60).relation, "child-of-ours");
  EXPECT_EQ(probe_window_at(d.api, d.overlay, "b", 400, 200).relation, "self");
  EXPECT_EQ(probe_window_at(d.api, d.overlay, "c", 1000, 1000).relation, "foreign");
  const auto none = probe_window_at(d.api, d.overlay, "d", -5, -5);
  EXPECT_EQ(json::to_compact(none),
            R"({"label":"d","x":-5,"y":-5,"relation":"none","hwndHex":"","className":"",)"
            R"("process":"","exStyleHex":"","transparent":false,"layered":false,"visible":false})");
  const auto children = list_child_windows(d.api, d.overlay);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(json::to_compact(children[0]),
            R"({"hwndHex":")" + handle_text(child) +
                R"(","className":"Child","exStyleHex":"0x00080000","transparent":false,)"
                R"("layered":true,"visible":true,"rect":[100,50,200,100]})");
  // These are children of the child, so the overlay now has 41 descendants. The list includes the
  // deeper ones and is cut at 32.
  for (int i = 0; i < 40; ++i) d.api.add({.parent = child, .pid = kOurPid});
  EXPECT_EQ(list_child_windows(d.api, d.overlay).size(), 32u);
}

TEST(OverlayHitRegion, ConversionTable) {
  struct Case {
    double css_w;
    std::int64_t width, height;
    CssRect in;
    std::vector<WinRect> out;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // In the first row the factor is 800 / 400 = 2. The left edge 10.2 becomes 20.4 and is rounded
  // down to 20, the right edge 20.1 becomes 40.2 and is rounded up to 41, and 5.5 becomes exactly
  // 11. Rounding outwards keeps pixels that are partly covered. In the last row the scaled values
  // are far beyond 64 bits, where a plain cast from double would be undefined, so they have to
  // saturate first.
  const std::vector<Case> cases{
      {400, 800, 600, {10.2, 0, 20.1, 5.5}, {{20, 0, 41, 11}}},
      {400, 800, 600, {-50, -10, 500, 400}, {{0, 0, 800, 600}}},  // cut at the edges
      {400, 800, 600, {-50, 0, -10, 10}, {}},                     // wholly outside
      {400, 800, 600, {30, 0, 10, 10}, {}},                       // right before left
      {400, 800, 600, {0, 0, inf, 10}, {}},                       // not finite
      {0, 800, 600, {0, 0, 10, 10}, {}},
      {-3, 800, 600, {0, 0, 10, 10}, {}},
      {400, 0, 600, {0, 0, 10, 10}, {}},
      {1e-300, 800, 600, {-1, -1, 1, 1}, {{0, 0, 800, 600}}},  // saturates, then clamps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(css_rects_to_pixels(c.css_w, c.width, c.height, {c.in}), c.out)
        << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
  }
}

TEST(OverlayHitRegion, PassiveStoresActiveAppliesRestoreKeeps) {
  Desk d;
  // The overlay is passive, so the report is kept and the window itself stays unshaped until a
  // take.
  auto stored = d.region.report(d.api, d.overlay, 210, {{0, 0, 10, 10}, {20, 0, 30, 10}});
  EXPECT_EQ(stored.error, kStoredWhilePassive);
  EXPECT_FALSE(d.api.at(d.overlay).region.has_value());

  d.handoff.take(d.api, d.lookup, d.region);
  // Both rectangles are scaled by 420 / 210 = 2, so 20 to 30 becomes 40 to 60, and they stay
  // separate and in order.
  EXPECT_EQ(d.api.at(d.overlay).region, (std::vector<WinRect>{{0, 0, 20, 20}, {40, 0, 60, 20}}));
  // Reported while active: applied at once, to the window that reported.
  auto now = d.region.report(d.api, d.main, 400, {{0, 0, 100, 100}});
  // The factor comes from the reporting window's own width: main is 800 wide, and 800 / 400 = 2.
  EXPECT_EQ(
      json::to_compact(now),
      R"({"applied":true,"rects":[[0,0,200,200]],"windowRect":[100,100,900,700],"scale":2.0,"error":""})");
  // An empty list clears the region while active.
  now = d.region.report(d.api, d.overlay, 210, {});
  // Clearing counts as applied, although there are no rectangles to show.
  EXPECT_TRUE(now.applied);
  EXPECT_FALSE(d.api.at(d.overlay).region.has_value());
  d.region.report(d.api, d.overlay, 210, {{0, 0, 10, 10}});

  // The restore takes the region off the window but keeps the stored report, so the next take can
  // shape the overlay without a new one from the page.
  d.handoff.restore(d.api, d.lookup, d.region, "r");
  EXPECT_FALSE(d.api.at(d.overlay).region.has_value());
  d.handoff.take(d.api, d.lookup, d.region);  // the same rectangles again
  EXPECT_EQ(d.api.at(d.overlay).region, (std::vector<WinRect>{{0, 0, 20, 20}}));

  EXPECT_EQ(d.region.report(d.api, 0, 210, {{0, 0, 1, 1}}).error, "no hwnd");
  // From here each native call is made to fail in turn, still while active. Setting and clearing a
  // region have separate error texts, so a report tells which of them failed.
  d.api.at(d.overlay).rect_fails = true;
  EXPECT_EQ(d.region.report(d.api, d.overlay, 210, {{0, 0, 1, 1}}).error, "GetWindowRect failed");
  d.api.at(d.overlay).rect_fails = false;
  d.api.at(d.overlay).region_fails = true;
  EXPECT_EQ(d.region.report(d.api, d.overlay, 210, {{0, 0, 1, 1}}).error, "SetWindowRgn failed");
  EXPECT_EQ(d.region.report(d.api, d.overlay, 210, {}).error, "SetWindowRgn(clear) failed");
  // clear() returns false both when the native call fails and when there is no window at all.
  EXPECT_FALSE(d.region.clear(d.api, d.overlay));
  EXPECT_FALSE(d.region.clear(d.api, 0));
}

}  // namespace
