#include "overlay/window_probe.hpp"

#include <corvalen/protocol/unicode.hpp>

#include <cstdio>

namespace corvalen::desktop::overlay {

std::string handle_text(WindowHandle window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
  return text;
}

std::string style_text(std::uint64_t style) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(style & 0xffffffffu));
  return text;
}

std::string first_characters(std::string_view text, std::size_t count) {
  const std::string valid = protocol::to_valid_utf8(text);
  std::size_t index = 0;
  for (std::size_t n = 0; n < count && index < valid.size(); ++n) {
    bool ok = true;
    protocol::decode_utf8(valid, index, ok);
  }
  return valid.substr(0, index);
}

ProcessAndTitle window_process_and_title(DesktopApi& api, WindowHandle window) {
  if (window == 0) return {"none", ""};
  ProcessAndTitle out;
  out.title = first_characters(api.title(window), kMaxTitleCharacters);
  const std::uint32_t pid = api.process_id(window);
  if (pid == 0) {
    out.process = "unknown";
    return out;
  }
  auto image = api.process_image(pid);
  if (!image) {
    out.process =
        image.error() == platform::ProcessImageError::access_denied ? "access-denied" : "unknown";
    return out;
  }
  const auto cut = image->find_last_of("/\\");
  out.process = protocol::to_valid_utf8(cut == std::string::npos ? *image : image->substr(cut + 1));
  return out;
}

std::vector<ProbePoint> probe_points(const WinRect& r) {
  const std::int64_t width = std::int64_t{r.right} - r.left;
  const std::int64_t height = std::int64_t{r.bottom} - r.top;
  if (width <= 0 || height <= 0) return {};
  const auto cx = static_cast<std::int32_t>(r.left + width / 2);
  const auto cy = static_cast<std::int32_t>(r.top + height / 2);
  return {
      {"top-strip", cx, r.top + 12},     {"body-centre", cx, cy},
      {"left-body", r.left + 40, cy},    {"bottom-body", cx, r.bottom - 24},
      {"outside-left", r.left - 24, cy},
  };
}

WindowProbe probe_window_at(DesktopApi& api, WindowHandle overlay, std::string_view label,
                            std::int32_t x, std::int32_t y) {
  WindowProbe probe{.label = std::string(label), .x = x, .y = y};
  const WindowHandle w = api.window_at({x, y});
  if (w == 0) {
    probe.relation = "none";
    return probe;
  }
  probe.relation = w == overlay ? "self" : api.root_of(w) == overlay ? "child-of-ours" : "foreign";
  const std::uint64_t style = api.style(w).value_or(0);
  probe.hwnd_hex = handle_text(w);
  probe.class_name = first_characters(api.class_name(w), 127);
  probe.process = window_process_and_title(api, w).process;
  probe.ex_style_hex = style_text(style);
  probe.transparent = (style & platform::kStyleTransparent) != 0;
  probe.layered = (style & platform::kStyleLayered) != 0;
  probe.visible = api.is_visible(w);
  return probe;
}

std::vector<ChildWindowInfo> list_child_windows(DesktopApi& api, WindowHandle overlay) {
  std::vector<ChildWindowInfo> out;
  for (const WindowHandle child : api.descendants(overlay, kMaxChildWindows)) {
    const std::uint64_t style = api.style(child).value_or(0);
    out.push_back({
        .hwnd_hex = handle_text(child),
        .class_name = first_characters(api.class_name(child), 127),
        .ex_style_hex = style_text(style),
        .transparent = (style & platform::kStyleTransparent) != 0,
        .layered = (style & platform::kStyleLayered) != 0,
        .visible = api.is_visible(child),
        .rect = api.rect(child).value_or(WinRect{}),
    });
    if (out.size() >= kMaxChildWindows) break;
  }
  return out;
}

}  // namespace corvalen::desktop::overlay
