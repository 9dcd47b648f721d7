/*
 * Converts file chooser options into the platform's request, turning each filter's extensions into
 * glob patterns through extension_pattern and keeping the order of filters and patterns.
 */
#include "services/dialog_request.hpp"

#include <cctype>

namespace corvalen::desktop::services {

std::optional<std::string> extension_pattern(std::string_view extension) {
  // The longer prefix is tested first, and only one is removed. A lone "*" matches neither and
  // reaches the match-all case below.
  if (extension.starts_with("*.")) {
    extension.remove_prefix(2);
  } else if (extension.starts_with('.')) {
    extension.remove_prefix(1);
  }
  if (extension.empty()) return std::nullopt;
  if (extension == "*") return "*";
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    // Each letter becomes a bracket pair, so "png" gives "*.[pP][nN][gG]", while the digit in
    // "mp3" stays as it is.
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // Taken literally: an extension is a name, not a pattern.
      pattern += '\\';
      pattern += c;
    } else {
      pattern += c;
    }
  }
  return pattern;
}

platform::FileDialogRequest dialog_request(std::string parent, const FileDialogOptions& options) {
  platform::FileDialogRequest request{std::move(parent), options.multiple, {}};
  for (const auto& filter : options.filters) {
    platform::FileDialogFilter out{filter.name, {}};
    for (const auto& extension : filter.extensions) {
      if (auto pattern = extension_pattern(extension)) out.patterns.push_back(std::move(*pattern));
    }
    if (!out.patterns.empty()) request.filters.push_back(std::move(out));
  }
  return request;
}

}  // namespace corvalen::desktop::services
