// The raw-input listener on a simulated port: its start, status and reinit
// with their records, the decoding of key and button reports, and the events
// that reach the pages.
#include <gtest/gtest.h>

#include <condition_variable>
#include <corvalen/json/json.hpp>
#include <mutex>

#include "overlay/raw_input.hpp"
#include "platform/simulated_raw_input_port.hpp"

using namespace corvalen;
using namespace corvalen::desktop;
using namespace corvalen::desktop::overlay;
using platform::RawInputRecord;
using platform::SimulatedRawInputPort;
using namespace std::chrono_literals;

namespace {

RawInputRecord key(std::uint16_t vkey, bool down) {
  return {.type = RawInputRecord::Type::keyboard,
          .flags = static_cast<std::uint16_t>(down ? 0 : platform::kKeyBreak),
          .vkey = vkey};
}
RawInputRecord buttons(std::uint16_t flags) {
  return {.type = RawInputRecord::Type::mouse, .button_flags = flags};
}

// The events the forwarder emitted, waited for by count.
struct Events {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> payloads;
  bool blocked = false;

  EmitEvent emitter() {
    return [this](std::string_view name, std::string payload) {
      std::unique_lock lock(mutex);
      arrived.wait(lock, [&] { return !blocked; });
      EXPECT_EQ(name, kRawInputEvent);
      payloads.push_back(std::move(payload));
      arrived.notify_all();
    };
  }
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return payloads.size() >= count; });
    return payloads;
  }
  void unblock() {
    std::lock_guard lock(mutex);
    blocked = false;
    arrived.notify_all();
  }
};

struct Rig {
  std::vector<std::shared_ptr<SimulatedRawInputPort>> ports;
  std::function<void(SimulatedRawInputPort&)> prepare = [](SimulatedRawInputPort&) {};
  Events events;
  RawInputListener listener;

  explicit Rig(RawInputListener::Options options = {})
      : listener(
            [this] {
              auto port = std::make_shared<SimulatedRawInputPort>();
              prepare(*port);
              ports.push_back(port);
              return port;
            },
            events.emitter(), options) {}
  SimulatedRawInputPort& port() { return *ports.back(); }
};

TEST(RawInputListener, StatusBeforeAnyStartIsTheInitialRecord) {
  Rig rig;
  EXPECT_EQ(json::to_compact(rig.listener.status()),
            R"({"state":"","error":"","keyboard":false,"mouse":false,"registrations":0,)"
            R"("hwnd":0,"listenerAlive":false,"held":0,"generation":0})");
  EXPECT_EQ(rig.listener.reinit(), InputStatus{});  // nothing to reinitialise yet
  EXPECT_TRUE(rig.ports.empty());
}

TEST(RawInputListener, FirstStartIsReadyAndLaterStartsKeepTheRecord) {
  Rig rig;
  const InputStatus ready = rig.listener.start();
  EXPECT_EQ(json::to_compact(ready),
            R"({"state":"ready","error":"","keyboard":true,"mouse":true,"registrations":2,)"
            R"("hwnd":20480,"listenerAlive":true,"held":0,"generation":1})");
  EXPECT_TRUE(rig.port().registered);
  EXPECT_EQ(rig.listener.start(), ready);
  EXPECT_EQ(rig.ports.size(), 1u);
  EXPECT_EQ(rig.port().posted, 1);
}

TEST(RawInputListener, AMissingDeviceFailsAndTheNextStartRegistersAgainOnly) {
  Rig rig;
  rig.prepare = [](SimulatedRawInputPort& p) {
    p.mouse = false;
    p.last_error = 87;
  };
  InputStatus s = rig.listener.start();
  EXPECT_EQ(s.state, "failed");
  EXPECT_EQ(s.error, "init: keyboard=true mouse=false registrations=1 lastError=87");
  EXPECT_EQ(s.generation, 1u);
  s = rig.listener.start();
  EXPECT_EQ(s.error, "restart: keyboard=true mouse=false registrations=1 lastError=87");
  EXPECT_EQ(s.generation, 2u);
  EXPECT_EQ(rig.ports.size(), 1u);  // no second listener
  s = rig.listener.reinit();
  EXPECT_EQ(s.error, "reinit: keyboard=true mouse=false registrations=1 lastError=87");
  EXPECT_EQ(s.generation, 3u);
}

TEST(RawInputListener, NoListenerWindowFailsAndTheNextStartTriesAfresh) {
  Rig rig;
  rig.prepare = [](SimulatedRawInputPort& p) { p.handle = 0; };
  InputStatus s = rig.listener.start();
  EXPECT_EQ(s.state, "failed");
  EXPECT_EQ(s.error, kNoListenerWindow);
  EXPECT_EQ(s.generation, 1u);
  EXPECT_EQ(s.hwnd, 0u);
  rig.prepare = [](SimulatedRawInputPort&) {};
  s = rig.listener.start();
  EXPECT_EQ(s.state, "ready");
  EXPECT_EQ(s.generation, 2u);
  EXPECT_EQ(rig.ports.size(), 2u);
}

TEST(RawInputListener, SilentListenerFailsWithZerosAndItsLateReplyAnswersNothing) {
  // The handle is waited for as long as it takes; only the reply's wait is
  // short, and the held reply makes it run out however the threads are scheduled.
  Rig rig({.reply_wait = 50ms});
  rig.prepare = [](SimulatedRawInputPort& p) { p.replies_held = true; };
  InputStatus s = rig.listener.start();
  EXPECT_EQ(s.state, "failed");
  EXPECT_EQ(s.error, "init: keyboard=false mouse=false registrations=0 lastError=0");
  EXPECT_EQ(s.generation, 1u);
  EXPECT_TRUE(s.listener_alive);
  // The late reply arrives now; the next request must wait for its own.
  rig.port().release_requests();
  rig.port().drain();
  rig.port().mouse = false;
  // The next reply is given while the request is posted, so the short wait
  // cannot run out before it.
  rig.port().answers_in_post = true;
  s = rig.listener.start();
  EXPECT_EQ(s.error, "restart: keyboard=true mouse=false registrations=1 lastError=0");
}

