/*
 * Checks event delivery between pages by sending the event plugin's commands from a named window
 * and comparing the list of deliveries the host recorded. A window has to register for an event
 * before anything is delivered to it, so the tests call listen first and then emit. Some tests
 * also ask the host's event hub directly who is still listening.
 */
#include <gtest/gtest.h>

#include "service_fixture.hpp"

using namespace corvalen::desktop;
using Delivery = TestHost::Delivery;

namespace {

class EventService : public ServiceTest {
 protected:
  // Returns the registration id that unlisten needs. The event name is pasted into the JSON
  // unescaped, so it must not contain quotes or backslashes.
  std::uint64_t listen(std::string window, std::string event) {
    return std::stoull(ok("plugin:event|listen", R"({"event":")" + event + R"("})", window));
  }
};

// The sender is not left out: the overlay emits the state event and also receives it. An omitted
// payload arrives as null, and an event without listeners adds no delivery.
TEST_F(EventService, EmitReachesEveryListeningWindowInOrderWithItsPayload) {
  listen("main", "overlay://state");
  listen("overlay", "overlay://state");
  listen("overlay", "overlay://layout");
  ok("plugin:event|emit", R"({"event":"overlay://state","payload":{"b":[1,2.5],"a":null}})",
     "overlay");
  ok("plugin:event|emit", R"({"event":"overlay://layout"})", "main");
  ok("plugin:event|emit", R"({"event":"nobody://listens","payload":1})");
  EXPECT_EQ(host.delivered, (std::vector<Delivery>{
                                {"main", "overlay://state", R"({"a":null,"b":[1,2.5]})"},
                                {"overlay", "overlay://state", R"({"a":null,"b":[1,2.5]})"},
                                {"overlay", "overlay://layout", "null"},
                            }));
}

TEST_F(EventService, EmitToReachesOnlyTheTargetWhenItListens) {
  listen("main", "overlay://pair");
  listen("overlay", "overlay://pair");
  ok("plugin:event|emit_to", R"({"target":"overlay","event":"overlay://pair","payload":"x"})");
  // The main window exists but does not listen for this event, so the call succeeds and delivers
  // nothing. An unknown label is an error instead.
  ok("plugin:event|emit_to", R"({"target":"main","event":"overlay://escape"})", "overlay");
  EXPECT_EQ(host.delivered, (std::vector<Delivery>{{"overlay", "overlay://pair", R"("x")"}}));
  EXPECT_EQ(error("plugin:event|emit_to", R"({"target":"devtools","event":"e"})"),
            "There is no window labelled \"devtools\".");
}

TEST_F(EventService, PagesCannotRaiseTheEventsOfNativeCode) {
  for (const char* event : {"bridge://action", "managed://frame", "managed://closed",
                            "overlay://hotkey", "overlay://raw-input"}) {
    // Listening to these events is allowed; raising them is not. Registering first gives the empty
    // list at the end its meaning, since a wrongly accepted emit would have a listener to reach.
    listen("main", event);
    const std::string args = std::string(R"({"target":"main","event":")") + event + R"("})";
    for (const char* window : {"main", "overlay"}) {
      EXPECT_EQ(error("plugin:event|emit", args, window),
                "Command plugin:event|emit not allowed by ACL");
      EXPECT_EQ(error("plugin:event|emit_to", args, window),
                "Command plugin:event|emit_to not allowed by ACL");
    }
  }
  EXPECT_TRUE(host.delivered.empty());
}

// Each listen call gets its own id, even for the same window and event, so removing the first
// leaves the second in force. An id from another window, or one already removed, changes nothing.
TEST_F(EventService, AWindowListensWhileItHoldsARegistrationOfItsOwn) {
  const auto first = listen("main", "overlay://state");
  const auto second = listen("main", "overlay://state");
  EXPECT_NE(first, second);
  const auto unlisten = [&](std::string window, std::uint64_t id) {
    ok("plugin:event|unlisten",
       R"({"event":"overlay://state","eventId":)" + std::to_string(id) + "}", window);
  };
  unlisten("overlay", first);  // not the overlay's registration
  unlisten("main", first);
  EXPECT_TRUE(host.event_hub().listens("main", "overlay://state"));
  unlisten("main", second);
  unlisten("main", second);  // again: nothing left to remove
  EXPECT_FALSE(host.event_hub().listens("main", "overlay://state"));
  EXPECT_NE(error("plugin:event|unlisten", R"({"event":"overlay://state"})")
                .find("missing required key eventId"),
            std::string::npos);
}

TEST_F(EventService, AReplacedPageLosesItsRegistrations) {
  listen("main", "a://x");
  listen("overlay", "a://x");
  listen("main", "b://y");
  // Drops the window's registrations for both events at once, with no ids given, and leaves the
  // overlay's alone.
  host.event_hub().forget("main");
  EXPECT_FALSE(host.event_hub().listens("main", "a://x"));
  EXPECT_FALSE(host.event_hub().listens("main", "b://y"));
  EXPECT_TRUE(host.event_hub().listens("overlay", "a://x"));
  host.event_hub().emit("a://x", "1");
  EXPECT_EQ(host.delivered, (std::vector<Delivery>{{"overlay", "a://x", "1"}}));
}

}  // namespace
