// The overlay and game commands through the dispatcher: argument decoding,
// the records they answer with, and the events they raise.
#include <gtest/gtest.h>

#include "command_fixture.hpp"

using namespace corvalen;
using namespace corvalen::desktop;
using desktop::testing::Answer;

namespace {

class OverlayCommands : public desktop::testing::CommandTest {
 protected:
  // The overlay is 400 pixels wide, which the scale factors below depend on, and it is added after
  // the game so that it lies above it. The game starts with the focus and is therefore what the
  // first take remembers.
  OverlayCommands() {
    auto& d = host.sim_desktop;
    d.images = {{7, "/usr/lib/corvalen/corvalen-desktop"}, {9, "/games/Game.exe"}};
    game = d.add({.pid = 9, .title = "Game", .rect = {0, 0, 1000, 800}});
    overlay = d.add({.pid = 7, .style = 0x8000020, .rect = {10, 10, 410, 310}});
    d.focus = game;
  }

  // The overlay has to be known in two places: by label in the window system and by native handle
  // in the host. Tests that skip this call see the overlay as unavailable, although the simulated
  // desktop already holds its window.
  void add_overlay_window() {
    host.fake_desktop.window_system.windows.push_back({.label = "overlay"});
    host.native_windows["overlay"] = overlay;
  }

  // Sends a command as if it came from the given window, for commands whose effect depends on the
  // caller. The arguments must be valid JSON, since the parse result is dereferenced unchecked.
  // The reply is read as soon as dispatch returns, so this suits commands that answer within the
  // call.
  Answer call_from(std::string window, std::string name, std::string_view args) {
    auto reply = std::make_shared<RecordingReply>();
    commands::Dispatcher dispatcher(host, commands::command_table(), host.services());
    dispatcher.dispatch(
        CommandCall{std::move(name), *json::parse(args), std::move(window), true, reply});
    return {reply->ok, reply->text};
  }