TEST(RawInputListener, AListenerThatComesAfterTheWaitIsGivenUp) {
  Rig rig({.open_wait = 50ms});
  rig.prepare = [](SimulatedRawInputPort& p) { p.open_waits = true; };
  const InputStatus s = rig.listener.start();
  EXPECT_EQ(s.error, kNoListenerWindow);
  auto late = rig.ports.back();
  late->release_open();
  late->wait_until([](const SimulatedRawInputPort& p) { return p.closed; });
  EXPECT_FALSE(late->running);
  EXPECT_FALSE(late->registered);
}

TEST(RawInputListener, ReinitEmptiesTheHeldSetAndRegistersAgain) {
  Rig rig;
  rig.listener.start();
  rig.port().feed(key(65, true));
  rig.port().feed(buttons(0x0004));
  rig.port().drain();
  EXPECT_EQ(rig.listener.status().held, 2u);
  EXPECT_EQ(rig.listener.start().held, 0u);  // the count at the last registration
  const InputStatus s = rig.listener.reinit();
  EXPECT_EQ(s.state, "ready");
  EXPECT_EQ(s.generation, 2u);
  EXPECT_EQ(s.held, 0u);
  // A repeat of the key that stayed down now counts as a first press.
  rig.port().feed(key(65, true));
  const auto payloads = rig.events.wait_for(3);
  EXPECT_EQ(payloads[2], R"({"device":"key","code":65,"name":"A","pressed":true,"repeat":false,)"
                         R"("ctrl":false,"shift":false,"alt":false})");
}

TEST(RawInputListener, EventsReachThePagesInOrderAndABackedUpQueueDropsTheOldest) {
  Rig rig({.queue_limit = 2});
  rig.listener.start();
  {
    std::lock_guard lock(rig.events.mutex);
    rig.events.blocked = true;
  }
  // The forwarder takes the first event and waits in the emit; two fit in
  // the queue behind it and two more push the oldest out.
  for (std::uint16_t code = 49; code <= 53; ++code) {
    rig.port().feed(key(code, true));
  }
  rig.port().drain();
  const auto dropped = rig.listener.dropped();
  EXPECT_GE(dropped, 2u);
  rig.events.unblock();
  const auto payloads = rig.events.wait_for(5 - dropped);
  EXPECT_EQ(payloads.size(), 5 - dropped);
  EXPECT_NE(payloads.back().find(R"("name":"5")"), std::string::npos);
}

TEST(RawInputDecoder, Table) {
  struct Step {
    RawInputRecord record;
    std::string expected;  // JSON of the event, or empty for none
  };
  const auto ev = [](std::string device, int code, std::string name, bool pressed, bool repeat,
                     bool ctrl = false, bool shift = false, bool alt = false) {
    return json::to_compact(RawInputEvent{std::move(device), static_cast<std::uint16_t>(code),
                                          std::move(name), pressed, repeat, ctrl, shift, alt});
  };
  const std::vector<Step> steps{
      {key(81, true), ev("key", 81, "Q", true, false)},
      {key(81, true), ev("key", 81, "Q", true, true)},  // held down: a repeat
      {key(81, false), ev("key", 81, "Q", false, false)},
      {key(82, false), ev("key", 82, "R", false, false)},  // never seen pressed
      {buttons(0x0004), ev("mouse", 2, "Mouse2", true, false)},
      {buttons(0x0008), ev("mouse", 2, "Mouse2", false, false)},
      {buttons(0x0002 | 0x0004), ev("mouse", 1, "Mouse1", false, false)},  // the release wins
      {buttons(0x0400), ""},                                               // wheel
      {buttons(0), ""},                                                    // movement
      {{.type = RawInputRecord::Type::other}, ""},
      {key(160, true), ev("key", 160, "Key160", true, false, false, true)},
      {key(65, true), ev("key", 65, "A", true, false, false, true)},
      {key(160, false), ev("key", 160, "Key160", false, false)},
      {key(162, true), ev("key", 162, "Key162", true, false, true)},
      {key(162, false), ev("key", 162, "Key162", false, false)},
      {key(165, true), ev("key", 165, "Key165", true, false, false, false, true)},
      {key(16, true),
       ev("key", 16, "Key16", true, false, false, false, true)},  // no flag of its own
      {key(27, true), ev("key", 27, "Escape", true, false, false, false, true)},
      {key(112, true), ev("key", 112, "F1", true, false, false, false, true)},
      {key(135, true), ev("key", 135, "F24", true, false, false, false, true)},
      {key(48, true), ev("key", 48, "0", true, false, false, false, true)},
      {key(13, true), ev("key", 13, "Key13", true, false, false, false, true)},
      {buttons(0x0100), ev("mouse", 5, "Mouse5", true, false, false, false, true)},
  };
  HeldKeys held;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto event = decode_raw_input(steps[i].record, held);
    EXPECT_EQ(event ? json::to_compact(*event) : "", steps[i].expected) << "step " << i;
  }
  HeldKeys mouse;
  decode_raw_input(buttons(0x0004), mouse);
  EXPECT_EQ(mouse.count(), 1u);
  EXPECT_TRUE(mouse.update(32770, true));  // Mouse2 is held as 0x8000 + 2
}

}  // namespace
