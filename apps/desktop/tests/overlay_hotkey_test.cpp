// The overlay hotkey slot over a global-shortcut service that records what it
// is asked and can refuse.
#include <gtest/gtest.h>

#include "overlay/hotkey.hpp"
#include "services/accelerator.hpp"

using namespace corvalen::desktop;
using namespace corvalen::desktop::overlay;

namespace {

// The grabs list is the whole state. A test reads its size to see what is held, and calls a stored
// handler itself to play a press (true) or a release (false).
struct Shortcuts final : platform::GlobalShortcuts {
  std::vector<std::pair<platform::Shortcut, std::function<void(bool)>>> grabs;
  std::optional<std::string> refuse;
  corvalen::Result<void> register_shortcut(const platform::Shortcut& s,
                                           std::function<void(bool)> handler) override {
    // The refusal comes before anything is stored, so a refused call leaves grabs as it was.
    if (refuse) return corvalen::fail(corvalen::ErrorCode::Conflict, *refuse);
    grabs.emplace_back(s, std::move(handler));
    return {};
  }
  void unregister(const platform::Shortcut& s) override {
    // Drops every entry with an equal shortcut; with no match the list simply stays as it is.
    std::erase_if(grabs, [&](const auto& g) { return g.first == s; });
  }
  bool is_registered(const platform::Shortcut& s) const override {
    return std::any_of(grabs.begin(), grabs.end(), [&](const auto& g) { return g.first == s; });
  }
};

TEST(OverlayHotkey, SetReplacesAndEventsFollowPressAndRelease) {
  Shortcuts shortcuts;
  HotkeySlot slot;
  std::vector<std::string> events;
  const EmitEvent emit = [&](std::string_view name, std::string payload) {
    events.push_back(std::string(name) + " " + payload);
  };
  ASSERT_TRUE(slot.set(shortcuts, services::parse_accelerator, "Alt+`", emit));
  ASSERT_TRUE(slot.set(shortcuts, services::parse_accelerator, "Alt+`", emit));  // the same again
  // register_shortcut appends without looking for duplicates, so one grab after two equal calls
  // shows that the slot did not stack a second registration on the first.
  ASSERT_EQ(shortcuts.grabs.size(), 1u);
  shortcuts.grabs[0].second(true);
  shortcuts.grabs[0].second(false);
  EXPECT_EQ(events, (std::vector<std::string>{R"(overlay://hotkey {"pressed":true})",
                                              R"(overlay://hotkey {"pressed":false})"}));

  // An invalid text leaves the old hotkey; a refused one leaves none.
  EXPECT_EQ(slot.set(shortcuts, services::parse_accelerator, "Ctrl+Nope+", emit).error().message,
            "Ctrl+Nope+ is not a valid shortcut");
  EXPECT_EQ(shortcuts.grabs.size(), 1u);
  shortcuts.refuse = "another program already uses this combination";
  EXPECT_EQ(slot.set(shortcuts, services::parse_accelerator, "F9", emit).error().message,
            "F9 could not be registered: another program already uses this combination");
  // A refusal does not touch grabs, so the list is empty only because the slot gave up Alt+`
  // itself.
  EXPECT_TRUE(shortcuts.grabs.empty());

  // Without this reset the next set would be refused as well, and clear would have nothing to
  // remove.
  shortcuts.refuse.reset();
  ASSERT_TRUE(slot.set(shortcuts, services::parse_accelerator, "F9", emit));
  slot.clear(shortcuts);
  EXPECT_TRUE(shortcuts.grabs.empty());
  slot.clear(shortcuts);  // nothing registered: nothing happens
}

}  // namespace
