#pragma once
// Turns a request on the pages' own scheme into the embedded file it names,
// with the single-page fallback: every path outside the set is the entry page.
#include <optional>
#include <string>
#include <string_view>

#include "assets/embedded_assets.hpp"

namespace corvalen::desktop::assets {

struct ServedPage {
  std::string key;   // the entry that answered
  std::string body;  // decompressed
  std::string_view content_type;
};

// The request path reduced to a path key: query dropped, percent escapes
// decoded, one trailing "/" removed, empty meaning "index.html", leading "/".
std::string path_key(std::string_view request_path);

// The key, then key + ".html", key + "/index.html" and "/index.html".
std::optional<ServedPage> serve_embedded_page(const EmbeddedAssetSet& set,
                                              std::string_view request_path);

std::string_view content_type_for(std::string_view path);

// "%xx" escapes decoded; a "%" that starts no escape is kept as it is.
std::string percent_decode(std::string_view s);

// One whole Brotli stream; nothing when the stream is damaged or cut short.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace corvalen::desktop::assets
