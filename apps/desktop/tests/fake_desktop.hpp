/*
 * Lets code written against platform::Desktop run with no real windows, dialogs or shortcuts. A
 * test owns one FakeDesktop, fills its public members, passes it on as the interface and then
 * reads the same members to see which calls arrived. Windows must be added before they are used,
 * because the window calls look them up by label. A file dialog keeps its callback until the test
 * runs it, while the notifier runs its callback before returning. Nothing here takes a lock, so
 * the calls and the test's reads belong on one thread.
 */
#pragma once
// A desktop in memory: windows with settable geometry and flags, and a file
// chooser and notifier whose answers the test gives.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"

namespace corvalen::desktop {

class FakeWindowSystem final : public platform::WindowSystem {
 public:
  struct Window {
    std::string label;
    std::string title;
    platform::Rect outer;
    platform::Rect inner;
    platform::Rect webview;
    double scale = 1.0;
    std::map<platform::WindowFlag, bool> flags;
    bool ignores_cursor = false;
    double zoom = 1.0;
    int focus_requests = 0;
    int drags = 0;
    int page_opens = 0;
    platform::Theme theme = platform::Theme::light;
  };

  std::vector<Window> windows;
  std::vector<platform::Monitor> screens;
  // Starts empty, so a test that does not set it has no primary monitor, whatever `screens` holds.
  std::optional<std::size_t> primary;
  platform::Point cursor;

  // The label must name an entry of `windows`; if two entries share it, the first is found. The
  // reference points into the vector, so adding or removing windows can invalidate it.
  Window& at(std::string_view label) {
    return *std::find_if(windows.begin(), windows.end(),
                         [&](const Window& w) { return w.label == label; });
  }
  const Window& at(std::string_view label) const {
    // The cast picks the overload above, so the lookup is written once; without it this function
    // would call itself without end. The result becomes const again on return.
    return const_cast<FakeWindowSystem*>(this)->at(label);
  }

  std::vector<std::string> labels() const override {
    std::vector<std::string> out;
    for (const auto& w : windows) out.push_back(w.label);
    return out;
  }
  bool flag(std::string_view label, platform::WindowFlag flag) const override {
    const auto& flags = at(label).flags;
    const auto found = flags.find(flag);
    // A flag that was never set reads as false, and asking does not add it to the map.
    return found != flags.end() && found->second;
  }
  platform::Rect outer(std::string_view label) const override { return at(label).outer; }
  platform::Rect inner(std::string_view label) const override { return at(label).inner; }
  platform::Rect webview(std::string_view label) const override { return at(label).webview; }
  double scale_factor(std::string_view label) const override { return at(label).scale; }
  std::string title(std::string_view label) const override { return at(label).title; }
  platform::Theme theme(std::string_view label) const override { return at(label).theme; }