  platform::WindowHandle game = 0, overlay = 0;
};

TEST_F(OverlayCommands, WithoutAnOverlayWindowEveryReportSaysSo) {
  EXPECT_EQ(call("overlay_available").json, "false");
  EXPECT_EQ(call("overlay_has_foreground").json, "false");
  // The command itself succeeds; the failure is a field of the record, so callers have to look at
  // "error" and not just at the outcome of the call.
  const auto take = call("overlay_take_foreground").value();
  EXPECT_EQ(take.find("error")->as_string(), "the overlay window is not available");
  // The game has the focus, so the previous window counts as in front even though nothing was
  // taken. Without an overlay the cursor target stays an empty record.
  EXPECT_EQ(call("overlay_previous_has_foreground").json,
            R"({"previousHasForeground":true,"overlayHasForeground":false,"cursorTarget":)"
            R"({"label":"","x":0,"y":0,"relation":"","hwndHex":"","className":"","process":"",)"
            R"("exStyleHex":"","transparent":false,"layered":false,"visible":false}})");
}

TEST_F(OverlayCommands, TakeAndRestoreThroughTheDispatcher) {
  add_overlay_window();
  EXPECT_EQ(call("overlay_available").json, "true");
  // The overlay's page, held back at start, loads once the main page asks.
  EXPECT_EQ(host.fake_desktop.window_system.at("overlay").page_opens, 1);
  const auto take = call("overlay_take_foreground").value();
  EXPECT_EQ(take.find("previousProcess")->as_string(), "Game.exe");
  EXPECT_TRUE(take.find("foregroundTaken")->as_bool());
  EXPECT_EQ(take.find("error")->as_string(), "");
  EXPECT_EQ(call("overlay_has_foreground").json, "true");

  // The missing argument is caught before any restoring starts: the valid call that follows still
  // finds the game to go back to.
  EXPECT_EQ(call("overlay_restore_foreground").error(),
            "invalid args `reason` for command `overlay_restore_foreground`: command "
            "overlay_restore_foreground missing required key reason");
  const auto back = call("overlay_restore_foreground", R"({"reason":"escape"})").value();
  EXPECT_EQ(back.find("reason")->as_string(), "escape");
  EXPECT_EQ(back.find("restoredProcess")->as_string(), "Game.exe");
  // The same style bits the fixture gave the overlay, padded to eight digits: the take's change
  // has been undone.
  EXPECT_EQ(back.find("exStyleAfterHex")->as_string(), "0x08000020");
  EXPECT_EQ(host.sim_desktop.focus, game);
}

TEST_F(OverlayCommands, HitRegionArgumentsAndTheCallingWindow) {
  add_overlay_window();
  // The custom delimiter x is needed because the expected text contains a parenthesis followed by
  // a quote, which would end a plain raw string early.
  EXPECT_EQ(
      call_from("overlay", "overlay_set_hit_region", R"({"cssW":200,"rects":[[0,0,10,10]]})").json,
      R"({"applied":false,"rects":[],"windowRect":[0,0,0,0],"scale":0.0,)"
      R"x("error":"stored; the overlay is passive (applied on the next take)"})x");
  // A rectangle takes exactly four numbers, so three and five are both refused, as is a report
  // without cssW. None of these replaces the report stored above.
  const auto bad =
      call_from("overlay", "overlay_set_hit_region", R"({"cssW":1,"rects":[[0,0,1]]})");
  EXPECT_TRUE(
      bad.error().starts_with("invalid args `rects` for command `overlay_set_hit_region`: "))
      << bad.json;
  EXPECT_FALSE(
      call_from("overlay", "overlay_set_hit_region", R"({"cssW":1,"rects":[[0,0,1,2,3]]})").ok);
  EXPECT_FALSE(call_from("overlay", "overlay_set_hit_region", R"({"rects":[]})").ok);

  call("overlay_take_foreground");
  // The stored report had a width of 200 for a 400 pixel window, so the factor is 2 and 0,0,10,10
  // becomes 0,0,20,20.
  EXPECT_EQ(host.sim_desktop.at(overlay).region, (std::vector<platform::WinRect>{{0, 0, 20, 20}}));
  // With cssW 400 the factor is 1. The left edge 1.5 is rounded down to 1, so a partly covered
  // pixel stays inside the region.
  const auto now =
      call_from("overlay", "overlay_set_hit_region", R"({"cssW":400.0,"rects":[[1.5,0,2,1]]})");
  EXPECT_EQ(
      now.json,
      R"({"applied":true,"rects":[[1,0,2,1]],"windowRect":[10,10,410,310],"scale":1.0,"error":""})");
  // The main window has no native handle here.
  EXPECT_EQ(call_from("main", "overlay_set_hit_region", R"({"cssW":400,"rects":[]})")
                .value()
                .find("error")
                ->as_string(),
            "no hwnd");
}

TEST_F(OverlayCommands, HotkeyCommands) {
  EXPECT_EQ(call("overlay_set_hotkey", R"({"accelerator":"Alt+`"})").json, "null");
  EXPECT_EQ(host.fake_desktop.keys.registered.size(), 1u);
  // A shortcut without a key is refused, and the one registered before stays in place.
  EXPECT_EQ(call("overlay_set_hotkey", R"({"accelerator":"Alt+"})").error(),
            "Alt+ is not a valid shortcut");
  EXPECT_EQ(host.fake_desktop.keys.registered.size(), 1u);
  EXPECT_EQ(call("overlay_clear_hotkey").json, "null");
  EXPECT_TRUE(host.fake_desktop.keys.registered.empty());
}

TEST_F(OverlayCommands, RawInputCommandsAndTheirEvent) {
  // Before the first start the state is empty, and a reinit is answered with generation 0 instead
  // of an error.
  EXPECT_EQ(call("overlay_input_status").value().find("state")->as_string(), "");
  EXPECT_EQ(call("overlay_input_reinit").value().find("generation")->as_unsigned(), 0u);
  const auto started = call("overlay_input_start").value();
  EXPECT_EQ(started.find("state")->as_string(), "ready");
  ASSERT_EQ(host.raw_ports.size(), 1u);
  host.raw_ports[0]->feed({.type = platform::RawInputRecord::Type::keyboard, .vkey = 65});
  host.raw_ports[0]->drain();
  const TestHost::Event expected{"overlay://raw-input",
                                 R"({"device":"key","code":65,"name":"A","pressed":true,)"
                                 R"("repeat":false,"ctrl":false,"shift":false,"alt":false})"};
  // The forwarder emits on its own thread.
  const auto events = host.wait_for_events(1);
  // Stops the test here, because calling back() on an empty list is undefined.
  ASSERT_FALSE(events.empty()) << "the forwarder emitted no event";
  EXPECT_EQ(events.back(), expected);
  // The key was fed as pressed and never released, so it still counts as held.
  EXPECT_EQ(call("overlay_input_status").value().find("held")->as_unsigned(), 1u);
}

TEST_F(OverlayCommands, GameDetectionCommands) {
  host.processes = {"bash", "GAME.EXE"};
  EXPECT_EQ(call("games_running", R"({"exes":["game.exe","other.exe"]})")
                .value()
                .find("running")
                ->as_array()
                .size(),
            1u);
  // One entry that is not a string refuses the whole list; the valid name beside it is not looked
  // up.
  EXPECT_TRUE(call("games_running", R"({"exes":["game.exe",3]})")
                  .error()
                  .starts_with("invalid args `exes` for command `games_running`: "));
  EXPECT_EQ(call("games_running", R"({"exes":[]})").json, R"({"running":[],"elapsedUs":0})");
  EXPECT_EQ(call("games_detection_stop").json, "null");
}

}  // namespace
