#pragma once

// The bridge event channel: a broadcast of event frame texts with room for 64.
// Each receiver sees every text sent after it subscribed, in order; one that
// falls more than 64 behind loses the oldest. Memory stays bounded whatever the
// receivers do: the texts live once, in the ring.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::bridge {

inline constexpr std::size_t kEventChannelCapacity = 64;

class EventChannel;

class EventReceiver {
 public:
  // The next text, or none when the receiver has seen everything sent.
  // Texts lost to lagging are skipped silently.
  std::optional<std::shared_ptr<const std::string>> next();
  // Passes over every text sent so far.
  void skip_to_end();

 private:
  friend class EventChannel;
  EventReceiver(std::shared_ptr<EventChannel> channel, std::uint64_t cursor,
                std::function<void()> notify)
      : channel_(std::move(channel)), cursor_(cursor), notify_(std::move(notify)) {}
  std::shared_ptr<EventChannel> channel_;
  std::uint64_t cursor_;
  std::function<void()> notify_;
};

class EventChannel : public std::enable_shared_from_this<EventChannel> {
 public:
  // `notify` is called, on the sending thread, after each send; it must only
  // schedule the receiver's wake-up.
  std::shared_ptr<EventReceiver> subscribe(std::function<void()> notify);

  // Sends to every receiver alive; with none, the text is dropped.
  void send(std::string text);

 private:
  friend class EventReceiver;
  std::mutex mutex_;
  std::deque<std::shared_ptr<const std::string>> ring_;
  std::uint64_t sent_ = 0;  // texts sent so far; the ring holds the last ones
  std::vector<std::weak_ptr<EventReceiver>> receivers_;
};

}  // namespace corvalen::bridge
