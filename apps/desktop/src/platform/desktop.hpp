#pragma once
// What the desktop offers the host services, one interface per service. The
// GTK host implements them; unit tests use fakes.
#include "platform/file_dialog.hpp"
#include "platform/global_shortcuts.hpp"
#include "platform/notifier.hpp"
#include "platform/opener.hpp"
#include "platform/window_system.hpp"

namespace corvalen::desktop::platform {

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual WindowSystem& windows() = 0;
  virtual FileDialog& file_dialog() = 0;
  virtual Notifier& notifier() = 0;
  virtual GlobalShortcuts& shortcuts() = 0;
  virtual Opener& opener() = 0;
};

}  // namespace corvalen::desktop::platform
