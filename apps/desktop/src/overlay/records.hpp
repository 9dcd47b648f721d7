#pragma once
// The records the overlay commands answer with, and their JSON forms: members
// in the order the pages read them, strings never null, rectangles as arrays
// of four integers [left, top, right, bottom].
#include <corvalen/json/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop_api.hpp"

namespace corvalen::desktop::overlay {

using platform::WinRect;

// A rectangle in CSS pixels as a page measures it, relative to its window.
struct CssRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  friend bool operator==(const CssRect&, const CssRect&) = default;
};

struct WindowProbe {
  std::string label;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string relation;
  std::string hwnd_hex;
  std::string class_name;
  std::string process;
  std::string ex_style_hex;
  bool transparent = false;
  bool layered = false;
  bool visible = false;
  friend bool operator==(const WindowProbe&, const WindowProbe&) = default;
};

struct ChildWindowInfo {
  std::string hwnd_hex;
  std::string class_name;
  std::string ex_style_hex;
  bool transparent = false;
  bool layered = false;
  bool visible = false;
  WinRect rect;
  friend bool operator==(const ChildWindowInfo&, const ChildWindowInfo&) = default;
};

struct HitRegionReport {
  bool applied = false;
  std::vector<WinRect> rects;
  WinRect window_rect;
  double scale = 0;
  std::string error;
  friend bool operator==(const HitRegionReport&, const HitRegionReport&) = default;
};

struct ForegroundTakeReport {
  std::string previous_process;
  std::string previous_window;
  bool focusable_set = false;
  bool clip_released = false;
  bool foreground_taken = false;
  bool overlay_focused = false;
  bool cursor_visible = false;
  std::string error;
  HitRegionReport hit_region_after;
};

struct ForegroundRestoreReport {
  std::string reason;
  bool focusable_cleared = false;
  bool cursor_restored = false;
  bool foreground_restored = false;
  std::string restored_process;
  std::string error;
  bool transparent_after = false;
  bool no_activate_after = false;
  bool layered_after = false;
  bool tool_window_after = false;
  bool topmost_after = false;
  bool no_redirection_bitmap_after = false;
  std::string ex_style_after_hex;
  bool hit_region_cleared = false;
  WinRect rect_after;
  bool nothing_outstanding = false;
  std::vector<WindowProbe> hit_probe_after;
  std::vector<ChildWindowInfo> children_after;
  bool still_foreground_after_restore = false;
  std::string yielded_to_process;
  bool foreground_yielded = false;
};

struct ForegroundStatus {
  bool previous_has_foreground = false;
  bool overlay_has_foreground = false;
  WindowProbe cursor_target;
};

}  // namespace corvalen::desktop::overlay

// Rectangles: four integers.
template <>
struct corvalen::json::Shape<corvalen::desktop::platform::WinRect> {
  static Value of(ShapeBook&) {
    return shape_node("tuple", Value::array({"number", "number", "number", "number"}));
  }
};
template <>
struct corvalen::json::Shape<corvalen::desktop::overlay::CssRect> {
  static Value of(ShapeBook& book) { return Shape<desktop::platform::WinRect>::of(book); }
};

template <>
struct corvalen::json::Codec<corvalen::desktop::platform::WinRect> {
  static constexpr std::string_view expected() { return "an array of four integers"; }
  static void write(Writer& w, const corvalen::desktop::platform::WinRect& r) {
    w.begin_array();
    w.number(static_cast<std::int64_t>(r.left));
    w.number(static_cast<std::int64_t>(r.top));
    w.number(static_cast<std::int64_t>(r.right));
    w.number(static_cast<std::int64_t>(r.bottom));
    w.end_array();
  }
};

