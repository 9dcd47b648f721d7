#pragma once

// The two windows a report can carry a picture of, the file that holds the
// last picture of each, and the records the pages get about them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/json/json.hpp"

namespace corvalen::report {

struct Surface {
  std::string_view id;  // also the label of the host window it pictures
  std::string_view label;
  std::string_view caution;
};

inline constexpr std::array<Surface, 2> kSurfaces{{
    {"main", "Corvalen window",
     "Shows the Corvalen window as it is now, including any panel you have open. Check it for "
     "anything you would rather not send."},
    {"overlay", "Overlay",
     "The overlay is transparent, so whatever is behind it \u2014 including your game \u2014 can "
     "appear in this picture. Look at the preview before you include it."},
}};

// The surface with exactly this id, or null.
const Surface* find_surface(std::string_view id);

// "{surface} is not a Corvalen surface", the text as sent.
std::string not_a_surface(std::string_view surface);

// <state dir>/captures/<surface id>.png
std::filesystem::path capture_file_path(const std::filesystem::path& state_dir,
                                        std::string_view surface_id);

// Deletes the surface's picture; a missing file is no failure.
Result<void> remove_capture_file(const std::filesystem::path& state_dir, std::string_view surface);

struct CaptureResult {
  std::string surface;
  std::string path;
  std::uint64_t bytes = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t scaled_by = 1;
  std::string captured_at;

  friend bool operator==(const CaptureResult&, const CaptureResult&) = default;
};

struct CaptureSurface {
  std::string id;
  std::string label;
  std::string caution;
  bool available = false;

  friend bool operator==(const CaptureSurface&, const CaptureSurface&) = default;
};

}  // namespace corvalen::report

namespace corvalen::json {

template <>
struct Record<report::CaptureResult> {
  using R = report::CaptureResult;
  static constexpr std::string_view name = "CaptureResult";
  static constexpr auto fields = std::tuple{
      required("surface", &R::surface),
      required("path", &R::path),
      required("bytes", &R::bytes),
      required("width", &R::width),
      required("height", &R::height),
      required("scaledBy", &R::scaled_by),
      required("capturedAt", &R::captured_at),
  };
};

template <>
struct Record<report::CaptureSurface> {
  using R = report::CaptureSurface;
  static constexpr std::string_view name = "CaptureSurface";
  static constexpr auto fields = std::tuple{
      required("id", &R::id),
      required("label", &R::label),
      required("caution", &R::caution),
      required("available", &R::available),
  };
};

}  // namespace corvalen::json
