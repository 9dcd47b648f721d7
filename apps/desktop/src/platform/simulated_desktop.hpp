/*
 * Keeps its state in two places: a map from handle to window record, and a vector of top-level
 * handles for the stacking order. The overrides answer from these two and the plain public fields,
 * so a test can set any state directly and read back what a call changed. A handle that is not in
 * the map gives the empty answer of the call, such as none, false or 0. Hit testing starts from
 * the vector, takes the first window that accepts the point, then descends through the map to the
 * innermost child.
 */
#pragma once
// A desktop in memory: windows of several processes with their titles,
// classes, style words, rectangles, visibility, stacking order, the focus, the
// cursor and input regions, and a switch for every call that can fail. The
// logic of the overlay is tested on it.
#include <algorithm>
#include <map>
#include <set>

#include "platform/desktop_api.hpp"

namespace corvalen::desktop::platform {

// One window's state. A child's rectangle is in screen pixels like its parent's, because the hit
// test compares both with the same unshifted point.
struct SimulatedWindow {
  WindowHandle parent = 0;  // 0 for a top-level window
  std::uint32_t pid = 0;
  std::string title;
  std::string class_name;
  std::uint64_t style = 0;
  WinRect rect;  // screen pixels
  bool visible = true;
  bool minimized = false;
  bool enabled = true;
  std::optional<std::vector<WinRect>> region;  // window-relative; none = whole window

  // Failure switches.
  bool rect_fails = false;
  bool style_write_ignored = false;  // the write is accepted but does not stick
  bool region_fails = false;
  bool refuses_activation = false;
};

class SimulatedDesktop final : public DesktopApi {
 public:
  // Adds a window on top of its siblings; top-level windows go to the top of
  // the stacking order.
  WindowHandle add(SimulatedWindow window) {
    const WindowHandle handle = next_handle_;
    // Handles only grow, so the order of the map's keys is the order of creation, which deepest_at
    // takes as the order of siblings. The first handle is 0x1000, the next 0x1010.
    next_handle_ += 0x10;
    // Child windows stay out of the vector; they are reached through the parent field of their
    // record.
    if (window.parent == 0) stacking.insert(stacking.begin(), handle);
    windows[handle] = std::move(window);
    return handle;
  }
  // Removes this one record. Records of its children stay in the map, and root_of then answers 0
  // for them because their parent is no longer found.
  void close(WindowHandle handle) {
    windows.erase(handle);
    std::erase(stacking, handle);
    if (focus == handle) focus = 0;
  }
  // Throws std::out_of_range for an unknown handle, unlike the overrides.
  SimulatedWindow& at(WindowHandle handle) { return windows.at(handle); }

  std::map<WindowHandle, SimulatedWindow> windows;
  std::vector<WindowHandle> stacking;  // top-level windows, topmost first
  WindowHandle focus = 0;
  std::optional<ScreenPoint> pointer = ScreenPoint{0, 0};  // none: reading it fails
  bool set_cursor_fails = false;
  bool clip_fails = false;
  int cursor_count = 0;                         // below 0 the cursor is hidden
  std::map<std::uint32_t, std::string> images;  // pid to image path
  std::set<std::uint32_t> denied;               // processes that refuse the query
  std::vector<std::string> calls;               // activate(...) and set_cursor(...) in order

  WindowHandle foreground() override { return focus; }

  void activate(WindowHandle window) override {
    // Logged before the checks, so attempts that are refused or name an unknown window show up in
    // the log too.
    calls.push_back("activate " + std::to_string(window));
    auto it = windows.find(window);
    if (it == windows.end() || it->second.refuses_activation) return;
    // Activating a child raises its top-level window and gives that one the focus, so foreground()
    // never reports the child passed here.
    const WindowHandle top = root_of(window);
    std::erase(stacking, top);
    stacking.insert(stacking.begin(), top);
    focus = top;
  }

  std::optional<ScreenPoint> cursor() override { return pointer; }
  bool set_cursor(ScreenPoint point) override {
    calls.push_back("set_cursor " + std::to_string(point.x) + "," + std::to_string(point.y));
    if (set_cursor_fails) return false;
    pointer = point;
    return true;
  }
  bool release_cursor_clip() override { return !clip_fails; }
  // Returns the count after the increment: from -2 the first call gives -1, still hidden, and the
  // second gives 0, shown.
  int show_cursor() override { return ++cursor_count; }

