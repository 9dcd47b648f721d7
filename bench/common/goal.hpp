#pragma once

// A benchmark's figure beside its goal, on one line that ends in "met" or
// "MISSED". scripts/run-benchmarks runs every benchmark whatever the verdicts
// and lists the MISSED lines at the end; a benchmark with a miss exits with 1
// once it has printed all its figures (exit_status).

#include <cstdio>
#include <string>
#include <string_view>

namespace corvalen::bench {

inline int& missed_goals() {
  static int count = 0;
  return count;
}

// "<label>: <figure> (goal: <goal>) met|MISSED"; returns `met`.
inline bool report_goal(std::string_view label, std::string_view figure, std::string_view goal,
                        bool met) {
  std::printf("%.*s: %.*s (goal: %.*s) %s\n", static_cast<int>(label.size()), label.data(),
              static_cast<int>(figure.size()), figure.data(), static_cast<int>(goal.size()),
              goal.data(), met ? "met" : "MISSED");
  std::fflush(stdout);
  if (!met) ++missed_goals();
  return met;
}

// A number as the figures print it.
inline std::string figure(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// 1 when a goal was missed, else 0.
inline int exit_status() {
  return missed_goals() > 0 ? 1 : 0;
}

}  // namespace corvalen::bench
