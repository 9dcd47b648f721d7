#pragma once
// A raw-input port in memory: input is fed by the test, requests are answered
// with the registration the test sets, and every way the port can fail
// (no connection, a late connection, no or late replies) has a switch.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

#include "platform/raw_input_port.hpp"

namespace corvalen::desktop::platform {

class SimulatedRawInputPort final : public RawInputPort {
 public:
  // Switches, set before the port is used.
  std::uint64_t handle = 0x5000;  // 0: the connection cannot be made
  bool open_waits = false;        // open() blocks until release_open()
  bool keyboard = true;
  bool mouse = true;
  std::uint32_t last_error = 0;
  bool replies_held = false;  // requests wait until release_requests()
  // A request is answered inside post(), before the poster starts waiting, so
  // the answer never depends on how soon the listener thread is scheduled.
  bool answers_in_post = false;

  std::uint64_t open() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !open_waits; });
    return handle;
  }
  void close() override {
    std::lock_guard lock(mutex_);
    closed = true;
    changed_.notify_all();
  }
  void run(Sink& sink) override {
    std::unique_lock lock(mutex_);
    sink_ = &sink;
    running = true;
    changed_.notify_all();
    for (;;) {
      changed_.wait(lock, [&] { return !queue_.empty() && !(replies_held && is_request()); });
      auto item = queue_.front();
      queue_.pop_front();
      lock.unlock();
      if (auto* r = std::get_if<Request>(&item)) {
        sink.request(r->sequence, r->register_devices);
      } else {
        sink.input(std::get<RawInputRecord>(item));
      }
      lock.lock();
      ++handled;
      changed_.notify_all();
    }
  }
  DeviceRegistration set_devices(bool register_devices) override {
    std::lock_guard lock(mutex_);
    registered = register_devices;
    if (!register_devices) return {0, false, false, last_error};
    return {static_cast<std::uint32_t>(keyboard) + static_cast<std::uint32_t>(mouse), keyboard,
            mouse, last_error};
  }
  void post(std::uint64_t sequence, bool register_devices) override {
    std::unique_lock lock(mutex_);
    if (answers_in_post && sink_ != nullptr) {
      Sink* sink = sink_;
      ++posted;
      lock.unlock();
      sink->request(sequence, register_devices);
      return;
    }
    queue_.push_back(Request{sequence, register_devices});
    ++posted;
    ++enqueued_;
    changed_.notify_all();
  }

  // Test side.
  void feed(RawInputRecord record) {
    std::lock_guard lock(mutex_);
    queue_.push_back(record);
    ++enqueued_;
    changed_.notify_all();
  }
  void release_open() {
    std::lock_guard lock(mutex_);
    open_waits = false;
    changed_.notify_all();
  }
  void release_requests() {
    std::lock_guard lock(mutex_);
    replies_held = false;
    changed_.notify_all();
  }
  void hold_requests() {
    std::lock_guard lock(mutex_);
    replies_held = true;
  }
  template <class F>
  void wait_until(F done) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done(*this); });
  }
  // Everything queued so far has been handled.
  void drain() {
    wait_until([](const SimulatedRawInputPort& p) { return p.handled == p.enqueued_; });
  }

  bool closed = false;
  bool running = false;
  bool registered = false;
  int posted = 0;
  int handled = 0;

 private:
  struct Request {
    std::uint64_t sequence;
    bool register_devices;
  };
  bool is_request() const { return std::holds_alternative<Request>(queue_.front()); }

  std::mutex mutex_;
  std::condition_variable changed_;
  Sink* sink_ = nullptr;  // the running listener's, for answers_in_post
  std::deque<std::variant<Request, RawInputRecord>> queue_;
  int enqueued_ = 0;
};

}  // namespace corvalen::desktop::platform