  bool is_window(WindowHandle window) override { return windows.contains(window); }
  std::optional<std::uint64_t> style(WindowHandle window) override {
    auto* w = find(window);
    if (!w) return std::nullopt;
    return w->style;
  }
  bool set_style(WindowHandle window, std::uint64_t style) override {
    auto* w = find(window);
    if (!w) return false;
    // An ignored write still returns true, so a caller learns of it only by reading the style
    // back.
    if (!w->style_write_ignored) w->style = style;
    return true;
  }
  std::optional<WinRect> rect(WindowHandle window) override {
    auto* w = find(window);
    if (!w || w->rect_fails) return std::nullopt;
    return w->rect;
  }
  bool set_region(WindowHandle window, std::optional<std::vector<WinRect>> rects) override {
    auto* w = find(window);
    if (!w || w->region_fails) return false;
    // None makes the whole window clickable again, while an empty list leaves no point that takes
    // a click.
    w->region = std::move(rects);
    return true;
  }
  bool is_visible(WindowHandle window) override {
    auto* w = find(window);
    return w && w->visible;
  }
  bool is_minimized(WindowHandle window) override {
    auto* w = find(window);
    return w && w->minimized;
  }
  bool is_enabled(WindowHandle window) override {
    auto* w = find(window);
    return w && w->enabled;
  }
  std::string title(WindowHandle window) override {
    auto* w = find(window);
    return w ? w->title : std::string();
  }
  std::string class_name(WindowHandle window) override {
    auto* w = find(window);
    return w ? w->class_name : std::string();
  }
  std::uint32_t process_id(WindowHandle window) override {
    auto* w = find(window);
    return w ? w->pid : 0;
  }
  std::expected<std::string, ProcessImageError> process_image(std::uint32_t pid) override {
    // Refusal is tested first, so a process in both denied and images is reported as
    // access_denied.
    if (denied.contains(pid)) return std::unexpected(ProcessImageError::access_denied);
    auto it = images.find(pid);
    if (it == images.end()) return std::unexpected(ProcessImageError::unknown);
    return it->second;
  }

  // The topmost window that takes the click decides. Hidden, minimized and click-through windows,
  // and points outside a window's region, let the search go on to the window below.
  WindowHandle window_at(ScreenPoint point) override {
    for (const WindowHandle top : stacking) {
      if (!takes_click(top, point)) continue;
      return deepest_at(top, point);
    }
    return 0;
  }
  // Climbs the parent links. A top-level window is its own root; an unknown handle, or a chain
  // that meets a closed parent, gives 0.
  WindowHandle root_of(WindowHandle window) override {
    auto* w = find(window);
    while (w && w->parent != 0) {
      window = w->parent;
      w = find(window);
    }
    return w ? window : 0;
  }
  WindowHandle next_below(WindowHandle window) override {
    auto it = std::find(stacking.begin(), stacking.end(), window);
    // The vector runs from top to bottom, so the next element is the one below. The first test
    // keeps the iterator from being advanced past the end when the handle is not there, as for a
    // child window.
    if (it == stacking.end() || ++it == stacking.end()) return 0;
    return *it;
  }
  std::vector<WindowHandle> descendants(WindowHandle window, std::size_t limit) override {
    std::vector<WindowHandle> out;
    collect(window, limit, out);
    return out;
  }

 private:
  SimulatedWindow* find(WindowHandle window) {
    auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
  }
  // Left and top edges belong to the rectangle, right and bottom do not: with left 0 and right
  // 100, x = 99 is inside and x = 100 is outside.
  static bool contains(const WinRect& r, ScreenPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  }
  // The handle must be in the map, since windows.at throws otherwise.
  bool takes_click(WindowHandle handle, ScreenPoint p) {
    const SimulatedWindow& w = windows.at(handle);
    if (!w.visible || w.minimized || (w.style & kStyleTransparent) || !contains(w.rect, p)) {
      return false;
    }
    if (!w.region) return true;
    // The region counts from the window's corner: with left at 100, a point at x = 130 is tested
    // as 30.
    const ScreenPoint local{p.x - w.rect.left, p.y - w.rect.top};
    return std::any_of(w.region->begin(), w.region->end(),
                       [&](const WinRect& r) { return contains(r, local); });
  }
  // A child is tried only after its parent took the click, so parts of it outside the parent get
  // none.
  WindowHandle deepest_at(WindowHandle handle, ScreenPoint p) {
    // Later children lie above earlier ones.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
      if (it->second.parent == handle && takes_click(it->first, p)) return deepest_at(it->first, p);
    }
    return handle;
  }
  // Goes depth first, each child followed by its own descendants. The limit covers the whole
  // shared list and is checked before each addition, so a limit of 0 gives an empty list.
  void collect(WindowHandle handle, std::size_t limit, std::vector<WindowHandle>& out) {
    for (const auto& [child, w] : windows) {
      if (out.size() >= limit) return;
      if (w.parent != handle) continue;
      out.push_back(child);
      collect(child, limit, out);
    }
  }

  WindowHandle next_handle_ = 0x1000;
};

}  // namespace corvalen::desktop::platform
