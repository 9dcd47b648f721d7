/*
 * Sorts D-Bus error names into a few problems and words each problem as a sentence for the page.
 * The problem value links the two steps: classify_bus_error yields one, and notify_failure_text
 * picks its sentence by it.
 */
#include "services/notification_text.hpp"

#include <algorithm>
#include <array>

namespace corvalen::desktop::services {

std::string notify_failure_text(const platform::NotifyFailure& failure) {
  using enum platform::NotifyProblem;
  switch (failure.problem) {
    case no_session_bus:
      return "Desktop notifications are not available: there is no desktop session to show them. "
             "The notification was not shown.";
    case no_service:
      return "Desktop notifications are not available: no notification service is running. "
             "The notification was not shown.";
    case timed_out:
      return "The desktop notification service did not answer in time. The notification was "
             "not shown.";
    // Leaves the switch for the general sentence below, the only one that quotes failure.detail.
    case failed:
      break;
  }
  return "The desktop notification service refused the notification (" + failure.detail +
         "). The notification was not shown.";
}

platform::NotifyProblem classify_bus_error(std::string_view error_name) {
  static constexpr std::array<std::string_view, 3> kNoService{
      "org.freedesktop.DBus.Error.ServiceUnknown",
      "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.Spawn.ServiceNotFound",
  };
  static constexpr std::array<std::string_view, 2> kNoAnswer{
      "org.freedesktop.DBus.Error.NoReply",
      "org.freedesktop.DBus.Error.Timeout",
  };
  // The whole name must match, since a common prefix says nothing about the cause.
  if (std::find(kNoService.begin(), kNoService.end(), error_name) != kNoService.end()) {
    return platform::NotifyProblem::no_service;
  }
  if (std::find(kNoAnswer.begin(), kNoAnswer.end(), error_name) != kNoAnswer.end()) {
    return platform::NotifyProblem::timed_out;
  }
  // Any name in neither list lands here, so a new error name still gets a sentence.
  return platform::NotifyProblem::failed;
}

}  // namespace corvalen::desktop::services
