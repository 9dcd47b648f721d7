// Build step: compresses every file of the web build with Brotli and writes the
// table the program serves its pages from, with the perfect hash that places
// each path computed here, once, instead of at start-up.
//
//   corvalen-embed-assets <web build dir> <out dir>
//
// Writes <out dir>/embedded_blob.bin (all compressed files one after another),
// embedded_blob.S (pulls the blob into the program) and embedded_table.cpp.
// Files are rewritten only when their content changes, so an unchanged web
// build recompiles nothing.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace fs = std::filesystem;
using namespace corvalen::desktop::assets;

namespace {

struct Entry {
  std::string path;
  std::string compressed;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Fonts and pictures are compressed already: the best Brotli quality gains
// next to nothing on them and costs most of this step's time (several seconds
// for the emoji font alone), so they get the fastest; the served bytes are the
// same either way.
bool already_compressed(const fs::path& p) {
  static const std::string_view kinds[] = {".woff2", ".woff", ".png",  ".jpg", ".jpeg",
                                           ".webp",  ".gif",  ".avif", ".gz",  ".br"};
  const std::string ext = p.extension().string();
  return std::find(std::begin(kinds), std::end(kinds), ext) != std::end(kinds);
}

std::string compress(const std::string& data, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

struct Placement {
  std::vector<std::uint32_t> seeds;   // one per bucket
  std::vector<std::size_t> slot_key;  // key index per slot
};

// Hash and displace: buckets are filled largest first, each with the first
// seed that sends all its keys to free slots. Slots equal keys (minimal).
std::optional<Placement> place(const std::vector<std::uint64_t>& bases, std::size_t bucket_count) {
  const std::size_t n = bases.size();
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[bucket_of(bases[i], bucket_count)].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

  Placement result{std::vector<std::uint32_t>(bucket_count, 0),
                   std::vector<std::size_t>(n, SIZE_MAX)};
  for (std::size_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t seed = 0; seed < 4'000'000 && !placed; ++seed) {
      std::vector<std::size_t> slots;
      for (std::size_t key : buckets[b]) {
        std::size_t s = slot_of(bases[key], seed, n);
        if (result.slot_key[s] != SIZE_MAX ||
            std::find(slots.begin(), slots.end(), s) != slots.end())
          break;
        slots.push_back(s);
      }
      if (slots.size() != buckets[b].size()) continue;
      for (std::size_t i = 0; i < slots.size(); ++i) result.slot_key[slots[i]] = buckets[b][i];
      result.seeds[b] = seed;
      placed = true;
    }
    if (!placed) return std::nullopt;
  }
  return result;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <web build dir> <out dir>\n", argv[0]);
    return 2;
  }
  const fs::path input = argv[1];
  const fs::path out_dir = argv[2];
  fs::create_directories(out_dir);

  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(input)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no files in " + input.string());

  std::vector<std::future<Entry>> jobs;
  for (const auto& f : files) {
    jobs.push_back(std::async(std::launch::async, [f, &input] {
      return Entry{
          "/" + fs::relative(f, input).generic_string(),
          compress(read_file(f), already_compressed(f) ? BROTLI_MIN_QUALITY : BROTLI_MAX_QUALITY)};
    }));
  }
  std::vector<Entry> entries;
  for (auto& j : jobs) entries.push_back(j.get());

  std::vector<std::uint64_t> bases;
  for (const auto& e : entries) bases.push_back(base_hash(e.path));
  std::optional<Placement> placement;
  for (std::size_t buckets = entries.size() / 2 + 1; !placement; buckets *= 2) {
    if (buckets > entries.size() * 64) throw std::runtime_error("no perfect hash found");
    placement = place(bases, buckets);
  }

  std::string blob;
  std::ostringstream table;
  table << "// Generated by corvalen-embed-assets from the web build; do not edit.\n"
        << "#include <array>\n#include <cstdint>\n\n#include \"assets/embedded_assets.hpp\"\n\n"
        << "extern \"C\" const std::uint8_t corvalen_embedded_blob[];\n\n"
        << "namespace corvalen::desktop::assets {\nnamespace {\n\n"
        << "constexpr std::array<EmbeddedAssetSet::Slot, " << entries.size() << "> kSlots{{\n";
  for (std::size_t key : placement->slot_key) {
    const Entry& e = entries[key];
    table << "    {" << quoted(e.path) << ", " << blob.size() << "u, " << e.compressed.size()
          << "u},\n";
    blob += e.compressed;
  }
  table << "}};\n\nconstexpr std::array<std::uint32_t, " << placement->seeds.size() << "> kSeeds{{";
  for (std::size_t i = 0; i < placement->seeds.size(); ++i)
    table << (i % 12 == 0 ? "\n    " : " ") << placement->seeds[i] << "u,";
  table << "\n}};\n\n}  // namespace\n\n"
        << "const EmbeddedAssetSet& embedded_front_end() {\n"
        << "  static constexpr EmbeddedAssetSet set{kSlots, kSeeds, corvalen_embedded_blob};\n"
        << "  return set;\n}\n\n}  // namespace corvalen::desktop::assets\n";

  const fs::path blob_path = fs::absolute(out_dir / "embedded_blob.bin");
  write_if_changed(blob_path, blob);
  write_if_changed(out_dir / "embedded_table.cpp", table.str());
  write_if_changed(out_dir / "embedded_blob.S",
                   "    .section .rodata\n    .global corvalen_embedded_blob\n"
                   "    .type corvalen_embedded_blob, @object\n    .balign 16\n"
                   "corvalen_embedded_blob:\n    .incbin " +
                       quoted(blob_path.string()) +
                       "\n    .byte 0\n    .section .note.GNU-stack,\"\",@progbits\n");
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "corvalen-embed-assets: %s\n", e.what());
  return 1;
}
