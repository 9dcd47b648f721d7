// The overlay's X11 backend on a private Xvfb with openbox, driven with XTest
// as a user would: click-through and the hit region, the foreground hand-off
// between two programs' windows, the hotkey, and raw input while another
// window has the focus.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
// Ours before Xlib's, whose macros (Bool) clash with our JSON layer.
// clang-format off
#include "overlay/handoff.hpp"
#include "overlay/hotkey.hpp"
#include "overlay/raw_input.hpp"
#include "services/accelerator.hpp"
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
// clang-format on
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/gtk_desktop.hpp"
#include "platform/x11/x11_desktop_api.hpp"
#include "platform/x11/x11_raw_input.hpp"

using namespace corvalen::desktop;
using platform::WindowHandle;

namespace {

// Polls until `done` holds or the limit passes; the limit only bounds a
// failing test.
template <class F>
bool until(F done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The child ends with this process (the display's clients, the raw-input
// listener among them, must not outlive their server mid-run).
pid_t spawn(const std::vector<std::string>& argv, bool quiet = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (quiet) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// One Xvfb and one openbox for the whole binary.
class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    // Quiet: it reports the server's end, which comes with ours.
    spawn({"openbox", "--sm-disable"}, true);
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    ASSERT_TRUE(until([&] {
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &after, &data);
      if (data) XFree(data);
      return count == 1;
    })) << "openbox did not start";
    XCloseDisplay(d);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  // The server and the window manager end with the process: the raw-input
  // listener keeps its connection until then, and may see it go first.
  void TearDown() override {
    XSetIOErrorHandler([](Display*) -> int {
      for (;;) ::pause();
    });
  }

 private:
  pid_t xvfb_ = -1;
};

const auto* const kDesktop = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

// One X client: a connection and the windows it made.
class Client {
 public:
  Client() : d(XOpenDisplay(nullptr)) {}
  ~Client() { XCloseDisplay(d); }

  Window window(int x, int y, unsigned w, unsigned h, const char* title, long pid) {
    const Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, w, h, 0, 0, 0);
    XStoreName(d, win, title);
    XClassHint hint{const_cast<char*>("corvtest"), const_cast<char*>("CorvTest")};
    XSetClassHint(d, win, &hint);
    XChangeProperty(d, win, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    // Undecorated, so a window's client area is where it was put.
    long motif[5] = {2, 0, 0, 0, 0};
    const Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    XChangeProperty(d, win, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    XSelectInput(d, win, ButtonPressMask);
    XMapWindow(d, win);
    XSync(d, False);
    EXPECT_TRUE(until([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(d, win, &a) && a.map_state == IsViewable;
    }));
    return win;
  }

  // Waits for a button press on the window; false when none came.
  bool pressed(Window win, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    XEvent event;
    return until([&] { return XCheckWindowEvent(d, win, ButtonPressMask, &event) == True; }, limit);
  }
  void drop_presses(Window win) {
    XSync(d, False);
    XEvent event;
    while (XCheckWindowEvent(d, win, ButtonPressMask, &event)) {
    }
  }

  Window focus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus;
  }

  Display* d;
};

// The user's hands.
class Hands {
 public:
  Hands() : d(XOpenDisplay(nullptr)) {}
  ~Hands() { XCloseDisplay(d); }
  void click(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, button, True, 0);
    XTestFakeButtonEvent(d, button, False, 0);
    XSync(d, False);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, 0);
    XSync(d, False);
  }
  void tap(KeySym sym) {
    key(sym, true);
    key(sym, false);
  }
  Display* d;
};

struct Desk {
  Client ours;
  Client game_client;
  std::unique_ptr<platform::DesktopApi> api =
      platform::x11::make_x11_desktop_api(ours.d, platform::x11::xlib_error_trap(ours.d));
  // Smaller than the screen: the window manager puts an undecorated window
  // that covers the screen into its fullscreen layer, above everything.
  Window game = game_client.window(0, 0, 600, 440, "The Game", 1);
  Window overlay = ours.window(100, 100, 400, 300, "Corvalen Overlay", ::getpid());
  overlay::OverlayLookup lookup = [this] { return WindowHandle{overlay}; };
  // The window manager focuses a new window once it has mapped it; the tests
  // start from there.
  bool settled = until([this] { return api->foreground() == overlay; });
};

