#pragma once

// A completion that is called exactly once. Work on the runtime hands its
// outcome to it; work the runtime drops unfinished (it was stopped first)
// never does, and then the last copy going calls it with the abandoned
// outcome instead, so a caller is never left waiting.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace corvalen::connect {

template <class T>
class Once {
 public:
  Once(std::function<void(T)> done, std::function<T()> abandoned)
      : state_(std::make_shared<State>(std::move(done), std::move(abandoned))) {}

  void operator()(T value) const { state_->call(std::move(value)); }

 private:
  struct State {
    State(std::function<void(T)> d, std::function<T()> a)
        : done(std::move(d)), abandoned(std::move(a)) {}
    ~State() {
      if (!done) return;
      try {
        call(abandoned());
      } catch (...) {
        // Nothing can be told any more.
      }
    }
    void call(T value) {
      std::function<void(T)> taken;
      {
        std::lock_guard lock(mutex);
        taken.swap(done);
      }
      if (taken) taken(std::move(value));
    }
    std::mutex mutex;
    std::function<void(T)> done;
    std::function<T()> abandoned;
  };
  std::shared_ptr<State> state_;
};

}  // namespace corvalen::connect
