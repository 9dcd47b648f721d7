#pragma once

// Runs the registered Google Benchmarks and then prints, for each pair of
// (ours, reference) benchmark names, how many times faster or slower ours was in
// this same run. Used by every benchmark binary's main().
//
// One sample per side swings with whatever else the machine does, so each
// benchmark is repeated (5 times unless --benchmark_repetitions says otherwise)
// and the ratios and times printed are those of the medians.

#include <benchmark/benchmark.h>

#include "goal.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvalen::bench {

inline constexpr int kDefaultRepetitions = 5;

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Iteration) {
        samples_[name].push_back(run.GetAdjustedRealTime());
      } else if (run.aggregate_name == "median") {
        medians_[name] = {run.GetAdjustedRealTime(), static_cast<int>(run.repetitions)};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median over the repetitions of `name`, in the benchmark's time unit;
  // 0 when it did not run.
  double time(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second.first;
    auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  // How many repetitions the median of `name` is taken over.
  int repetitions(const std::string& name) const {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second.second;
    auto it = samples_.find(name);
    return it == samples_.end() ? 0 : static_cast<int>(it->second.size());
  }

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, std::pair<double, int>> medians_;
};

// Initialises Google Benchmark with the repetitions added unless the command
// line chooses its own, and only the aggregates shown.
inline void initialize(int& argc, char**& argv) {
  static std::vector<std::string> added;
  static std::vector<char*> args;
  auto given = [&](std::string_view flag) {
    for (int i = 1; i < argc; ++i)
      if (std::string_view(argv[i]).starts_with(flag)) return true;
    return false;
  };
  args.assign(argv, argv + argc);
  if (!given("--benchmark_repetitions"))
    added.push_back("--benchmark_repetitions=" + std::to_string(kDefaultRepetitions));
  if (!given("--benchmark_display_aggregates_only") && !given("--benchmark_report_aggregates_only"))
    added.push_back("--benchmark_display_aggregates_only=true");
  for (auto& a : added) args.push_back(a.data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
}

struct Comparison {
  std::string label;
  std::string ours;
  std::string reference;
  std::optional<double> at_most;  // the goal for ours/reference; none: shown only
};

// A benchmark's own median against a fixed bound, in the benchmark's time unit.
struct Bound {
  std::string label;
  std::string name;
  double below;
  std::string unit;
};

// Prints "label: ours/reference = R (...)" lines from the medians, each with
// its goal and verdict when it has one, then the bounds; returns exit_status().
inline int run_and_compare(int argc, char** argv, const std::vector<Comparison>& pairs,
                           const std::vector<Bound>& bounds = {}) {
  initialize(argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const auto& p : pairs) {
    double ours = reporter.time(p.ours), ref = reporter.time(p.reference);
    if (!(ours > 0 && ref > 0)) {
      if (p.at_most)
        report_goal(p.label, "did not run", "ratio <= " + figure("%g", *p.at_most), false);
      continue;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "time ratio ours/reference = %.3f (reference is %.2fx our time; medians of %d "
                  "and %d runs)",
                  ours / ref, ref / ours, reporter.repetitions(p.ours),
                  reporter.repetitions(p.reference));
    if (p.at_most)
      report_goal(p.label, text, "ratio <= " + figure("%g", *p.at_most), ours / ref <= *p.at_most);
    else
      std::printf("%s: %s (no goal)\n", p.label.c_str(), text);
  }
  for (const auto& b : bounds) {
    const double t = reporter.time(b.name);
    report_goal(b.label, t > 0 ? figure("%.3f", t) + " " + b.unit : "did not run",
                "under " + figure("%g", b.below) + " " + b.unit, t > 0 && t < b.below);
  }
  benchmark::Shutdown();
  return exit_status();
}

}  // namespace corvalen::bench
