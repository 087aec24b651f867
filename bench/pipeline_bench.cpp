// The whole pipeline, from the diagram file to the MAT-file, run in process
// on the smallest useful diagram and on the largest legal one. Whole runs of
// the program are measured by process_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "driver/driver.h"

namespace {

// Takes what the driver prints and throws it away.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void BM_InProcess(benchmark::State& state, const std::string& diagram) {
  bench::TempDir dir;
  const std::string dia = dir.file("diagram.dia", diagram);
  const std::string mat = dir.file("result.mat");
  const char* const argv[] = {"zorvante", dia.c_str(), mat.c_str()};
  NullBuffer sink;
  std::ostream discarded(&sink);
  int status = kDiagramAccepted;
  for (auto _ : state) {
    status = runDriver(3, argv, discarded, discarded);
    if (status != kDiagramAccepted) break;
  }
  if (status != kDiagramAccepted) {
    state.SkipWithError("the diagram was not turned into state equations");
  } else if (!std::filesystem::exists(mat)) {
    state.SkipWithError("no MAT-file was written");
  }
}

BENCHMARK_CAPTURE(BM_InProcess, unity_feedback, std::string(bench::kUnityFeedback))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_InProcess, largest_540_states, bench::largestDiagram())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The console report, remembering the time per run in seconds of the
// largest diagram: the median when the benchmarks are repeated, else the one
// measurement.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_name.str() != kLargest) continue;
      const double time =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        largestMedian = time;
      } else if (run.run_type == Run::RT_Iteration) {
        largestMeasured = time;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Negative when the largest diagram did not run.
  double largestSeconds() const { return largestMedian >= 0 ? largestMedian : largestMeasured; }

 private:
  static constexpr const char* kLargest = "BM_InProcess/largest_540_states/real_time";
  double largestMedian = -1, largestMeasured = -1;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double largest = reporter.largestSeconds();
  if (largest >= 0) {
    std::cout << "\nLargest legal diagram in process: " << largest * 1e3
              << " ms per run (target under 5 ms): " << (largest < 5e-3 ? "met" : "MISSED") << "\n";
  }
  return 0;
}
