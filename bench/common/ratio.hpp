#pragma once

// Runs the registered Google Benchmarks and then prints, for each pair of
// (ours, reference) benchmark names, how many times faster or slower ours was in
// this same run. Used by every benchmark binary's main().

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvalen::bench {

class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
};

struct Comparison {
  std::string label;
  std::string ours;
  std::string reference;
};

// Prints "label: ours/reference = R (target <= T)" lines; returns 0.
inline int run_and_compare(int argc, char** argv, const std::vector<Comparison>& pairs) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const auto& p : pairs) {
    double ours = reporter.time(p.ours), ref = reporter.time(p.reference);
    if (ours > 0 && ref > 0)
      std::printf("%s: time ratio ours/reference = %.3f (reference is %.2fx our time)\n",
                  p.label.c_str(), ours / ref, ref / ours);
  }
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvalen::bench
