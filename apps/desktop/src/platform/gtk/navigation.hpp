#pragma once
// Where a window may go: neither window leaves our own pages. Links that the
// link rule names go to the system's handler; every other navigation
// elsewhere is refused.
#include <webkit2/webkit2.h>

namespace corvalen::desktop::gtk {

// The web view's "decide-policy" handler.
gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer unused);

}  // namespace corvalen::desktop::gtk
