#pragma once

// From captured window pixels to the picture a report carries: tightly packed
// RGBA, refused when it shows nothing, shrunk by a whole factor with a box
// average when its file would pass 10 MiB, and written as a PNG whose image
// data is stored (uncompressed) deflate blocks, so the file size is known in
// advance and no compressor is needed.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "corvalen/base/error.hpp"
#include "corvalen/report/surfaces.hpp"

namespace corvalen::report {

inline constexpr std::uint64_t kPictureBudget = 10'485'760;
inline constexpr std::uint32_t kMaxScaleFactor = 16;

// Rows of blue, green, red, alpha, one every `pitch` bytes.
struct CapturedFrame {
  std::vector<std::uint8_t> pixels;
  std::uint64_t pitch = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 4 × width × height, no row padding
};

// Blue and red swapped, row padding dropped; pixels past a short buffer are 0.
RgbaPicture to_rgba(const CapturedFrame& frame);

// No pixels, or every pixel equal to the first.
bool is_blank(const RgbaPicture& picture);

// h + 4wh + 1024: the raw scanlines plus room for the PNG's own bytes.
std::uint64_t estimated_png_size(std::uint64_t width, std::uint64_t height);

// 1 when the picture fits, else the smallest factor up to 16 that makes it
// fit; 1 again when none does.
std::uint32_t choose_scale_factor(std::uint32_t width, std::uint32_t height);

// Each f × f box averaged (rounding down); leftover columns and rows dropped.
RgbaPicture shrink(const RgbaPicture& picture, std::uint32_t factor);

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

void write_png_chunk(std::vector<std::uint8_t>& png, std::string_view type,
                     std::span<const std::uint8_t> data);
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> rgba);

// The whole pipeline: converts, checks, scales, encodes and writes
// <state dir>/captures/<surface>.png; the error is the sentence for the page.
Result<CaptureResult> store_picture(const CapturedFrame& frame, const Surface& surface,
                                    const std::filesystem::path& state_dir);

}  // namespace corvalen::report
