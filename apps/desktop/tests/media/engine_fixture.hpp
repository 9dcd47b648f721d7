#pragma once
// Two media engines in one process, each with a 440 Hz tone as its microphone
// and a sink that plays in real time in place of the sound server, and the
// test's own signalling between them: candidates are forwarded as they come,
// or held until the test lets them go.
#include <corvalen/json/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gst/gst_media_engine.hpp"

namespace corvalen::desktop::platform::gst::testing {

inline GstEngineOptions tone_options() {
  return {.capture_description = "audiotestsrc is-live=true wave=sine freq=440 volume=0.4",
          .playback_description = "fakesink sync=true async=false"};
}

inline std::string text_of(const json::Value& event, std::string_view key) {
  const json::Value* v = event.find(key);
  return v && v->is_string() ? v->as_string() : std::string();
}

// What one engine told, and a way to wait until something is there.
class EventLog {
 public:
  void add(std::string text) {
    auto value = json::parse(text);
    if (!value) return;
    {
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(*value));
      times_.push_back(std::chrono::steady_clock::now());
    }
    changed_.notify_all();
  }

  std::size_t count(const std::function<bool(const json::Value&)>& accept) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), accept));
  }

  // The first event (from the start) the predicate accepts; waits for it.
  // Gives up after a minute, so that a broken engine fails instead of hanging.
  std::optional<json::Value> wait(const std::function<bool(const json::Value&)>& accept) {
    std::unique_lock lock(mutex_);
    std::optional<json::Value> found;
    changed_.wait_for(lock, std::chrono::seconds(60), [&] {
      for (const auto& e : events_)
        if (accept(e)) {
          found = e;
          return true;
        }
      return false;
    });
    return found;
  }

  std::vector<json::Value> all() {
    std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
  }

  // Every event, each with when it came after `start`; candidates only
  // counted, the last one's time with them.
  std::string told_since(std::chrono::steady_clock::time_point start) {
    std::lock_guard lock(mutex_);
    std::string out;
    std::size_t candidates = 0;
    long long last_candidate = 0;
    for (std::size_t i = 0; i < events_.size(); ++i) {
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(times_[i] - start).count();
      if (text_of(events_[i], "type") == "icecandidate") {
        ++candidates;
        last_candidate = ms;
        continue;
      }
      out += "\n  +" + std::to_string(ms) + " ms " + json::to_compact(events_[i]);
    }
    return out + "\n  " + std::to_string(candidates) + " candidates, the last at +" +
           std::to_string(last_candidate) + " ms";
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<json::Value> events_;
  std::deque<std::chrono::steady_clock::time_point> times_;
};

inline std::function<bool(const json::Value&)> is_event(std::string type, std::string key = {},
                                                        std::string value = {}) {
  return [=](const json::Value& e) {
    return text_of(e, "type") == type && (key.empty() || text_of(e, key) == value);
  };
}

// Polls a condition of the engine itself (levels); a minute at most.
inline bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct Side {
  EventLog log;
  std::unique_ptr<MediaEngine> engine;
  std::string peer;
  // Where this side's candidates go; set once the other side exists.
  std::function<void(IceCandidate)> forward;
  std::mutex held_mutex;
  bool hold = false;
  std::vector<IceCandidate> held;

  void candidate(const json::Value& event) {
    if (text_of(event, "type") != "icecandidate") return;
    const json::Value* c = event.find("candidate");
    if (!c || !c->is_string()) return;
    IceCandidate candidate{
        .candidate = c->as_string(),
        .sdp_mline_index = static_cast<std::uint32_t>(event.find("sdpMLineIndex")->as_unsigned())};
    std::unique_lock lock(held_mutex);
    if (hold || !forward) {
      held.push_back(std::move(candidate));
      return;
    }
    lock.unlock();
    forward(std::move(candidate));
  }

  void release() {
    std::vector<IceCandidate> out;
    {
      std::lock_guard lock(held_mutex);
      hold = false;
      out.swap(held);
    }
    for (auto& c : out) forward(std::move(c));
  }

  double level(const std::string& track) {
    for (const auto& l : engine->levels())
      if (l.track == track) return l.rms_db;
    return -200;
  }
};

class EnginePair : public ::testing::Test {
 protected:
  // What both engines capture and play with.
  virtual GstEngineOptions options() const { return tone_options(); }

  void SetUp() override {
    const auto missing = missing_media_packages(options());
    if (!missing.empty()) {
      std::string list;
      for (const auto& p : missing) list += " " + p;
      GTEST_SKIP() << "the GStreamer plugins for voice are missing:" << list;
    }
    for (Side* side : {&a, &b}) {
      auto engine = make_gst_media_engine(
          [side](std::string text) {
            side->log.add(text);
            if (auto value = json::parse(text)) side->candidate(*value);
          },
          options());
      ASSERT_TRUE(engine) << engine.error().message;
      side->engine = std::move(*engine);
      auto peer = side->engine->create_peer({});
      ASSERT_TRUE(peer) << peer.error().message;
      side->peer = *peer;
    }
    a.forward = [this](IceCandidate c) { (void)b.engine->add_ice_candidate(b.peer, c); };
    b.forward = [this](IceCandidate c) { (void)a.engine->add_ice_candidate(a.peer, c); };
  }

  void TearDown() override {
    for (Side* side : {&a, &b}) side->forward = nullptr;
    // A failed wait says only what did not come: what each side did tell
    // (negotiation, ICE and connection states, tracks) shows where it stopped.
    if (HasFailure())
      for (Side* side : {&a, &b})
        std::printf("%s told:%s\n", side == &a ? "A" : "B", side->log.told_since(start_).c_str());
  }

  Result<void> apply(Side& side, SessionDescription d, bool remote) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Result<void>> out;
    auto done = [&](Result<void> r) {
      std::lock_guard lock(m);
      out = std::move(r);
      cv.notify_all();
    };
    if (remote)
      side.engine->set_remote_description(side.peer, std::move(d), done);
    else
      side.engine->set_local_description(side.peer, std::move(d), done);
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return out.has_value(); });
    return out ? *out : fail(ErrorCode::Timeout, "no answer");
  }

  SessionDescription describe(Side& side, DescriptionType type) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Result<SessionDescription>> out;
    auto done = [&](Result<SessionDescription> r) {
      std::lock_guard lock(m);
      out = std::move(r);
      cv.notify_all();
    };
    if (type == DescriptionType::offer)
      side.engine->create_offer(side.peer, done);
    else
      side.engine->create_answer(side.peer, done);
    std::unique_lock lock(m);
    cv.wait_for(lock, std::chrono::seconds(60), [&] { return out.has_value(); });
    EXPECT_TRUE(out && *out) << (out && !*out ? out->error().message : "no description");
    return out && *out ? **out : SessionDescription{};
  }

  // Offer from a, answer from b.
  void negotiate() {
    auto offer = describe(a, DescriptionType::offer);
    ASSERT_TRUE(apply(a, offer, false));
    ASSERT_TRUE(apply(b, offer, true));
    auto answer = describe(b, DescriptionType::answer);
    ASSERT_TRUE(apply(b, answer, false));
    ASSERT_TRUE(apply(a, answer, true));
  }

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Side a;
  Side b;
};

}  // namespace corvalen::desktop::platform::gst::testing
