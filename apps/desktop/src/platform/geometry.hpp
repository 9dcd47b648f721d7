#pragma once
// Screen geometry in physical pixels, as the pages see it.
#include <optional>
#include <string>

namespace corvalen::desktop::platform {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point position;
  Size size;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Monitor {
  std::optional<std::string> name;  // not every screen reports one
  Rect area;
  double scale_factor = 1.0;
  std::optional<Rect> work_area;  // the area left free of panels, when known
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

}  // namespace corvalen::desktop::platform