TEST(OverlayX11, ClickThroughAndTheHitRegion) {
  Desk desk;
  Hands hands;
  auto& api = *desk.api;
  const auto rect = api.rect(desk.overlay);
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->right - rect->left, 400);
  const int x = rect->left, y = rect->top;

  // Click-through: a click on the overlay reaches the game below. The
  // overlay stays above the game, which the window manager raises on a click.
  constexpr std::uint64_t kPassive = platform::kStyleTransparent | platform::kStyleNoActivate |
                                     platform::kStyleLayered | platform::kStyleTopmost;
  ASSERT_TRUE(api.set_style(desk.overlay, kPassive));
  EXPECT_EQ(api.style(desk.overlay), kPassive);
  // The window manager copies the input shape to its frame on its own time.
  EXPECT_TRUE(until([&] { return api.root_of(api.window_at({x + 200, y + 150})) == desk.game; }));
  hands.click(x + 200, y + 150);
  EXPECT_TRUE(desk.game_client.pressed(desk.game));
  EXPECT_FALSE(desk.ours.pressed(desk.overlay, std::chrono::milliseconds(0)));

  // Interactive with a hit region: only its rectangle takes clicks.
  ASSERT_TRUE(api.set_style(desk.overlay, platform::kStyleLayered | platform::kStyleTopmost));
  EXPECT_EQ(api.style(desk.overlay), platform::kStyleLayered | platform::kStyleTopmost);
  overlay::HitRegion region;
  region.apply_stored(api, desk.overlay);  // active, nothing stored yet
  const auto report = region.report(api, desk.overlay, 200, {{0, 0, 25, 25}});
  EXPECT_TRUE(report.applied);
  EXPECT_EQ(report.rects, (std::vector<platform::WinRect>{{0, 0, 50, 50}}));
  EXPECT_TRUE(until([&] { return api.window_at({x + 10, y + 10}) == desk.overlay; }));
  EXPECT_TRUE(until([&] { return api.root_of(api.window_at({x + 200, y + 150})) == desk.game; }));
  hands.click(x + 10, y + 10);
  EXPECT_TRUE(desk.ours.pressed(desk.overlay));
  desk.game_client.drop_presses(desk.game);
  hands.click(x + 200, y + 150);
  EXPECT_TRUE(desk.game_client.pressed(desk.game));
  EXPECT_FALSE(desk.ours.pressed(desk.overlay, std::chrono::milliseconds(0)));

  // Cleared: the whole window takes clicks again.
  EXPECT_TRUE(region.clear(api, desk.overlay));
  EXPECT_TRUE(until([&] { return api.window_at({x + 200, y + 150}) == desk.overlay; }));
  hands.click(x + 200, y + 150);
  EXPECT_TRUE(desk.ours.pressed(desk.overlay));
}

