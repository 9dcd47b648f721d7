#pragma once
// The loudness of 16-bit audio as it passes, over windows of 20 ms at 48 kHz:
// fed from a streaming thread, read from any other.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace corvalen::desktop::platform::gst {

class LevelMeter {
 public:
  static constexpr double kSilence = -127;
  static constexpr std::size_t kWindow = 960;

  void add(std::span<const std::int16_t> samples) {
    std::lock_guard lock(mutex_);
    for (const std::int16_t s : samples) {
      const double v = s / 32768.0;
      sum_ += v * v;
      peak_ = std::max(peak_, std::abs(v));
      if (++count_ == kWindow) {
        rms_db_ = to_db(std::sqrt(sum_ / static_cast<double>(count_)));
        peak_db_ = to_db(peak_);
        sum_ = 0;
        peak_ = 0;
        count_ = 0;
      }
    }
  }

  // The last full window: root mean square and peak, in dBFS.
  std::pair<double, double> read() const {
    std::lock_guard lock(mutex_);
    return {rms_db_, peak_db_};
  }

 private:
  static double to_db(double amplitude) {
    if (amplitude <= 0) return kSilence;
    return std::max(kSilence, 20 * std::log10(amplitude));
  }

  mutable std::mutex mutex_;
  double sum_ = 0;
  double peak_ = 0;
  std::size_t count_ = 0;
  double rms_db_ = kSilence;
  double peak_db_ = kSilence;
};

}  // namespace corvalen::desktop::platform::gst
