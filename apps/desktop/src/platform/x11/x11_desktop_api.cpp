/*
 * Answers desktop queries and changes windows through Xlib on one display connection. X has no
 * style word, so set_style spreads it over a private property, the window manager hints, the
 * window type, a request to the manager and the input shape, and style() gathers it again. The
 * private query helpers run their requests between the trap's push and pop, because a window can
 * vanish between two calls, and turn a failure into an empty answer. A window manager may put
 * windows into frames, so toplevel_of, top_child_of_root and client_below lead from inner windows
 * and frames to the window that is meant.
 */
#include "platform/x11/x11_desktop_api.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>
#include <corvalen/base/io.hpp>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <utility>

namespace corvalen::desktop::platform::x11 {
namespace {

// An Xlib error handler gets no user data, so the error code has to reach the trap through a
// variable outside it.
thread_local int g_first_error = 0;

// Keeps the first error, since later ones are often its consequences. Returning lets the program
// go on, where Xlib's default handler would end it.
int record_error(Display*, XErrorEvent* event) {
  if (g_first_error == 0) g_first_error = event->error_code;
  return 0;
}

std::string read_text_file(const std::string& path) {
  // A process may end while we read its files, and a read from a file of a
  // process that is gone fails: that counts as nothing to read.
  return base::read_whole_file(path).value_or(std::string{});
}

// Ignores case for ASCII letters only, independent of the locale: "Game.EXE" matches, while a name
// shorter than four characters does not.
bool ends_with_exe(std::string_view name) {
  if (name.size() < 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

// Uses the display without closing it, so the display must outlive this object.
class X11DesktopApi final : public DesktopApi {
 public:
  X11DesktopApi(Display* display, ErrorTrap trap)
      : d_(display), root_(DefaultRootWindow(display)), trap_(std::move(trap)) {
    const char* names[] = {"_NET_ACTIVE_WINDOW",
                           "_NET_WM_PID",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "WM_STATE",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_WM_WINDOW_TYPE_TOOLBAR",
                           "_CORVALEN_STYLE"};
    // Fetches the atoms together instead of with a round trip for each name. False creates names
    // the server does not know yet, so the atoms are usable even without a window manager.
    XInternAtoms(d_, const_cast<char**>(names), kAtomCount, False, atoms_);
  }

  WindowHandle foreground() override {
    // A manager publishes the active window on the root window. Without one, the input focus is
    // the nearest equivalent; it may sit on an inner window, so it is mapped to its top-level
    // window.
    if (window_manager()) {
      const auto active = window_property(root_, atom(kActive), XA_WINDOW);
      return active.empty() ? 0 : toplevel_of(active[0]);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    // None and PointerRoot are special focus values, not windows, and must not be looked up as
    // such.
    if (focus == None || focus == PointerRoot || focus == root_) return 0;
    return toplevel_of(focus);
  }

  // Raises and focuses the window directly, which is enough without a manager, and also sends a
  // manager the request to make it active. Nothing is returned: a caller that must know the
  // outcome has to ask foreground() afterwards.
  void activate(WindowHandle window) override {
    const Window w = static_cast<Window>(window);
    trap_.push();
    XRaiseWindow(d_, w);
    XSetInputFocus(d_, w, RevertToParent, CurrentTime);
    const bool managed = window_manager();
    if (managed) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = atom(kActive);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // a pager: the manager does not weigh it against the user
      event.xclient.data.l[1] = CurrentTime;
      // The message goes to the root window with the substructure masks, because that is where a
      // window manager listens for such requests.
      XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    trap_.pop();
    if (!managed) return;
    // The manager acts on its own time; give it a moment to follow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    // Asks every 5 ms for at most 500 ms and then gives up silently. The handle has to be the
    // top-level one that foreground() reports, or the loop runs to its deadline.
    while (foreground() != window && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::optional<ScreenPoint> cursor() override {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Fails when the pointer is on another screen than root_.
    if (!XQueryPointer(d_, root_, &root, &child, &x, &y, &wx, &wy, &mask)) return std::nullopt;
    return ScreenPoint{x, y};
  }
  bool set_cursor(ScreenPoint p) override {
    trap_.push();
    // With no source window the move is unconditional, and the target counts from the root
    // window's corner, so it is an absolute position.
    XWarpPointer(d_, None, root_, 0, 0, 0, 0, p.x, p.y);
    return trap_.pop() == 0;
  }
  // X confines the pointer only during a grab, and we hold none.
  bool release_cursor_clip() override { return true; }
  // X has no display count; the pointer is always shown.
  int show_cursor() override { return 0; }

  bool is_window(WindowHandle window) override { return attributes(window).has_value(); }

  // A window styled by set_style carries the whole word in its private property; for others the
  // topmost and tool-window bits are derived from the manager's properties. The click-through and
  // no-activate bits come from the live window in both cases.
  std::optional<std::uint64_t> style(WindowHandle window) override {
    const auto attrs = attributes(window);
    if (!attrs) return std::nullopt;
    const Window w = static_cast<Window>(window);
    const auto stored = window_property(w, atom(kStyle), XA_CARDINAL);
    std::uint64_t word = stored.empty() ? 0 : stored[0];
    if (stored.empty()) {
      // Another program's window: what its state says.
      const auto state = window_property(w, atom(kState), XA_ATOM);
      if (std::find(state.begin(), state.end(), atom(kAbove)) != state.end()) {
        word |= kStyleTopmost;
      }
      const auto types = window_property(w, atom(kType), XA_ATOM);
      if (!types.empty() &&
          (types[0] == atom(kUtility) || types[0] == atom(kDock) || types[0] == atom(kToolbar))) {
        word |= kStyleToolWindow;
      }
    }
    // Both bits are dropped from the stored word and set again from the input shape and the hints,
    // so the answer shows what is in effect rather than what was once asked for.
    word &= ~(kStyleTransparent | kStyleNoActivate);
    // set_region with an empty list also leaves an empty input shape, so such a window reads as
    // click-through here too.
    if (input_shape_empty(w)) word |= kStyleTransparent;
    if (XWMHints* hints = XGetWMHints(d_, w)) {
      // The input field means something only when its flag is set.
      if ((hints->flags & InputHint) && !hints->input) word |= kStyleNoActivate;
      XFree(hints);
    }
    return word;
  }

  bool set_style(WindowHandle window, std::uint64_t word) override {
    const Window w = static_cast<Window>(window);
    // Read before the property is overwritten: the differences to the old word decide below which
    // requests are sent.
    const auto before = style(window);
    if (!before) return false;
    trap_.push();
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits, so the
    // value needs this type. The cast keeps the lower 32 bits of the word.
    unsigned long value = static_cast<std::uint32_t>(word);
    XChangeProperty(d_, w, atom(kStyle), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
    // XSetWMHints replaces the whole property, so the present hints are read and only the input
    // part is changed; icon and other hints survive. A window without hints gets a fresh set,
    // which lives on the stack and is not freed.
    XWMHints* hints = XGetWMHints(d_, w);
    XWMHints fresh{};
    XWMHints* target = hints ? hints : &fresh;
    target->flags |= InputHint;
    target->input = (word & kStyleNoActivate) ? False : True;
    XSetWMHints(d_, w, target);
    if (hints) XFree(hints);
    // Sent only when the bit changes. The state property of a mapped window is the manager's to
    // write, so this asks for the change: a window that was topmost and no longer should be has
    // the bit set in the difference and sends 0, remove.
    if (((*before ^ word) & kStyleTopmost) && window_manager()) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = atom(kState);
      event.xclient.format = 32;
      event.xclient.data.l[0] = (word & kStyleTopmost) ? 1 : 0;  // add or remove
      event.xclient.data.l[1] = static_cast<long>(atom(kAbove));
      event.xclient.data.l[3] = 1;  // an application
      XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // The type is rewritten only when the bit flips, so a dock or toolbar, which style() already
    // reports as a tool window, keeps its own type when the bit stays set.
    if ((*before ^ word) & kStyleToolWindow) {
      unsigned long type = atom((word & kStyleToolWindow) ? kUtility : kNormal);
      XChangeProperty(d_, w, atom(kType), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(&type), 1);
    }
    const bool ok = trap_.pop() == 0;
    // The shape call stands first so that it runs even when an earlier request failed; the other
    // way round, && would skip it.
    return apply_input_shape(w, word) && ok;
  }

  // The position in the attributes counts from the parent, which may be a manager's frame, so the
  // corner is translated to the root window. A window of 800 by 600 found at 100, 50 gives left
  // 100, top 50, right 900, bottom 650.
  std::optional<WinRect> rect(WindowHandle window) override {
    const auto attrs = attributes(window);
    if (!attrs) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    trap_.push();
    XTranslateCoordinates(d_, static_cast<Window>(window), root_, 0, 0, &x, &y, &child);
    if (trap_.pop() != 0) return std::nullopt;
    return WinRect{x, y, x + attrs->width, y + attrs->height};
  }

  bool set_region(WindowHandle window, std::optional<std::vector<WinRect>> rects) override {
    const Window w = static_cast<Window>(window);
    if (!attributes(window)) return false;
    if (rects) {
      // Remembered as well as applied, because a click-through window has an empty input shape:
      // when set_style later clears that bit, apply_input_shape puts this region back.
      regions_[w] = std::move(*rects);
    } else {
      regions_.erase(w);
    }
    // The stored style word decides whether the new region takes effect now or waits behind the
    // click-through bit.
    const auto stored = window_property(w, atom(kStyle), XA_CARDINAL);
    const std::uint64_t word = stored.empty() ? 0 : stored[0];
    return apply_input_shape(w, word);
  }

  bool is_visible(WindowHandle window) override {
    const auto attrs = attributes(window);
    // A mapped window inside an unmapped parent counts as visible here, since only IsUnmapped is
    // excluded.
    return attrs && attrs->map_state != IsUnmapped;
  }
  bool is_minimized(WindowHandle window) override {
    const Window w = static_cast<Window>(window);
    // The WM_STATE property has itself as its type, and its first item is the state. The manager's
    // hidden state is asked as a second source, for windows whose WM_STATE does not say iconic.
    const auto wm_state = window_property(w, atom(kWmState), atom(kWmState));
    if (!wm_state.empty() && wm_state[0] == IconicState) return true;
    const auto state = window_property(w, atom(kState), XA_ATOM);
    return std::find(state.begin(), state.end(), atom(kHidden)) != state.end();
  }
  // X has no disabled windows.
  bool is_enabled(WindowHandle window) override { return is_window(window); }

  // Prefers the UTF-8 name and falls back to the older WM_NAME, which is read only when it is
  // stored as type STRING; with neither the title is empty.
  std::string title(WindowHandle window) override {
    const Window w = static_cast<Window>(window);
    std::string name = text_property(w, atom(kName), atom(kUtf8));
    if (!name.empty()) return name;
    return text_property(w, XA_WM_NAME, XA_STRING);
  }
  // Of the two strings in the hint the class is returned, not the instance name. Xlib allocates
  // both, so both are freed.
  std::string class_name(WindowHandle window) override {
    XClassHint hint{};
    trap_.push();
    const Status ok = XGetClassHint(d_, static_cast<Window>(window), &hint);
    trap_.pop();
    std::string out;
    if (ok) {
      if (hint.res_class) out = hint.res_class;
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    return out;
  }
  std::uint32_t process_id(WindowHandle window) override {
    // The process id is set on the top-level window, so an inner window is mapped to it first. If
    // no top-level window is found, the given one is asked.
    const WindowHandle top = toplevel_of(static_cast<Window>(window));
    const auto pid =
        window_property(static_cast<Window>(top ? top : window), atom(kPid), XA_CARDINAL);
    return pid.empty() ? 0 : static_cast<std::uint32_t>(pid[0]);
  }
  std::expected<std::string, ProcessImageError> process_image(std::uint32_t pid) override {
    return process_image_path(pid);
  }

  // Descends from the root window, each step asking for the child under the point, until no child
  // holds it. The result can be an inner window; root_of leads to its top-level window. Depth is
  // capped at 64, so the walk ends even if the tree changes meanwhile.
  WindowHandle window_at(ScreenPoint p) override {
    Window current = root_;
    trap_.push();
    for (int depth = 0; depth < 64; ++depth) {
      Window child = None;
      int x = 0, y = 0;
      if (!XTranslateCoordinates(d_, root_, current, p.x, p.y, &x, &y, &child) || child == None) {
        break;
      }
      current = child;
    }
    trap_.pop();
    if (current == root_) return 0;
    // A frame of the window manager stands for the window it frames.
    if (!has_wm_state(current)) {
      const Window top = top_child_of_root(current);
      if (top == current) {
        if (const Window client = client_below(current)) return client;
      }
    }
    return current;
  }

  WindowHandle root_of(WindowHandle window) override {
    return toplevel_of(static_cast<Window>(window));
  }

  WindowHandle next_below(WindowHandle window) override {
    // Stacking is an order among the root window's children, so a framed window is looked up by
    // its frame.
    const Window top = top_child_of_root(static_cast<Window>(window));
    if (top == None) return 0;
    const auto order = children(root_);  // bottom first
    auto it = std::find(order.begin(), order.end(), top);
    if (it == order.end() || it == order.begin()) return 0;
    // The list runs from bottom to top, so the one below is the previous element: in 10, 20, 30
    // the window below 30 is 20, and 10 has none. A frame found this way is then exchanged for its
    // client window.
    const Window below = *std::prev(it);
    const Window client = client_below(below);
    return client ? client : below;
  }

  std::vector<WindowHandle> descendants(WindowHandle window, std::size_t limit) override {
    std::vector<WindowHandle> out;
    collect(static_cast<Window>(window), limit, out);
    return out;
  }

 private:
  // Indexes atoms_, so the order must match the names list in the constructor entry for entry; a
  // new atom goes into both at the same place, before kAtomCount.
  enum AtomIndex {
    kActive,
    kPid,
    kName,
    kUtf8,
    kWmState,
    kWmCheck,
    kState,
    kAbove,
    kHidden,
    kType,
    kUtility,
    kNormal,
    kDock,
    kToolbar,
    kStyle,
    kAtomCount
  };
  Atom atom(AtomIndex index) const { return atoms_[index]; }

  // Doubles as the test of existence: 0 and windows that are gone give none, as the trap catches
  // the server's error.
  std::optional<XWindowAttributes> attributes(WindowHandle window) {
    if (window == 0) return std::nullopt;
    XWindowAttributes attrs{};
    trap_.push();
    const Status ok = XGetWindowAttributes(d_, static_cast<Window>(window), &attrs);
    if (trap_.pop() != 0 || !ok) return std::nullopt;
    return attrs;
  }

  // Returns the items of a 32-bit property, at most 1024. A missing property, one of another type
  // and a vanished window all give an empty list, so callers cannot tell these apart.
  std::vector<unsigned long> window_property(Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    trap_.push();
    const int status = XGetWindowProperty(d_, w, property, 0, 1024, False, type, &actual, &format,
                                          &count, &after, &data);
    const int error = trap_.pop();
    std::vector<unsigned long> out;
    if (status == Success && error == 0 && data && format == 32) {
      // Format 32 data arrives as an array of long whatever the size of long, so it must not be
      // read as 32-bit integers.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    // Xlib may allocate a buffer even when there are no items, so freeing depends on the pointer
    // alone.
    if (data) XFree(data);
    return out;
  }

  // The length is counted in units of four bytes, so 1024 reads up to 4096 bytes of text, and
  // anything longer is cut there.
  std::string text_property(Window w, Atom property, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    trap_.push();
    const int status = XGetWindowProperty(d_, w, property, 0, 1024, False, type, &actual, &format,
                                          &count, &after, &data);
    const int error = trap_.pop();
    std::string out;
    if (status == Success && error == 0 && data && format == 8) {
      out.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return out;
  }

  // Asked anew on each call, so a manager that starts or leaves while the program runs is noticed.
  bool window_manager() {
    const auto check = window_property(root_, atom(kWmCheck), XA_WINDOW);
    return !check.empty() && check[0] != None;
  }

  // Reads zero bytes: the type that comes back is enough, since it stays None when the property
  // does not exist.
  bool has_wm_state(Window w) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    trap_.push();
    XGetWindowProperty(d_, w, atom(kWmState), 0, 0, False, AnyPropertyType, &actual, &format,
                       &count, &after, &data);
    trap_.pop();
    if (data) XFree(data);
    return actual != None;
  }

  // Keeps the server's order, bottom to top, which next_below relies on. A window that is gone has
  // no children.
  std::vector<Window> children(Window w) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    trap_.push();
    const Status ok = XQueryTree(d_, w, &root, &parent, &kids, &count);
    trap_.pop();
    std::vector<Window> out;
    if (ok && kids) out.assign(kids, kids + count);
    if (kids) XFree(kids);
    return out;
  }

  Window parent_of(Window w) {
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    trap_.push();
    const Status ok = XQueryTree(d_, w, &root, &parent, &kids, &count);
    trap_.pop();
    if (kids) XFree(kids);
    // None stands for a failed query and for the root window's missing parent alike; both end the
    // loops that climb the tree.
    return ok ? parent : None;
  }

  // The child of the root window that holds `w` (a frame under a manager).
  Window top_child_of_root(Window w) {
    // For a client inside a frame, the first step moves to the frame, whose parent is the root
    // window, so the frame is returned. A window that vanishes on the way gives None.
    for (int depth = 0; depth < 64 && w != None; ++depth) {
      const Window parent = parent_of(w);
      if (parent == root_) return w;
      w = parent;
    }
    return None;
  }

  // The client window inside a frame: the first window with WM_STATE.
  Window client_below(Window w, int depth = 0) {
    if (has_wm_state(w)) return w;
    // Looks at the window itself and three levels below it. Each window costs a query to the
    // server, so the bound keeps the search short.
    if (depth >= 3) return None;
    for (const Window child : children(w)) {
      if (const Window found = client_below(child, depth + 1)) return found;
    }
    return None;
  }

  // The top-level window `w` belongs to: the nearest window with WM_STATE at
  // or above it, else the child of the root window that holds it.
  WindowHandle toplevel_of(Window w) {
    Window top = None;
    for (int depth = 0; depth < 64 && w != None && w != root_; ++depth) {
      // WM_STATE marks the client window, so under a manager the climb stops there, before it
      // reaches the frame. Without the property, the last window below the root is the answer;
      // None or the root window itself gives 0.
      if (has_wm_state(w)) return w;
      const Window parent = parent_of(w);
      if (parent == root_) top = w;
      w = parent;
    }
    return top;
  }

  bool input_shape_empty(Window w) {
    int count = 0, ordering = 0;
    trap_.push();
    XRectangle* rects = XShapeGetRectangles(d_, w, ShapeInput, &count, &ordering);
    trap_.pop();
    if (rects) XFree(rects);
    // A window whose input shape was never set reports one rectangle covering it, so a count of 0
    // means it was emptied.
    return count == 0;
  }

  // Three cases in order of precedence: click-through empties the shape whatever region is stored,
  // then a remembered region applies, and otherwise the shape returns to its default.
  bool apply_input_shape(Window w, std::uint64_t word) {
    trap_.push();
    if (word & kStyleTransparent) {
      XShapeCombineRectangles(d_, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else if (auto it = regions_.find(w); it != regions_.end()) {
      std::vector<XRectangle> rects;
      for (const WinRect& r : it->second) {
        // X wants a corner and a size: left 10, top 20, right 110, bottom 70 becomes 100 by 50 at
        // 10, 20.
        rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                         static_cast<unsigned short>(r.right - r.left),
                         static_cast<unsigned short>(r.bottom - r.top)});
      }
      XShapeCombineRectangles(d_, w, ShapeInput, 0, 0, rects.data(), static_cast<int>(rects.size()),
                              ShapeSet, Unsorted);
    } else {
      // Combining with no mask removes the input shape, so the whole window takes the pointer
      // again.
      XShapeCombineMask(d_, w, ShapeInput, 0, 0, None, ShapeSet);
    }
    return trap_.pop() == 0;
  }

  // Depth first, each child before its own children. The shared list is measured against the limit
  // before each addition, so the recursion never exceeds it.
  void collect(Window w, std::size_t limit, std::vector<WindowHandle>& out) {
    for (const Window child : children(w)) {
      if (out.size() >= limit) return;
      out.push_back(child);
      collect(child, limit, out);
    }
  }

  Display* d_;
  Window root_;
  ErrorTrap trap_;
  Atom atoms_[kAtomCount]{};
  std::map<Window, std::vector<WinRect>> regions_;
};

}  // namespace

ErrorTrap xlib_error_trap(Display* display) {
  // Both functions capture the same shared cell, so the handler saved by push is found by pop
  // wherever the trap is moved.
  auto previous = std::make_shared<XErrorHandler>(nullptr);
  return {
      .push =
          [display, previous] {
            // Xlib sends requests late and errors arrive later still. Waiting for the server here
            // lets errors of earlier requests reach the handler in place before, so they are not
            // counted against the trapped ones.
            XSync(display, False);
            g_first_error = 0;
            *previous = XSetErrorHandler(&record_error);
          },
      .pop =
          [display, previous] {
            // Without this wait, errors of the trapped requests could arrive after the handler has
            // been changed back.
            XSync(display, False);
            XSetErrorHandler(*previous);
            // Returns the first error code, 0 when there was none, and clears it for the next use.
            return std::exchange(g_first_error, 0);
          },
  };
}

std::unique_ptr<DesktopApi> make_x11_desktop_api(Display* display, ErrorTrap trap) {
  return std::make_unique<X11DesktopApi>(display, std::move(trap));
}

// A Windows program run through Wine has the loader as its /proc executable, so a first argument
// ending in .exe is preferred over the link. Other processes are named by the link's target.
std::expected<std::string, ProcessImageError> process_image_path(std::uint32_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  const std::string cmdline = read_text_file(dir + "/cmdline");
  // The arguments are separated by zero bytes, and building from c_str() stops at the first:
  // "game.exe", zero, "-w" gives "game.exe". An unreadable file gives an empty name, which fails
  // the test below.
  const std::string argv0(cmdline.c_str());
  if (ends_with_exe(argv0)) return argv0;
  char target[4096];
  const ssize_t n = ::readlink((dir + "/exe").c_str(), target, sizeof target - 1);
  // readlink writes no terminating zero, so the string is built from the returned length.
  if (n > 0) return std::string(target, static_cast<std::size_t>(n));
  // errno still belongs to readlink here, so no other system call may be put between the two. A
  // refusal is kept apart from a process that is gone, which ends up as unknown.
  if (errno == EACCES || errno == EPERM) return std::unexpected(ProcessImageError::access_denied);
  return std::unexpected(ProcessImageError::unknown);
}

}  // namespace corvalen::desktop::platform::x11
