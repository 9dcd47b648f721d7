/*
 * Turns a captured window frame into a PNG file in the state folder. The pixels are reordered to
 * RGBA, refused if they are all one colour, shrunk by a whole factor if the estimated file is over
 * budget, then encoded and written. The encoder uses uncompressed deflate blocks, so the file size
 * is predictable from width and height, which the choice of factor relies on. Each stage expects
 * the full four bytes per pixel that the first one guarantees.
 */
#include "corvalen/report/picture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "corvalen/base/io.hpp"
#include "corvalen/base/private_paths.hpp"
#include "corvalen/protocol/timestamps.hpp"
#include "corvalen/protocol/unicode.hpp"

namespace corvalen::report {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A stored deflate block gives its length in 16 bits, so this is the most one can hold.
constexpr std::size_t kStoredBlockMax = 65'535;

// One entry per byte value for the reflected CRC-32 polynomial, which lets crc32 take a byte per
// step instead of a bit.
const std::array<std::uint32_t, 256>& crc_table() {
  // A function-local static is built once, under the language's own guard.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// PNG lengths, sizes and checksums are big-endian, and so is the closing Adler-32; only the
// deflate block lengths use put_le16.
void put_be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_le16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

Result<void> write_in_place(const std::filesystem::path& file,
                            std::span<const std::uint8_t> bytes) {
  // Mode 0600 lets only the owner read a newly created picture. An earlier picture at the same
  // path is emptied and overwritten.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const auto failure = [](int code) {
    return fail(ErrorCode::Io, "could not write the picture: " + base::os_error_text(code));
  };
  if (fd < 0) return failure(errno);
  std::size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from where it stopped, and an
  // interrupted call is simply repeated.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The code is saved before close, which may overwrite errno. A write of 0 bytes sets no
      // errno, so EIO stands in for it.
      const int code = n < 0 ? errno : EIO;
      ::close(fd);
      return failure(code);
    }
    done += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return failure(errno);
  return {};
}

}  // namespace

// Converts BGRA rows, which may carry padding up to pitch, into tightly packed RGBA. Pixels the
// buffer does not cover become transparent black, so the result has width * height * 4 bytes even
// for a short buffer. With width 2, pitch 8 and 12 bytes, the second row has 4 bytes: its first
// pixel is read, its second is zeros.
RgbaPicture to_rgba(const CapturedFrame& frame) {
  RgbaPicture out{frame.width, frame.height, {}};
  out.pixels.reserve(std::size_t{4} * frame.width * frame.height);
  const std::uint64_t total = frame.pixels.size();
  for (std::uint64_t r = 0; r < frame.height; ++r) {
    const std::uint64_t begin = std::min(r * frame.pitch, total);
    const std::uint64_t end = std::min((r + 1) * frame.pitch, total);
    const std::uint64_t row_length = end - begin;
    const std::uint8_t* row = frame.pixels.data() + begin;
    for (std::uint64_t c = 0; c < frame.width; ++c) {
      if (row_length < c * 4 + 4) {
        out.pixels.insert(out.pixels.end(), 4, 0);
        continue;
      }
      const std::uint8_t* p = row + c * 4;
      out.pixels.insert(out.pixels.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return out;
}

// Blank means every pixel equals the first, whatever the colour. A picture without pixels is blank
// too, so the encoder is not reached with one.
bool is_blank(const RgbaPicture& picture) {
  const auto& px = picture.pixels;
  if (px.size() < 4) return true;
  for (std::size_t i = 4; i + 4 <= px.size(); i += 4)
    if (std::memcmp(px.data(), px.data() + i, 4) != 0) return false;
  return true;
}

std::uint64_t estimated_png_size(std::uint64_t width, std::uint64_t height) {
  // One filter byte per row, four bytes per pixel, and 1024 as room for the headers around them. A
  // 100 by 50 picture gives 50 + 20,000 + 1024 = 21,074.
  return height + 4 * width * height + 1024;
}

std::uint32_t choose_scale_factor(std::uint32_t width, std::uint32_t height) {
  if (estimated_png_size(width, height) <= kPictureBudget) return 1;
  // Capping the factor at width and height keeps both sides of the shrunk picture at least one
  // pixel long.
  const std::uint32_t last = std::min({kMaxScaleFactor, width, height});
  for (std::uint32_t f = 2; f <= last; ++f)
    if (estimated_png_size(width / f, height / f) <= kPictureBudget) return f;
  return 1;
}

// Each output pixel is the average of a factor by factor square, taken per channel and rounded
// down. Columns and rows left over at the right and bottom are dropped: 1001 wide at factor 2
// gives 500. The input must hold all its pixels, since rows are read through raw pointers.
RgbaPicture shrink(const RgbaPicture& picture, std::uint32_t factor) {
  if (factor <= 1) return picture;
  RgbaPicture out{picture.width / factor, picture.height / factor, {}};
  out.pixels.reserve(std::size_t{4} * out.width * out.height);
  const std::size_t stride = std::size_t{4} * picture.width;
  const std::uint32_t area = factor * factor;
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      // 32 bits are enough for factors up to 4104, where the sum of 255s still fits.
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (std::uint32_t dy = 0; dy < factor; ++dy) {
        const std::uint8_t* row = picture.pixels.data() + (std::size_t{y} * factor + dy) * stride +
                                  std::size_t{x} * factor * 4;
        for (std::uint32_t dx = 0; dx < factor; ++dx)
          for (std::uint32_t ch = 0; ch < 4; ++ch) sum[ch] += row[dx * 4 + ch];
      }
      for (int ch = 0; ch < 4; ++ch)
        out.pixels.push_back(static_cast<std::uint8_t>(sum[ch] / area));
    }
  }
  return out;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  const auto& table = crc_table();
  // Undoing the final inversion lets a call continue an earlier one: passing the first result in
  // as crc gives the checksum of both pieces joined.
  std::uint32_t c = ~crc;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return ~c;
}

// The checksum that closes a zlib stream. Empty input gives 1.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kMod = 65'521;
  std::uint32_t a = 1, b = 0;
  // 5552 bytes is the longest run whose sums cannot overflow before the modulus.
  while (!bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 5552);
    for (std::size_t i = 0; i < n; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= kMod;
    b %= kMod;
    bytes = bytes.subspan(n);
  }
  return (b << 16) | a;
}

