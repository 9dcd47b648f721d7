#pragma once
// Which link activations leave the pages for the system's handler: a primary
// click without Alt or Meta on a link that targets a new window or is made
// with Ctrl or Shift held, to an http, https, mailto or tel address.
#include <string_view>

namespace corvalen::desktop {

struct LinkActivation {
  bool link_click = false;    // a click on a link, not a script navigation
  bool new_window = false;    // the link targets "_blank" (or another new window)
  unsigned mouse_button = 0;  // 1 is the primary button
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
};

bool opens_with_system(const LinkActivation& activation, std::string_view uri);

// True for addresses of our own pages, the only ones a window may show.
bool is_own_page_uri(std::string_view uri);

}  // namespace corvalen::desktop
