#pragma once
// How the program's web context and web views are set up to draw our pages.
// The memory and start-up benchmarks give their bare page the same, so the
// floor they measure the program against draws the way the program does.
#include <webkit2/webkit2.h>

namespace corvalen::desktop::gtk {

// The web context every window's page runs in.
void set_up_web_context(WebKitWebContext* context);

// One web view's settings: what our pages never use is off, and a view
// `drawn_by_processor` is drawn without the GL compositor.
void set_up_page_settings(WebKitSettings* settings, bool drawn_by_processor);

}  // namespace corvalen::desktop::gtk