void write_png_chunk(std::vector<std::uint8_t>& png, std::string_view type,
                     std::span<const std::uint8_t> data) {
  put_be32(png, static_cast<std::uint32_t>(data.size()));
  // The name must have at least four characters, as exactly four are read whatever its length.
  const auto type_bytes = std::span(reinterpret_cast<const std::uint8_t*>(type.data()), 4);
  png.insert(png.end(), type_bytes.begin(), type_bytes.end());
  png.insert(png.end(), data.begin(), data.end());
  // The checksum covers name and data but not the length, so the data's CRC continues from the
  // name's.
  put_be32(png, crc32(data, crc32(type_bytes)));
}

// Builds the whole PNG in memory. rgba must hold height rows of width * 4 bytes, because subspan
// does not check its range.
std::vector<std::uint8_t> encode_png(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> png(kSignature.begin(), kSignature.end());

  std::vector<std::uint8_t> header;
  put_be32(header, width);
  put_be32(header, height);
  // 8 bits per channel, colour type 6 (RGBA), then the standard compression and filter methods and
  // no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  write_png_chunk(png, "IHDR", header);

  const std::size_t row_bytes = std::size_t{4} * width;
  std::vector<std::uint8_t> raw;
  raw.reserve((row_bytes + 1) * height);
  for (std::uint32_t r = 0; r < height; ++r) {
    // Each row starts with its filter type; 0 means the bytes are stored as they are.
    raw.push_back(0);
    const auto row = rgba.subspan(r * row_bytes, row_bytes);
    raw.insert(raw.end(), row.begin(), row.end());
  }

  std::vector<std::uint8_t> stream{0x78, 0x01};
  stream.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
  std::size_t offset = 0;
  // Cuts the rows into stored blocks: 70,000 bytes become one of 65,535 and one of 4,465. The body
  // runs at least once, so even empty data gets the final block that deflate requires.
  do {
    const std::size_t remaining = raw.size() - offset;
    const std::size_t n = std::min(remaining, kStoredBlockMax);
    // The low bit marks the last block; the remaining zero bits mean "stored".
    stream.push_back(remaining <= kStoredBlockMax ? 1 : 0);
    put_le16(stream, static_cast<std::uint16_t>(n));
    // Deflate wants the length followed by its complement, so a reader can detect a damaged
    // header.
    put_le16(stream, static_cast<std::uint16_t>(~n));
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                  raw.begin() + static_cast<std::ptrdiff_t>(offset + n));
    offset += n;
  } while (offset < raw.size());
  // The checksum is taken over the raw rows, not over the blocks that wrap them.
  put_be32(stream, adler32(raw));

  write_png_chunk(png, "IDAT", stream);
  write_png_chunk(png, "IEND", {});
  return png;
}

Result<CaptureResult> store_picture(const CapturedFrame& frame, const Surface& surface,
                                    const std::filesystem::path& state_dir) {
  RgbaPicture picture = to_rgba(frame);
  // Tested before any shrinking or writing, so an empty capture leaves an earlier picture file
  // untouched.
  if (is_blank(picture))
    return fail(ErrorCode::Unavailable,
                "The picture of the " + std::string(surface.label) +
                    " came back empty rather than showing the window. Nothing was attached.");
  const std::uint32_t factor = choose_scale_factor(picture.width, picture.height);
  if (factor > 1) picture = shrink(picture, factor);
  // Guards the encoder, which reads whole rows and relies on this size.
  if (picture.pixels.size() != std::size_t{4} * picture.width * picture.height)
    return fail(ErrorCode::Internal, "the capture buffer was the wrong size");
  const std::vector<std::uint8_t> png = encode_png(picture.width, picture.height, picture.pixels);

  const std::filesystem::path file = capture_file_path(state_dir, surface.id);
  std::error_code ec;
  // The folder must exist before the write, since opening the file does not create its parents.
  base::create_private_folders(file.parent_path(), ec);
  if (ec)
    return fail(ErrorCode::Io,
                "could not make room for the picture: " + base::io_error(ec).message);
  if (auto written = write_in_place(file, png); !written) return std::unexpected(written.error());

  // Width and height are those after shrinking; factor tells how much the window was reduced.
  return CaptureResult{std::string(surface.id),
                       protocol::to_valid_utf8(file.string()),
                       png.size(),
                       picture.width,
                       picture.height,
                       factor,
                       protocol::now_rfc3339()};
}

}  // namespace corvalen::report