TEST(OverlayX11, TakeAndRestoreTheForegroundFromAnotherProgram) {
  // The game's window names a process that runs as "corvgame.exe".
  const auto dir =
      std::filesystem::temp_directory_path() / ("corvalen-x11-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto exe = dir / "corvgame.exe";
  std::filesystem::copy_file("/bin/sleep", exe, std::filesystem::copy_options::overwrite_existing);
  const pid_t game_pid = spawn({exe.string(), "60"});
  ASSERT_TRUE(until([&] {
    return platform::x11::process_image_path(static_cast<std::uint32_t>(game_pid)) == exe.string();
  }));

  Client ours;
  Client game_client;
  auto api = platform::x11::make_x11_desktop_api(ours.d, platform::x11::xlib_error_trap(ours.d));
  const Window game = game_client.window(0, 0, 600, 440, "The Game", game_pid);
  const Window overlay = ours.window(100, 100, 400, 300, "Corvalen Overlay", ::getpid());
  ASSERT_TRUE(until([&] { return api->foreground() == overlay; }));
  api->set_style(overlay, platform::kStyleTransparent | platform::kStyleNoActivate);
  const overlay::OverlayLookup lookup = [&] { return WindowHandle{overlay}; };
  ASSERT_TRUE(overlay::force_foreground(*api, game));
  EXPECT_EQ(game_client.focus(), game);

  overlay::HitRegion region;
  overlay::ForegroundHandoff handoff;
  const auto take = handoff.take(*api, lookup, region);
  EXPECT_EQ(take.previous_process, "corvgame.exe");
  EXPECT_EQ(take.previous_window, "The Game");
  EXPECT_TRUE(take.focusable_set);
  EXPECT_TRUE(take.foreground_taken);
  EXPECT_TRUE(take.overlay_focused);
  EXPECT_EQ(game_client.focus(), overlay);  // the other program lost the focus
  EXPECT_TRUE(overlay::ForegroundHandoff::overlay_has_foreground(*api, lookup));
  const auto rect = api->rect(overlay);
  ASSERT_TRUE(rect);
  EXPECT_EQ(api->cursor(), (platform::ScreenPoint{(rect->left + rect->right) / 2,
                                                  (rect->top + rect->bottom) / 2}));

  const auto back = handoff.restore(*api, lookup, region, "done");
  EXPECT_TRUE(back.focusable_cleared);
  EXPECT_TRUE(back.transparent_after);
  EXPECT_TRUE(back.no_activate_after);
  EXPECT_TRUE(back.foreground_restored);
  EXPECT_EQ(back.restored_process, "corvgame.exe");
  EXPECT_FALSE(back.still_foreground_after_restore);
  EXPECT_EQ(game_client.focus(), game);
  ASSERT_EQ(back.hit_probe_after.size(), 5u);
  EXPECT_EQ(back.hit_probe_after[1].relation, "foreign");  // body-centre: the game
  EXPECT_EQ(back.hit_probe_after[1].process, "corvgame.exe");

  stop(game_pid);
  std::filesystem::remove_all(dir);
}

// Runs the GTK loop until `done` holds, for the hotkey's key grab filter.
template <class F>
bool pump_until(F done) {
  return until([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return done();
  });
}

TEST(OverlayX11, HotkeyTellsPressAndReleaseAndATakenKeyIsRefused) {
  auto shortcuts = gtk::make_global_shortcuts();
  overlay::HotkeySlot slot;
  std::vector<std::string> events;
  const overlay::EmitEvent emit = [&](std::string_view name, std::string payload) {
    events.push_back(std::string(name) + " " + payload);
  };
  ASSERT_TRUE(slot.set(*shortcuts, services::parse_accelerator, "Ctrl+Shift+F7", emit));
  Hands hands;
  hands.key(XK_Control_L, true);
  hands.key(XK_Shift_L, true);
  hands.tap(XK_F7);
  hands.key(XK_Shift_L, false);
  hands.key(XK_Control_L, false);
  ASSERT_TRUE(pump_until([&] { return events.size() >= 2; }));
  EXPECT_EQ(events, (std::vector<std::string>{R"(overlay://hotkey {"pressed":true})",
                                              R"(overlay://hotkey {"pressed":false})"}));

  Client other;
  XGrabKey(other.d, XKeysymToKeycode(other.d, XK_F8), 0, DefaultRootWindow(other.d), False,
           GrabModeAsync, GrabModeAsync);
  XSync(other.d, False);
  const auto refused = slot.set(*shortcuts, services::parse_accelerator, "F8", emit);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("F8 could not be registered: "))
      << refused.error().message;
  slot.clear(*shortcuts);
}