// CSS rectangles: exactly four numbers, integer or fraction.
template <>
struct corvalen::json::Codec<corvalen::desktop::overlay::CssRect> {
  static constexpr std::string_view expected() { return "an array of four numbers"; }
  template <class In>
  static bool read(In& in, corvalen::desktop::overlay::CssRect& out) {
    Token t;
    if (!in.peek(t)) return false;
    if (t != Token::Array) return in.invalid_type(expected());
    if (!in.begin_array()) return false;
    double values[4]{};
    std::size_t count = 0;
    bool has;
    while (in.next_element(has) && has) {
      double value = 0;
      if (!Codec<double>::read(in, value)) return false;
      if (count < 4) values[count] = value;
      ++count;
    }
    if (in.failed()) return false;
    if (count != 4) return in.fail(msg::invalid_length(count, expected()));
    out = {values[0], values[1], values[2], values[3]};
    return in.end_array();
  }
  static void write(Writer& w, const corvalen::desktop::overlay::CssRect& r) {
    w.begin_array();
    w.number(r.left);
    w.number(r.top);
    w.number(r.right);
    w.number(r.bottom);
    w.end_array();
  }
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::WindowProbe> {
  using T = corvalen::desktop::overlay::WindowProbe;
  static constexpr std::string_view name = "WindowProbe";
  static constexpr auto fields = std::tuple{
      required("label", &T::label),
      required("x", &T::x),
      required("y", &T::y),
      required("relation", &T::relation),
      required("hwndHex", &T::hwnd_hex),
      required("className", &T::class_name),
      required("process", &T::process),
      required("exStyleHex", &T::ex_style_hex),
      required("transparent", &T::transparent),
      required("layered", &T::layered),
      required("visible", &T::visible),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::ChildWindowInfo> {
  using T = corvalen::desktop::overlay::ChildWindowInfo;
  static constexpr std::string_view name = "ChildWindowInfo";
  static constexpr auto fields = std::tuple{
      required("hwndHex", &T::hwnd_hex),
      required("className", &T::class_name),
      required("exStyleHex", &T::ex_style_hex),
      required("transparent", &T::transparent),
      required("layered", &T::layered),
      required("visible", &T::visible),
      required("rect", &T::rect),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::HitRegionReport> {
  using T = corvalen::desktop::overlay::HitRegionReport;
  static constexpr std::string_view name = "HitRegionReport";
  static constexpr auto fields = std::tuple{
      required("applied", &T::applied),
      required("rects", &T::rects),
      required("windowRect", &T::window_rect),
      required("scale", &T::scale),
      required("error", &T::error),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::ForegroundTakeReport> {
  using T = corvalen::desktop::overlay::ForegroundTakeReport;
  static constexpr std::string_view name = "ForegroundTakeReport";
  static constexpr auto fields = std::tuple{
      required("previousProcess", &T::previous_process),
      required("previousWindow", &T::previous_window),
      required("focusableSet", &T::focusable_set),
      required("clipReleased", &T::clip_released),
      required("foregroundTaken", &T::foreground_taken),
      required("overlayFocused", &T::overlay_focused),
      required("cursorVisible", &T::cursor_visible),
      required("error", &T::error),
      required("hitRegionAfter", &T::hit_region_after),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::ForegroundRestoreReport> {
  using T = corvalen::desktop::overlay::ForegroundRestoreReport;
  static constexpr std::string_view name = "ForegroundRestoreReport";
  static constexpr auto fields = std::tuple{
      required("reason", &T::reason),
      required("focusableCleared", &T::focusable_cleared),
      required("cursorRestored", &T::cursor_restored),
      required("foregroundRestored", &T::foreground_restored),
      required("restoredProcess", &T::restored_process),
      required("error", &T::error),
      required("transparentAfter", &T::transparent_after),
      required("noActivateAfter", &T::no_activate_after),
      required("layeredAfter", &T::layered_after),
      required("toolWindowAfter", &T::tool_window_after),
      required("topmostAfter", &T::topmost_after),
      required("noRedirectionBitmapAfter", &T::no_redirection_bitmap_after),
      required("exStyleAfterHex", &T::ex_style_after_hex),
      required("hitRegionCleared", &T::hit_region_cleared),
      required("rectAfter", &T::rect_after),
      required("nothingOutstanding", &T::nothing_outstanding),
      required("hitProbeAfter", &T::hit_probe_after),
      required("childrenAfter", &T::children_after),
      required("stillForegroundAfterRestore", &T::still_foreground_after_restore),
      required("yieldedToProcess", &T::yielded_to_process),
      required("foregroundYielded", &T::foreground_yielded),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::ForegroundStatus> {
  using T = corvalen::desktop::overlay::ForegroundStatus;
  static constexpr std::string_view name = "ForegroundStatus";
  static constexpr auto fields = std::tuple{
      required("previousHasForeground", &T::previous_has_foreground),
      required("overlayHasForeground", &T::overlay_has_foreground),
      required("cursorTarget", &T::cursor_target),
  };
};
