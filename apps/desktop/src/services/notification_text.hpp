#pragma once
#include <string>
#include <string_view>

#include "platform/notifier.hpp"

namespace corvalen::desktop::services {

// The sentence a page is shown when a notification could not be shown.
std::string notify_failure_text(const platform::NotifyFailure& failure);

// Sorts a D-Bus error name into a problem: a missing name on the bus means
// there is no notification service; a missing reply means it did not answer.
platform::NotifyProblem classify_bus_error(std::string_view error_name);

}  // namespace corvalen::desktop::services
