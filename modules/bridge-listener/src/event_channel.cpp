/*
 * Keeps recent texts in one ring that each receiver reads through its own cursor, a count of texts
 * since the channel began. send() stores a text and wakes the receivers; next() turns the cursor
 * into a ring index.
 */
#include "corvalen/bridge-listener/event_channel.hpp"

namespace corvalen::bridge {

std::shared_ptr<EventReceiver> EventChannel::subscribe(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  std::shared_ptr<EventReceiver> r(new EventReceiver(shared_from_this(), sent_, std::move(notify)));
  std::erase_if(receivers_, [](const auto& w) { return w.expired(); });
  // Held weakly, as the receiver owns the channel: dropping the returned pointer ends the
  // subscription.
  receivers_.push_back(r);
  return r;
}

void EventChannel::send(std::string text) {
  std::vector<std::shared_ptr<EventReceiver>> alive;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(receivers_, [](const auto& w) { return w.expired(); });
    if (receivers_.empty()) {
      // Nobody listens: nothing is kept, as a later receiver starts after it.
      ++sent_;
      ring_.clear();
      return;
    }
    ring_.push_back(std::make_shared<const std::string>(std::move(text)));
    if (ring_.size() > kEventChannelCapacity) ring_.pop_front();
    ++sent_;
    for (const auto& w : receivers_)
      if (auto r = w.lock()) alive.push_back(std::move(r));
  }
  // Called without the lock, since next() takes it and mutex_ is not recursive.
  for (const auto& r : alive) r->notify_();
}

std::optional<std::shared_ptr<const std::string>> EventReceiver::next() {
  std::lock_guard lock(channel_->mutex_);
  // With sent_ at 100 and 64 texts in the ring, oldest is 36: a cursor of 10 moves to 36, reads
  // ring_[0] and becomes 37.
  const std::uint64_t oldest = channel_->sent_ - channel_->ring_.size();
  if (cursor_ < oldest) cursor_ = oldest;  // lagged: the missed texts are gone
  if (cursor_ >= channel_->sent_) return std::nullopt;
  return channel_->ring_[static_cast<std::size_t>(cursor_++ - oldest)];
}

void EventReceiver::skip_to_end() {
  std::lock_guard lock(channel_->mutex_);
  cursor_ = channel_->sent_;
}

}  // namespace corvalen::bridge