  void show(std::string_view label) override {
    at(label).flags[platform::WindowFlag::visible] = true;
  }
  void hide(std::string_view label) override {
    at(label).flags[platform::WindowFlag::visible] = false;
  }
  // Only counts the call: the visible flag stays as it was, so a test can tell opening a page from
  // showing the window.
  void open_page(std::string_view label) override { ++at(label).page_opens; }
  void set_always_on_top(std::string_view label, bool value) override {
    at(label).flags[platform::WindowFlag::always_on_top] = value;
  }
  // Counted rather than turned into state, so no other window loses anything and a repeated
  // request can be seen.
  void focus(std::string_view label) override { ++at(label).focus_requests; }
  void set_ignore_cursor_events(std::string_view label, bool value) override {
    at(label).ignores_cursor = value;
  }
  void move(std::string_view label, platform::Point position) override {
    // Changes the outer position alone. The inner and webview rectangles do not follow, so a test
    // that reads them after a move must set them itself.
    at(label).outer.position = position;
  }
  // The size goes to the inner rectangle; the outer one keeps its old size, as no frame is
  // modelled.
  void resize(std::string_view label, platform::Size size) override { at(label).inner.size = size; }
  void toggle_maximize(std::string_view label) override {
    // The map creates a missing flag as false, so the first toggle of a fresh window gives true
    // and the second gives false. The rectangles do not change.
    auto& maximized = at(label).flags[platform::WindowFlag::maximized];
    maximized = !maximized;
  }
  void start_dragging(std::string_view label) override { ++at(label).drags; }
  void set_zoom(std::string_view label, double factor) override { at(label).zoom = factor; }
  std::vector<platform::Monitor> monitors() const override { return screens; }
  std::optional<std::size_t> primary_monitor() const override { return primary; }
  platform::Point cursor_position() const override { return cursor; }
};

class FakeFileDialog final : public platform::FileDialog {
 public:
  struct Open {
    platform::FileDialogRequest request;
    std::function<void(std::vector<std::string>)> done;
  };
  // Requests in call order, each with its callback. The test gives the answer by calling `done`
  // with the chosen paths, so it can also check what happens while a dialog is still open.
  std::vector<Open> opened;
  void open(const platform::FileDialogRequest& request,
            std::function<void(std::vector<std::string>)> done) override {
    opened.push_back({request, std::move(done)});
  }
  struct Save {
    platform::FileSaveRequest request;
    std::function<void(std::string)> done;
  };
  // Works like `opened`, except that the callback takes one string instead of a list.
  std::vector<Save> saved;
  void save(const platform::FileSaveRequest& request,
            std::function<void(std::string)> done) override {
    saved.push_back({request, std::move(done)});
  }
};

class FakeNotifier final : public platform::Notifier {
 public:
  std::vector<platform::Notification> sent;
  // A default-constructed value means success; assign an unexpected NotifyFailure to make later
  // notifications fail.
  std::expected<void, platform::NotifyFailure> answer;
  void notify(const platform::Notification& notification,
              std::function<void(std::expected<void, platform::NotifyFailure>)> done) override {
    // Recorded before the callback runs, so code inside `done` already finds the notification in
    // `sent`. It is recorded even when `answer` is a failure.
    sent.push_back(notification);
    done(answer);
  }
};

class FakeShortcuts final : public platform::GlobalShortcuts {
 public:
  std::vector<platform::Shortcut> registered;
  // The handler is dropped, so a key press cannot be played back through this fake; only the
  // registration can be checked. Registering the same shortcut twice succeeds and stores it twice.
  Result<void> register_shortcut(const platform::Shortcut& shortcut,
                                 std::function<void(bool)>) override {
    registered.push_back(shortcut);
    return {};
  }
  // Removes every equal entry, so one call also undoes a double registration. An unknown shortcut
  // is ignored.
  void unregister(const platform::Shortcut& shortcut) override { std::erase(registered, shortcut); }
  bool is_registered(const platform::Shortcut& shortcut) const override {
    return std::find(registered.begin(), registered.end(), shortcut) != registered.end();
  }
};

class FakeOpener final : public platform::Opener {
 public:
  std::vector<std::filesystem::path> opened;
  // While this is set, each open fails with Unavailable and this text; while it is empty, each
  // open succeeds.
  std::optional<std::string> open_failure;
  Result<void> open_with_default_handler(const std::filesystem::path& file) override {
    // Comes before the failure check, so refused attempts are listed too.
    opened.push_back(file);
    if (open_failure) return fail(ErrorCode::Unavailable, *open_failure);
    return {};
  }
};

// Each accessor returns the member itself, not a copy, so what the test sets afterwards is seen by
// code already holding the reference. Those references last as long as this object.
class FakeDesktop final : public platform::Desktop {
 public:
  FakeWindowSystem window_system;
  FakeFileDialog dialog;
  FakeNotifier notify;
  FakeShortcuts keys;
  FakeOpener files;

  platform::WindowSystem& windows() override { return window_system; }
  platform::FileDialog& file_dialog() override { return dialog; }
  platform::Notifier& notifier() override { return notify; }
  platform::GlobalShortcuts& shortcuts() override { return keys; }
  platform::Opener& opener() override { return files; }
};

}  // namespace corvalen::desktop
