#pragma once
// The desktop services over GTK, GIO and X11: the windows, the file chooser,
// notifications over D-Bus and global shortcuts.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

namespace corvalen::desktop::gtk {

// A window of the host, as it stands now.
struct NativeWindow {
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
};

// The windows that exist, in creation order.
using WindowList = std::function<std::vector<NativeWindow>()>;

std::unique_ptr<platform::WindowSystem> make_window_system(WindowList windows);
std::unique_ptr<platform::FileDialog> make_file_dialog(WindowList windows);
std::unique_ptr<platform::Notifier> make_notifier();
std::unique_ptr<platform::GlobalShortcuts> make_global_shortcuts();
std::unique_ptr<platform::Opener> make_opener();

class GtkDesktop final : public platform::Desktop {
 public:
  explicit GtkDesktop(WindowList windows);
  ~GtkDesktop() override;

  platform::WindowSystem& windows() override { return *windows_; }
  platform::FileDialog& file_dialog() override { return *file_dialog_; }
  platform::Notifier& notifier() override { return *notifier_; }
  platform::GlobalShortcuts& shortcuts() override { return *shortcuts_; }
  platform::Opener& opener() override { return *opener_; }

 private:
  std::unique_ptr<platform::WindowSystem> windows_;
  std::unique_ptr<platform::FileDialog> file_dialog_;
  std::unique_ptr<platform::Notifier> notifier_;
  std::unique_ptr<platform::GlobalShortcuts> shortcuts_;
  std::unique_ptr<platform::Opener> opener_;
};

}  // namespace corvalen::desktop::gtk
