#pragma once
// Which of the registered games run: executable names checked against the
// names of running processes.
#include <corvalen/base/error.hpp>
#include <corvalen/json/json.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_table.hpp"

namespace corvalen::desktop::overlay {

inline constexpr std::string_view kDetectionUnavailable = "detection unavailable";
inline constexpr std::size_t kMaxGameNames = 32;

struct GamesRunning {
  std::vector<std::string> running;
  std::uint64_t elapsed_us = 0;
  friend bool operator==(const GamesRunning&, const GamesRunning&) = default;
};

// The name in lower case when it is a bare executable name: trimmed, 5 to 64
// bytes, ending in ".exe" in any case, with no "/", ":" or "\".
std::optional<std::string> accept_exe_name(std::string_view text);

class GameDetection {
 public:
  explicit GameDetection(platform::ProcessTableFactory factory) : factory_(std::move(factory)) {}

  Result<GamesRunning> running(const std::vector<std::string>& exes);
  // Drops the process table; the next check builds a new one.
  void stop();

 private:
  platform::ProcessTableFactory factory_;
  std::mutex mutex_;
  bool broken_ = false;  // a check failed midway; the table cannot be trusted again
  std::unique_ptr<platform::ProcessTable> table_;
};

}  // namespace corvalen::desktop::overlay

template <>
struct corvalen::json::Record<corvalen::desktop::overlay::GamesRunning> {
  using T = corvalen::desktop::overlay::GamesRunning;
  static constexpr std::string_view name = "GamesRunning";
  static constexpr auto fields =
      std::tuple{required("running", &T::running), required("elapsedUs", &T::elapsed_us)};
};
