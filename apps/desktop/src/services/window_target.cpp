/*
 * Settles which window a command acts on and refuses a label that no current window has.
 */
#include "services/window_target.hpp"

#include <algorithm>

#include "platform/desktop.hpp"

namespace corvalen::desktop::services {

std::string no_such_window_text(std::string_view label) {
  return "There is no window labelled \"" + std::string(label) + "\".";
}

Result<std::string> target_window(platform::Desktop& desktop, const CallingWindow& caller,
                                  const std::optional<std::string>& label) {
  // Only a missing label falls back to the caller; an empty one is looked up as given. The
  // caller's own label is checked too.
  const std::string& wanted = label ? *label : caller.label;
  const auto labels = desktop.windows().labels();
  if (std::find(labels.begin(), labels.end(), wanted) == labels.end()) {
    return fail(ErrorCode::NotFound, no_such_window_text(wanted));
  }
  return wanted;
}

}  // namespace corvalen::desktop::services
