#include "platform/gtk/page_settings.hpp"

namespace corvalen::desktop::gtk {

void set_up_web_context(WebKitWebContext* context) {
  // Every page is ours, from the embedded assets, and no page is kept for
  // going back. Still a small memory cache: without it the engine drops what
  // the page preloads, fetches every script of the first screen a second time
  // and reads them one after the other (each script's imports only once it is
  // parsed), and the two windows each fetch the shared ones again: about
  // 20 ms of the first paint, for no memory measured at start or after idle.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

void set_up_page_settings(WebKitSettings* settings, bool drawn_by_processor) {
  // What our pages never use, so the web process sets none of it up: no 3D
  // drawing, no pages kept for going back (there is no history to go back
  // in), no old-style databases.
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_html5_database(settings, FALSE);
  // Flat panels and text with no 3D, video or heavy animation: drawn by the
  // processor it costs a third of the web process's memory less than
  // composited through GL (tiles, GL buffers and drawing caches, tens of MiB).
  if (drawn_by_processor)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace corvalen::desktop::gtk
