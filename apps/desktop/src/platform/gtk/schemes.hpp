#pragma once
// What the web views load: the pages' own scheme, served from the embedded
// files, and file addresses for the files the pages may show.
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

#include "assets/embedded_assets.hpp"

namespace corvalen::desktop::gtk {

// Hands the main window's page (its HTML as built) to the program, which
// answers it, at once or later on the main loop, with the HTML to send.
using MainPageHandler =
    std::function<void(std::string html, std::function<void(std::string)> answer)>;

// Serves "corvalen://localhost/..." from the embedded pages, under a content
// policy that lets only our own scripts run. `pages` must outlive the context.
// The entry page loaded in the view `is_main_view` names goes through
// `main_page` when there is one.
void register_page_scheme(WebKitWebContext* context, const assets::EmbeddedAssetSet& pages,
                          MainPageHandler main_page = {},
                          std::function<bool(WebKitWebView*)> is_main_view = {});

// Serves file addresses ("corvalen-file://localhost/<escaped path>") to our
// own pages, from the folders of `state_dir` the pages may load (see
// services/file_scope).
void register_file_scheme(WebKitWebContext* context, std::filesystem::path state_dir,
                          std::function<bool(WebKitWebView*)> is_own_page);

}  // namespace corvalen::desktop::gtk
