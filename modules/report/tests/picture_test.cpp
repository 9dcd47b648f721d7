/*
 * Follows a captured frame through the picture pipeline: BGRA rows with padding become tightly
 * packed RGBA, are shrunk by averaging when too large, and are written as a PNG. The encoder's
 * output is read back with zlib, so its checksums and compressed stream are judged by an
 * independent implementation. The last test runs the steps together through store_picture and its
 * file on disk.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>

#include "corvalen/report/picture.hpp"
#include "temp_dir.hpp"

namespace corvalen::report {
namespace {

// Reads a big-endian number as PNG stores it; the caller makes sure that four bytes exist at the
// offset. Widening before the shift keeps a high first byte out of the sign bit of int.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The image data of a PNG as zlib itself inflates it, after checking every
// chunk's CRC with zlib's crc32.
std::vector<std::uint8_t> inflate_png(const std::vector<std::uint8_t>& png, std::size_t raw_size) {
  std::vector<std::uint8_t> idat;
  // Starts after the 8-byte signature. Each chunk adds 12 bytes to its data: 4 for the length, 4
  // for the type and 4 for the CRC.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = be32(png, at);
    const auto chunk = png.begin() + static_cast<std::ptrdiff_t>(at);  // at < png.size()
    const std::string type(chunk + 4, chunk + 8);
    // The CRC covers the type and the data but not the length field, hence the start at +4 and the
    // 4 extra bytes.
    const uLong crc = ::crc32(0, png.data() + at + 4, length + 4);
    EXPECT_EQ(crc, be32(png, at + 8 + length)) << type;
    if (type == "IDAT") idat.insert(idat.end(), chunk + 8, chunk + 8 + length);
    at += 12 + length;
  }
  // One spare byte lets a stream that is one byte too long show up as a wrong size instead of only
  // as a zlib error.
  std::vector<std::uint8_t> raw(raw_size + 1);
  uLongf out_size = raw.size();
  EXPECT_EQ(::uncompress(raw.data(), &out_size, idat.data(), idat.size()), Z_OK);
  raw.resize(out_size);
  return raw;
}

// Makes a frame whose pixels reveal their own position: blue holds the column, green the row, and
// red is fixed at 200. The pitch must be at least 4 * w; the bytes beyond that stay 0xEE, so
// padding that leaks into a picture is easy to spot.
CapturedFrame frame(std::uint32_t w, std::uint32_t h, std::uint64_t pitch) {
  CapturedFrame f{std::vector<std::uint8_t>(pitch * h, 0xEE), pitch, w, h};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = f.pixels.data() + y * pitch + x * 4;
      p[0] = static_cast<std::uint8_t>(x);  // blue
      p[1] = static_cast<std::uint8_t>(y);  // green
      p[2] = 200;                           // red
      p[3] = 255;
    }
  return f;
}

TEST(Picture, OneRedPixelIsThe73BytePng) {
  const std::vector<std::uint8_t> red{255, 0, 0, 255};
  const std::vector<std::uint8_t> expected{
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',
      'R',  0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
      0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x10, 'I',  'D',  'A',  'T',  0x78, 0x01, 0x01, 0x05,
      0x00, 0xFA, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x05, 0x00, 0x01, 0xFF, 0xFA, 0x5C, 0x88,
      0xD1, 0x00, 0x00, 0x00, 0x00, 'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82};
  // Comparing every byte fixes the encoder's exact output, not only that some decoder accepts it.
  EXPECT_EQ(encode_png(1, 1, red), expected);
}

TEST(Picture, PaddedRowsDecodeWithoutPadding) {
  // 16385 pixels per row: 65541 bytes of scanline, so two stored blocks.
  for (auto [w, h] : {std::pair{3u, 2u}, std::pair{16'385u, 1u}}) {
    // Eight bytes of padding per row, so a conversion that ignored the pitch would shift every row
    // after the first.
    const CapturedFrame f = frame(w, h, std::uint64_t{w} * 4 + 8);
    const RgbaPicture pic = to_rgba(f);
    ASSERT_EQ(pic.pixels.size(), std::size_t{4} * w * h);
    const auto png = encode_png(w, h, pic.pixels);
    // Each scanline starts with a filter byte, so a row takes 4 * w + 1 bytes. For 3 × 2 that is
    // 13 * 2 = 26.
    const auto raw = inflate_png(png, (std::size_t{4} * w + 1) * h);
    ASSERT_EQ(raw.size(), (std::size_t{4} * w + 1) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = raw.data() + y * (4 * w + 1);
      EXPECT_EQ(row[0], 0);
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint8_t* p = row + 1 + x * 4;
        // Red comes first now and blue third, the reverse of the captured order. Row and column
        // are compared modulo 256, as they were stored.
        EXPECT_EQ(p[0], 200);
        EXPECT_EQ(p[1], static_cast<std::uint8_t>(y));
        EXPECT_EQ(p[2], static_cast<std::uint8_t>(x));
        EXPECT_EQ(p[3], 255);  // never the 0xEE padding
      }
    }
  }
}

TEST(Picture, ScaleFactors) {
  struct Case {
    std::uint32_t w, h, factor;
  } cases[] = {{1920, 1080, 1}, {2560, 1440, 2}, {3840, 2160, 2},
               {5120, 2880, 3}, {7680, 4320, 4}, {1, 5'000'000, 1}};
  // The factor grows until the estimated file is small enough: 3840 × 2160 halves to 1920 × 1080,
  // which passes at factor 1. The 1-pixel-wide picture stays at 1 despite its size, since halving
  // would leave it no width.
  for (const auto& c : cases) EXPECT_EQ(choose_scale_factor(c.w, c.h), c.factor) << c.w;
  // The estimate is (4 * w + 1) * h plus 1,024 bytes: 7,681 * 1,080 = 8,295,480, and with the
  // 1,024 that makes 8,296,504.
  EXPECT_EQ(estimated_png_size(1920, 1080), 8'296'504u);
  EXPECT_EQ(estimated_png_size(2560, 1440), 14'748'064u);
}

TEST(Picture, BoxAverageDropsTheRemainder) {
  // 5 × 3 at factor 2: 2 × 1, the last column and row dropped.
  RgbaPicture pic{5, 3, {}};
  // Red counts up from 0 to 14 over the 15 pixels while the other channels stay constant, so only
  // red shows which pixels were averaged.
  for (int i = 0; i < 15; ++i) pic.pixels.insert(pic.pixels.end(), {std::uint8_t(i), 0, 9, 255});
  const RgbaPicture small = shrink(pic, 2);
  EXPECT_EQ(small.width, 2u);
  EXPECT_EQ(small.height, 1u);
  // (0 + 1 + 5 + 6) / 4 = 3 and (2 + 3 + 7 + 8) / 4 = 5
  EXPECT_EQ(small.pixels, (std::vector<std::uint8_t>{3, 0, 9, 255, 5, 0, 9, 255}));
}

TEST(Picture, PipelineStoresScaledPictureAndRefusesBlank) {
  store::testing::TempDir state;
  const Surface& main = kSurfaces[0];

  CapturedFrame blank = frame(4, 4, 16);
  // A frame whose bytes all have one value stands for a capture that came back empty.
  std::fill(blank.pixels.begin(), blank.pixels.end(), 7);
  auto refused = store_picture(blank, main, state.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "The picture of the Corvalen window came back empty rather than showing the window. "
            "Nothing was attached.");
  // The refusal comes before anything is written, so not even the captures folder appears.
  EXPECT_FALSE(std::filesystem::exists(state.path() / "captures"));

  // One differing pixel is enough.
  blank.pixels[5] = 8;
  EXPECT_TRUE(store_picture(blank, main, state.path()));

  // This stores a picture for the same surface again and replaces the file written just above.
  auto result = store_picture(frame(2560, 1440, 2560 * 4), main, state.path());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->surface, "main");
  EXPECT_EQ(result->path, (state.path() / "captures" / "main.png").string());
  EXPECT_EQ(result->width, 1280u);
  EXPECT_EQ(result->height, 720u);
  EXPECT_EQ(result->scaled_by, 2u);
  EXPECT_EQ(result->bytes, std::filesystem::file_size(result->path));
  // The estimate must never be too low, as the scale factor is chosen from it. For 1280 × 720 it
  // is 5,121 * 720 + 1,024 = 3,688,144 bytes.
  EXPECT_LE(result->bytes, estimated_png_size(1280, 720));
  EXPECT_FALSE(result->captured_at.empty());
}

}  // namespace
}  // namespace corvalen::report