// The raw-input events as the forwarder emits them.
struct RawEvents {
  std::mutex mutex;
  std::vector<std::string> payloads;
  overlay::EmitEvent emitter() {
    return [this](std::string_view, std::string payload) {
      std::lock_guard lock(mutex);
      payloads.push_back(std::move(payload));
    };
  }
  bool has(std::string_view fragment) {
    std::lock_guard lock(mutex);
    return std::any_of(payloads.begin(), payloads.end(),
                       [&](const std::string& p) { return p.find(fragment) != std::string::npos; });
  }
};

TEST(OverlayX11, RawInputReadsKeysWhileAnotherWindowHasTheFocus) {
  Desk desk;
  Hands hands;
  ASSERT_TRUE(overlay::force_foreground(*desk.api, desk.game));
  // The listener's threads outlive the test, and so must what they emit to.
  auto owned = std::make_shared<RawEvents>();
  RawEvents& events = *owned;
  const std::string display = DisplayString(desk.ours.d);
  overlay::RawInputListener listener(
      [&] { return platform::x11::make_x11_raw_input_port(display, desk.overlay); },
      [owned](std::string_view name, std::string payload) {
        owned->emitter()(name, std::move(payload));
      });
  const auto status = listener.start();
  EXPECT_EQ(status.state, "ready") << status.error;
  EXPECT_TRUE(status.keyboard && status.mouse);
  EXPECT_EQ(status.registrations, 2u);
  EXPECT_NE(status.hwnd, 0u);

  hands.tap(XK_a);
  EXPECT_TRUE(until([&] {
    return events.has(R"({"device":"key","code":65,"name":"A","pressed":true,"repeat":false,)");
  }));
  EXPECT_TRUE(until([&] { return events.has(R"("code":65,"name":"A","pressed":false)"); }));
  EXPECT_EQ(desk.game_client.focus(), desk.game);
  hands.click(5, 5, 3);
  EXPECT_TRUE(until([&] { return events.has(R"("device":"mouse","code":2,"name":"Mouse2")"); }));

  // Hidden overlay: nothing is read. Shown again: reading resumes.
  XUnmapWindow(desk.ours.d, desk.overlay);
  XSync(desk.ours.d, False);
  hands.tap(XK_b);
  XMapWindow(desk.ours.d, desk.overlay);
  XSync(desk.ours.d, False);
  EXPECT_TRUE(until([&] {
    hands.tap(XK_c);
    return events.has(R"("name":"C")");
  }));
  EXPECT_FALSE(events.has(R"("name":"B")"));
}

TEST(OverlayX11, KeysymAndButtonTables) {
  using platform::x11::button_flags;
  using platform::x11::virtual_key;
  EXPECT_EQ(virtual_key(XK_a), 65);
  EXPECT_EQ(virtual_key(XK_Z), 90);
  EXPECT_EQ(virtual_key(XK_5), 53);
  EXPECT_EQ(virtual_key(XK_F1), 112);
  EXPECT_EQ(virtual_key(XK_F24), 135);
  EXPECT_EQ(virtual_key(XK_Escape), 27);
  EXPECT_EQ(virtual_key(XK_Shift_L), 160);
  EXPECT_EQ(virtual_key(XK_Control_R), 163);
  EXPECT_EQ(virtual_key(XK_Alt_L), 164);
  EXPECT_EQ(virtual_key(XK_grave), 192);
  EXPECT_EQ(virtual_key(XK_KP_0), 96);
  EXPECT_EQ(virtual_key(XK_Multi_key), 0);
  EXPECT_EQ(button_flags(1, true), 0x0001);
  EXPECT_EQ(button_flags(1, false), 0x0002);
  EXPECT_EQ(button_flags(3, true), 0x0004);  // right is button 2
  EXPECT_EQ(button_flags(2, false), 0x0020);
  EXPECT_EQ(button_flags(8, true), 0x0040);
  EXPECT_EQ(button_flags(9, false), 0x0200);
  EXPECT_EQ(button_flags(4, true), 0);  // wheel
}

}  // namespace
