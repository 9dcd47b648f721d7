#pragma once
// Where a window may go: neither window leaves our own pages. Links that the
// link rule names go to the system's handler; every other navigation
// elsewhere is refused.
#include <webkit2/webkit2.h>

#include <string>

namespace corvalen::desktop::gtk {

// The web view's "decide-policy" handler.
gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer unused);

// A page kept for a web view that loads it later, and its loading: the first
// call loads it, later ones (and views with no page kept) do nothing. The
// label names the window in the start-up trace.
void hold_page(WebKitWebView* view, const std::string& label, const std::string& uri);
void open_held_page(WebKitWebView* view);

}  // namespace corvalen::desktop::gtk
