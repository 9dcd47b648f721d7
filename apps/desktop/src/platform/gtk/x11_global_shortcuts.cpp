// Global shortcuts on X11: a passive key grab on the root window for each
// combination, with and without the lock modifiers (Caps Lock, Num Lock) that
// would otherwise make the grab miss; the root window's key events come back
// through a GDK filter on the event loop.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>
#include <vector>

#include "platform/gtk/gtk_desktop.hpp"

namespace corvalen::desktop::gtk {
namespace {

using platform::Shortcut;

constexpr std::array<unsigned, 4> kLockVariants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kCombinationMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

unsigned modifier_mask(const Shortcut& s) {
  return (s.shift ? ShiftMask : 0u) | (s.ctrl ? ControlMask : 0u) | (s.alt ? Mod1Mask : 0u) |
         (s.super ? Mod4Mask : 0u);
}

struct Grab {
  Shortcut shortcut;
  KeyCode keycode;
  unsigned modifiers;
  std::function<void(bool)> handler;
  bool down = false;
};

class X11GlobalShortcuts final : public platform::GlobalShortcuts {
 public:
  ~X11GlobalShortcuts() override {
    if (filtering_) gdk_window_remove_filter(nullptr, &X11GlobalShortcuts::filter, this);
  }

  Result<void> register_shortcut(const Shortcut& shortcut,
                                 std::function<void(bool)> handler) override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) {
      return fail(ErrorCode::Unavailable, "global shortcuts need an X11 display");
    }
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const KeySym keysym = XStringToKeysym(shortcut.key.c_str());
    if (keysym == NoSymbol) {
      return fail(ErrorCode::Invalid, "the key " + shortcut.key + " is unknown to the display");
    }
    const KeyCode keycode = XKeysymToKeycode(x, keysym);
    if (keycode == 0) {
      return fail(ErrorCode::Invalid, "no key of this keyboard gives " + shortcut.key);
    }
    unregister(shortcut);
    const unsigned modifiers = modifier_mask(shortcut);
    const Window root = DefaultRootWindow(x);
    gdk_x11_display_error_trap_push(display);
    for (const unsigned locks : kLockVariants) {
      XGrabKey(x, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    }
    if (gdk_x11_display_error_trap_pop(display) != 0) {
      ungrab(x, keycode, modifiers);
      return fail(ErrorCode::Conflict, "another program already uses this combination");
    }
    if (!filtering_) {
      // A null window filters every event, root window events included.
      gdk_window_add_filter(nullptr, &X11GlobalShortcuts::filter, this);
      filtering_ = true;
    }
    grabs_.push_back({shortcut, keycode, modifiers, std::move(handler)});
    return {};
  }

  void unregister(const Shortcut& shortcut) override {
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
      if (it->shortcut != shortcut) continue;
      if (GdkDisplay* display = gdk_display_get_default(); display && GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_display_error_trap_push(display);
        ungrab(GDK_DISPLAY_XDISPLAY(display), it->keycode, it->modifiers);
        gdk_x11_display_error_trap_pop_ignored(display);
      }
      grabs_.erase(it);
      return;
    }
  }

  bool is_registered(const Shortcut& shortcut) const override {
    for (const auto& grab : grabs_) {
      if (grab.shortcut == shortcut) return true;
    }
    return false;
  }

 private:
  static void ungrab(Display* x, KeyCode keycode, unsigned modifiers) {
    for (const unsigned locks : kLockVariants) {
      XUngrabKey(x, keycode, modifiers | locks, DefaultRootWindow(x));
    }
  }

  static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11GlobalShortcuts*>(data);
    const auto* event = static_cast<const XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& key = event->xkey;
    if (key.window != key.root) return GDK_FILTER_CONTINUE;
    const bool pressed = event->type == KeyPress;
    for (auto& grab : self->grabs_) {
      if (grab.keycode != key.keycode) continue;
      // A press must match the modifiers; a release ends whichever grab is
      // down, as the modifiers may have been let go first. The display
      // reports no releases for key repeat, only further presses.
      if (pressed ? (key.state & kCombinationMask) != grab.modifiers : !grab.down) continue;
      if (pressed && grab.down) return GDK_FILTER_REMOVE;
      grab.down = pressed;
      // The handler may unregister this very grab, so it runs on a copy.
      const auto handler = grab.handler;
      if (handler) handler(pressed);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  std::vector<Grab> grabs_;
  bool filtering_ = false;
};

}  // namespace

std::unique_ptr<platform::GlobalShortcuts> make_global_shortcuts() {
  return std::make_unique<X11GlobalShortcuts>();
}

}  // namespace corvalen::desktop::gtk
