// Whole runs of zorvante side by side with the least any program can do on
// this machine: a static C program that does nothing, and a static C program
// that writes a MAT-file of the same size the way zorvante replaces one, for
// the unity feedback loop and for the largest legal diagram. Each job is held
// to the writer of its own bytes, so that what the file system costs counts
// against neither. The programs take turns, round after round, so that all of
// them meet the same load; medians are reported.
//
// Peak memory is reported beside them, not held to a target: the largest
// diagram's matrices are what zorvante must hold, and the writer holds only one.
// It is read as VmHWM at each program's exit, in runs of their own:
// ru_maxrss would also count the memory of the process that spawned it, since
// the kernel takes the peak of the image that exec replaces as well.
//
// process_bench [ROUNDS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace {

constexpr int kDefaultRounds = 300;
constexpr int kWarmUpRounds = 20;
constexpr int kMemoryRuns = 5;
constexpr double kSmallTarget = 1.5;     // unity feedback against the writer of its bytes
constexpr double kLargestTarget = 1.25;  // largest diagram against the writer of its bytes

// One whole run as wait4 reports it.
struct Sample {
  double wall = 0;  // seconds, from spawn to reaped
  double user = 0;
  double system = 0;
  long minorFaults = 0;
};

struct Program {
  std::string label;
  std::vector<std::string> argv;
  int expectedStatus;
  std::string removeBefore;  // removed before each run, untimed
  std::vector<Sample> samples;
  long peakKB = -1;  // the largest VmHWM of the memory runs
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

std::vector<char*> argvOf(const Program& program) {
  std::vector<char*> argv;
  for (const std::string& a : program.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool expectedExit(const Program& program, int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) == program.expectedStatus;
}

// Runs the program once with its standard streams on /dev/null; false when it
// could not be started or ended with another status than expected.
bool runOnce(const Program& program, Sample& sample) {
  if (!program.removeBefore.empty()) unlink(program.removeBefore.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  std::vector<char*> argv = argvOf(program);

  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  int status = 0;
  rusage usage{};
  ok = ok && wait4(pid, &status, 0, &usage) == pid;
  const auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);

  sample.wall = std::chrono::duration<double>(end - start).count();
  sample.user = seconds(usage.ru_utime);
  sample.system = seconds(usage.ru_stime);
  sample.minorFaults = usage.ru_minflt;
  return ok && expectedExit(program, status);
}

// VmHWM of a stopped process, in KB; -1 when it cannot be read.
long peakOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Runs the program once under ptrace, stopped on its way out to read its peak
// memory. -1 when it could not be traced or ended unexpectedly.
long peakOfRun(const Program& program) {
  if (!program.removeBefore.empty()) unlink(program.removeBefore.c_str());
  std::vector<char*> argv = argvOf(program);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  long peak = -1;
  int status = 0;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = peakOf(pid);
    } else if (WSTOPSIG(status) == SIGTRAP && peak < 0) {
      // Stopped after exec: from now on, stop at the exit as well.
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return expectedExit(program, status) ? peak : -1;
}

template <typename Field>
double mean(const std::vector<Sample>& samples, Field field) {
  double sum = 0;
  for (const Sample& s : samples) sum += static_cast<double>(s.*field);
  return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

template <typename Field>
double median(const std::vector<Sample>& samples, Field field) {
  std::vector<double> values;
  for (const Sample& s : samples) values.push_back(static_cast<double>(s.*field));
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

// Wall time and faults as medians; user and system time as means, since the
// kernel may account them in whole ticks.
void printTable(const std::vector<Program>& programs) {
  std::printf("%-52s %8s %8s %8s %7s %8s\n", "", "wall ms", "user ms", "sys ms", "faults",
              "peak KB");
  std::printf("%-52s %8s %8s %8s %7s %8s\n", "", "median", "mean", "mean", "median", "VmHWM");
  for (const Program& p : programs) {
    std::printf("%-52s %8.3f %8.3f %8.3f %7.0f %8ld\n", p.label.c_str(),
                median(p.samples, &Sample::wall) * 1e3, mean(p.samples, &Sample::user) * 1e3,
                mean(p.samples, &Sample::system) * 1e3, median(p.samples, &Sample::minorFaults),
                p.peakKB);
  }
}

void printRatio(const char* what, double ratio, double target) {
  std::printf("  %-58s %5.2f (target at most %.2f): %s\n", what, ratio, target,
              ratio <= target ? "met" : "MISSED");
}

long fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
  bench::TempDir dir;
  const std::string zorvante = ZORVANTE_PROGRAM;
  const std::string small = dir.file("unity.dia", bench::kUnityFeedback);
  const std::string largest = dir.file("largest.dia", bench::largestDiagram());
  const std::string smallMat = dir.file("unity.mat"), newMat = dir.file("new.mat");
  const std::string largestMat = dir.file("largest.mat"), writerMat = dir.file("writer.mat");
  const std::string regressionMat = dir.file("regression.mat");
  const std::string smallWriterMat = dir.file("small-writer.mat");
  const int accepted = 1;

  enum {
    kEmpty,
    kSmallWriter,
    kSmall,
    kSmallNew,
    kSmallNull,
    kStartUp,
    kWriter,
    kLargest,
    kRegression
  };
  std::vector<Program> programs = {
      {"static C program doing nothing", {EMPTY_PROGRAM}, 0, "", {}},
      {"static C writer, 1 x 1, replacing its file",
       {WRITER_PROGRAM, smallWriterMat, "1"},
       0,
       "",
       {}},
      {"zorvante, unity feedback, replacing its MAT-file",
       {zorvante, small, smallMat},
       accepted,
       "",
       {}},
      {"zorvante, unity feedback, new MAT-file", {zorvante, small, newMat}, accepted, newMat, {}},
      {"zorvante, unity feedback, MAT-file to /dev/null",
       {zorvante, small, "/dev/null"},
       accepted,
       "",
       {}},
      {"zorvante, no argument (start-up alone)", {zorvante}, 0, "", {}},
      {"static C writer, 540 x 540, replacing its file", {WRITER_PROGRAM, writerMat}, 0, "", {}},
      {"zorvante, largest diagram (540 states), replacing",
       {zorvante, largest, largestMat},
       accepted,
       "",
       {}},
      {"zorvante, edge-largest-system.dia, replacing",
       {zorvante, LARGEST_REGRESSION, regressionMat},
       accepted,
       "",
       {}},
  };

  for (int round = 0; round < kWarmUpRounds + rounds; ++round) {
    for (Program& program : programs) {
      Sample sample;
      if (!runOnce(program, sample)) {
        std::cerr << program.label << ": did not end with status " << program.expectedStatus
                  << std::endl;
        return 1;
      }
      if (round >= kWarmUpRounds) program.samples.push_back(sample);
    }
  }
  for (Program& program : programs) {
    for (int run = 0; run < kMemoryRuns; ++run) {
      program.peakKB = std::max(program.peakKB, peakOfRun(program));
    }
  }
  if (fileSize(smallWriterMat) != fileSize(smallMat)) {
    std::cerr << "the small writer's file and zorvante's MAT-file differ in size" << std::endl;
    return 1;
  }
  if (fileSize(writerMat) != fileSize(largestMat)) {
    std::cerr << "the writer's file and zorvante's MAT-file differ in size" << std::endl;
    return 1;
  }

  std::printf("Machine: %ld processors, %s\n", sysconf(_SC_NPROCESSORS_ONLN), cpuModel().c_str());
  std::printf("Whole runs, %d rounds taking turns (after %d warm-up rounds)\n\n", rounds,
              kWarmUpRounds);
  printTable(programs);

  auto wall = [&](int k) { return median(programs[k].samples, &Sample::wall); };
  auto peak = [&](int k) { return static_cast<double>(programs[k].peakKB); };
  std::printf("\nRatios of medians\n");
  printRatio("unity feedback / static C writer, 1 x 1", wall(kSmall) / wall(kSmallWriter),
             kSmallTarget);
  std::printf("  %-58s %5.2f\n", "  against the static C program doing nothing",
              wall(kSmall) / wall(kEmpty));
  std::printf("  %-58s %5.2f\n", "  with a new MAT-file instead, against doing nothing",
              wall(kSmallNew) / wall(kEmpty));
  std::printf("  %-58s %5.2f\n", "  with the MAT-file to /dev/null, against doing nothing",
              wall(kSmallNull) / wall(kEmpty));
  std::printf("  %-58s %5.2f\n", "  start-up alone, against doing nothing",
              wall(kStartUp) / wall(kEmpty));
  printRatio("largest diagram / static C writer", wall(kLargest) / wall(kWriter), kLargestTarget);
  std::printf("  %-58s %5.2f\n", "  edge-largest-system.dia instead",
              wall(kRegression) / wall(kWriter));
  if (peak(kLargest) > 0 && peak(kWriter) > 0) {
    std::printf("  %-58s %5.2f (reported, no target)\n",
                "peak memory, largest diagram / static C writer", peak(kLargest) / peak(kWriter));
  } else {
    std::printf("  peak memory: not measured (the programs could not be traced)\n");
  }
  return 0;
}
