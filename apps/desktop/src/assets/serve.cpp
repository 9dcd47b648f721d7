/*
 * Answers a page request from the embedded files. The request path is reduced to a key, the key
 * and its fallbacks are looked up in turn, and the first entry found is decompressed whole into
 * memory. The content type follows the entry that answered, not the path that was asked for.
 */
#include "assets/serve.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace corvalen::desktop::assets {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%2" stays as it is. Decoded output is
    // not scanned again: "%2541" becomes "%41".
    if (s[i] == '%' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string path_key(std::string_view request_path) {
  // Cut before decoding, so an escaped "%3F" stays part of the name instead of starting a query.
  if (auto q = request_path.find_first_of("?#"); q != std::string_view::npos) {
    request_path = request_path.substr(0, q);
  }
  std::string path = percent_decode(request_path);
  // "/docs/?x=1" ends as "/docs"; "/" becomes empty here and ends as "/index.html".
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

std::optional<ServedPage> serve_embedded_page(const EmbeddedAssetSet& set,
                                              std::string_view request_path) {
  const std::string key = path_key(request_path);
  // The order decides which entry wins: "/about" tries "/about", "/about.html",
  // "/about/index.html", then the entry page.
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                              "/index.html"};
  for (const auto& candidate : candidates) {
    auto asset = set.find(candidate);
    if (!asset) continue;
    auto body = brotli_decompress(asset->data);
    // A damaged entry ends the search; later candidates are not tried.
    if (!body) return std::nullopt;
    return ServedPage{candidate, std::move(*body), content_type_for(candidate)};
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
  };
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // The dot must follow the last slash: "/v1.2/readme" has no extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const auto ext = path.substr(dot);
    for (const auto& [e, type] : kTypes) {
      // Sizes are compared first because std::equal reads as many characters from e as ext has.
      if (ext.size() == e.size() &&
          std::equal(ext.begin(), ext.end(), e.begin(), [](char a, char b) {
            // Only the path's letters are folded, so the table's extensions must be lower case.
            return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
          })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::array<std::uint8_t, 64 * 1024> buffer;
  for (;;) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Appended before the result is examined, since the last bytes can arrive together with
    // success.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    // Bytes left after the stream's end make the whole input invalid.
    if (result == BROTLI_DECODER_RESULT_SUCCESS)
      return available_in == 0 ? std::optional(out) : std::nullopt;
    // All input was given at the start, so a call for more means a truncated stream.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace corvalen::desktop::assets
