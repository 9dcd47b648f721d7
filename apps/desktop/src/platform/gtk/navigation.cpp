/*
 * Decides where a web view may navigate, and keeps a page on a view until it is time to load it.
 * The policy handler settles navigations and new windows itself, by using the decision or ignoring
 * it, and leaves responses to WebKit. A held page hangs on the view object under one key, so it
 * must be held before it is opened.
 */
#include "platform/gtk/navigation.hpp"

#include <cstdio>
#include <string_view>

#include "context/app_config.hpp"
#include "context/startup_trace.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "shell/link_rule.hpp"

namespace corvalen::desktop::gtk {
namespace {

void open_with_system(const char* uri) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &raw)) {
    const GErrorPtr error(raw);
    std::fprintf(stderr, "could not open %s: %s\n", uri, error ? error->message : "unknown error");
  }
}

}  // namespace

gboolean decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                           WebKitPolicyDecisionType type, gpointer) {
  // Must come before the cast below: a response decision is not a navigation decision. FALSE lets
  // WebKit's default handling run.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri ? uri : "";
  // Only our own pages: once a view shows one, not even an empty page
  // (about:blank would leave a blank window with no way back), and never a
  // frame's inline document (about:srcdoc, a frame whose script could reach
  // the bridge). A view that shows nothing yet may start out empty.
  const char* shown = webkit_web_view_get_uri(view);
  const bool empty_start = target == "about:blank" && (!shown || !*shown);
  // A new-window request fails this test even for one of our own pages, so it ends in the ignore
  // below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_page_uri(target) || empty_start)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const LinkActivation activation{
      .link_click = webkit_navigation_action_get_navigation_type(action) ==
                    WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      .mouse_button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
  };
  if (opens_with_system(activation, target)) open_with_system(uri);
  // Also reached after a hand-over to the system, so the view keeps its present page.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

namespace {

constexpr char kHeldPage[] = "corvalen-held-page";

struct HeldPage {
  std::string label, uri;
};

}  // namespace

void hold_page(WebKitWebView* view, const std::string& label, const std::string& uri) {
  // Holding again under the same key deletes the earlier page; a page never opened is deleted with
  // the view.
  g_object_set_data_full(G_OBJECT(view), kHeldPage, new HeldPage{label, uri},
                         [](gpointer data) { delete static_cast<HeldPage*>(data); });
}

void open_held_page(WebKitWebView* view) {
  // Stealing clears the key without running its deleter, so the delete below is ours and a second
  // call finds null.
  auto* held = static_cast<HeldPage*>(g_object_steal_data(G_OBJECT(view), kHeldPage));
  if (!held) return;
  webkit_web_view_load_uri(view, held->uri.c_str());
  trace_startup(held->label + " load started");
  delete held;
}

}  // namespace corvalen::desktop::gtk
