#pragma once
// Desktop notifications through the session's notification service.
#include <expected>
#include <functional>
#include <string>

namespace corvalen::desktop::platform {

enum class NotifyProblem {
  no_session_bus,  // no desktop session to talk to
  no_service,      // the session has no notification service
  timed_out,       // the service did not answer in time
  failed,          // the service (or the bus) answered with an error
};

struct NotifyFailure {
  NotifyProblem problem;
  std::string detail;  // the system's own text, for `failed`
};

struct Notification {
  std::string title;
  std::string body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Never blocks; `done` runs once, on the event loop, within a bounded time.
  virtual void notify(const Notification& notification,
                      std::function<void(std::expected<void, NotifyFailure>)> done) = 0;
};

}  // namespace corvalen::desktop::platform
