// The whole pipeline, from the diagram file to the MAT-file, run in process on
// the smallest useful diagram and on the largest legal one; and whole runs of
// the zorvante program against a program that does nothing, measured in the
// same run so that both meet the same machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "driver/driver.h"

extern char** environ;

namespace {

const char kUnityFeedback[] =
    "* Unity negative feedback around 1/(s+1)\r\n"
    "INPUT R\r\n"
    "SUMMER S + R - P\r\n"
    "FUNCTION P S\r\n"
    "POLE -1\r\n"
    "OUTPUT Y P\r\n";

// Eight blocks: R, six FUNCTION blocks in a chain, Y. Each FUNCTION block has
// ten DENPOLY factors of ten coefficients, (s+1)^9 each, so 90 states.
std::string largestDiagram() {
  std::string text = "* The largest legal diagram: 540 states\r\nINPUT R\r\n";
  std::string from = "R";
  for (int k = 1; k <= 6; ++k) {
    std::string name = "F" + std::to_string(k);
    text += "FUNCTION " + name + " " + from + "\r\n";
    for (int f = 0; f < 10; ++f) text += "DENPOLY 1 9 36 84 126 126 84 36 9 1\r\n";
    from = name;
  }
  return text + "OUTPUT Y " + from + "\r\n";
}

// A directory of its own under the system's temporary directory.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvante-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "cannot create a temporary directory" << std::endl;
      std::exit(1);
    }
    path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name, const std::string& bytes = "") const {
    std::string full = (path / name).string();
    if (!bytes.empty()) std::ofstream(full, std::ios::binary) << bytes;
    return full;
  }

 private:
  std::filesystem::path path;
};

// Takes what the driver prints and throws it away.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

void BM_InProcess(benchmark::State& state, const std::string& diagram) {
  TempDir dir;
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

// Runs `argv` with its standard streams on /dev/null; its exit status.
int spawn(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// What a whole-process benchmark runs.
enum class Program {
  kEmpty,       // the program that does nothing
  kNoArgument,  // zorvante's start-up alone: it stops at the missing argument
  kReplacing,   // the unity-feedback diagram, replacing the MAT-file of the run before
  kCreating,    // the same, with the MAT-file removed before each run (not timed)
};

void BM_WholeProcess(benchmark::State& state, Program program) {
  TempDir dir;
  const std::string mat = dir.file("result.mat");
  std::vector<std::string> args{ZORVANTE_PROGRAM, dir.file("diagram.dia", kUnityFeedback), mat};
  int expected = kDiagramAccepted;
  if (program == Program::kEmpty) args = {EMPTY_PROGRAM};
  if (program == Program::kNoArgument) args = {ZORVANTE_PROGRAM};
  if (program == Program::kEmpty || program == Program::kNoArgument) expected = 0;
  for (auto _ : state) {
    if (program == Program::kCreating) {
      state.PauseTiming();
      std::filesystem::remove(mat);
      state.ResumeTiming();
    }
    if (spawn(args) != expected) {
      state.SkipWithError("the program did not end with the expected status");
      break;
    }
  }
}

BENCHMARK_CAPTURE(BM_InProcess, unity_feedback, std::string(kUnityFeedback))
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_InProcess, largest_540_states, largestDiagram())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeProcess, empty_program, Program::kEmpty)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeProcess, zorvante_no_argument, Program::kNoArgument)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeProcess, zorvante_unity_feedback, Program::kReplacing)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WholeProcess, zorvante_unity_feedback_new_file, Program::kCreating)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The console report, remembering each benchmark's time per run in seconds:
// the median when the benchmarks are repeated, else the one measurement.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      double time = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.str()] = time;
      } else if (run.run_type == Run::RT_Iteration) {
        measured[run.run_name.str()] = time;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  std::map<std::string, double> seconds() const {
    std::map<std::string, double> result = measured;
    for (const auto& [name, time] : medians) result[name] = time;
    return result;
  }

 private:
  std::map<std::string, double> measured, medians;
};

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

void printSummary(const std::map<std::string, double>& seconds) {
  auto time = [&](const std::string& name) {
    auto found = seconds.find(name);
    return found == seconds.end() ? -1.0 : found->second;
  };
  double largest = time("BM_InProcess/largest_540_states/real_time");
  double empty = time("BM_WholeProcess/empty_program/real_time");
  double whole = time("BM_WholeProcess/zorvante_unity_feedback/real_time");
  std::cout << "\nMachine: " << sysconf(_SC_NPROCESSORS_ONLN) << " processors, " << cpuModel()
            << "\n";
  if (largest >= 0) {
    std::cout << "Largest legal diagram in process: " << largest * 1e3 << " ms per run (target "
              << "under 5 ms): " << (largest < 5e-3 ? "met" : "MISSED") << "\n";
  }
  if (empty > 0 && whole >= 0) {
    double ratio = whole / empty;
    std::cout << "Whole process, unity feedback: " << whole * 1e6 << " us against " << empty * 1e6
              << " us for an empty program, ratio " << ratio
              << " (target at most 1.5): " << (ratio <= 1.5 ? "met" : "MISSED") << "\n";
    // Where the difference goes: the program's start-up, and replacing a file.
    double startUp = time("BM_WholeProcess/zorvante_no_argument/real_time");
    double creating = time("BM_WholeProcess/zorvante_unity_feedback_new_file/real_time");
    if (startUp >= 0) std::cout << "  zorvante start-up alone: ratio " << startUp / empty << "\n";
    if (creating >= 0) {
      std::cout << "  writing a new MAT-file instead of replacing one: ratio " << creating / empty
                << "\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cpu_model", cpuModel());
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  printSummary(reporter.seconds());
  return 0;
}
