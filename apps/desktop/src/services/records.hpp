/*
 * Maps the structs exchanged with the pages to JSON. Each Record specialization lists pairs of a
 * JSON key and a pointer to the member that holds its value, and larger records build on smaller
 * ones: a monitor holds a position, a size and a work area, and the work area holds a position and
 * a size again. The keys are written out as strings, so renaming a C++ member leaves the JSON as
 * it is.
 */
#pragma once
// The JSON forms of the host services' replies and arguments.
#include <corvalen/json/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace corvalen::desktop::services {

// A monitor as the pages receive it: {name, position, size, scaleFactor, workArea}.
struct MonitorRecord {
  // Optional like the work area: a monitor without a name is still a valid record.
  std::optional<std::string> name;
  platform::Point position;
  platform::Size size;
  double scale_factor = 1.0;
  std::optional<platform::Rect> work_area;
};

// The window commands pass each platform monitor through this before they answer, so a new field
// has to be filled here as well as listed in the Record below.
MonitorRecord monitor_record(const platform::Monitor& monitor);

struct FileFilterOption {
  std::string name;
  std::vector<std::string> extensions;
};

// The options of the file chooser: {multiple, filters: [{name, extensions}]}.
struct FileDialogOptions {
  bool multiple = false;
  std::vector<FileFilterOption> filters;
};

struct SaveDialogOptions {
  std::string default_path;
};

}  // namespace corvalen::desktop::services

// The specializations stand outside the services namespace because a specialization must be
// declared in a namespace that encloses its template, here corvalen::json.
template <>
struct corvalen::json::Record<corvalen::desktop::platform::Point> {
  using T = corvalen::desktop::platform::Point;
  static constexpr std::string_view name = "PhysicalPosition";
  static constexpr auto fields = std::tuple{required("x", &T::x), required("y", &T::y)};
};

template <>
struct corvalen::json::Record<corvalen::desktop::platform::Size> {
  using T = corvalen::desktop::platform::Size;
  static constexpr std::string_view name = "PhysicalSize";
  static constexpr auto fields =
      std::tuple{required("width", &T::width), required("height", &T::height)};
};

// Nests the two records above, for example {"position": {"x": 0, "y": 32}, "size": {"width": 1920,
// "height": 1048}}.
template <>
struct corvalen::json::Record<corvalen::desktop::platform::Rect> {
  using T = corvalen::desktop::platform::Rect;
  static constexpr std::string_view name = "WorkArea";
  static constexpr auto fields =
      std::tuple{required("position", &T::position), required("size", &T::size)};
};

template <>
struct corvalen::json::Record<corvalen::desktop::services::MonitorRecord> {
  using T = corvalen::desktop::services::MonitorRecord;
  static constexpr std::string_view name = "Monitor";
  // The keys follow the pages' camelCase, so scale_factor travels as "scaleFactor" and work_area
  // as "workArea".
  static constexpr auto fields = std::tuple{
      optional("name", &T::name),          required("position", &T::position),
      required("size", &T::size),          required("scaleFactor", &T::scale_factor),
      optional("workArea", &T::work_area),
  };
};

template <>
struct corvalen::json::Record<corvalen::desktop::services::FileFilterOption> {
  using T = corvalen::desktop::services::FileFilterOption;
  static constexpr std::string_view name = "DialogFilter";
  static constexpr auto fields =
      std::tuple{required("name", &T::name), required("extensions", &T::extensions)};
};

template <>
struct corvalen::json::Record<corvalen::desktop::services::SaveDialogOptions> {
  using T = corvalen::desktop::services::SaveDialogOptions;
  static constexpr std::string_view name = "SaveDialogOptions";
  static constexpr auto fields = std::tuple{defaulted("defaultPath", &T::default_path)};
};

// Comes after the filter's Record, which its `filters` list relies on.
template <>
struct corvalen::json::Record<corvalen::desktop::services::FileDialogOptions> {
  using T = corvalen::desktop::services::FileDialogOptions;
  static constexpr std::string_view name = "OpenDialogOptions";
  static constexpr auto fields =
      std::tuple{defaulted("multiple", &T::multiple), defaulted("filters", &T::filters)};
};
