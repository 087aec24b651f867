// Large diagrams: the generation of summer chains of 50, 200, 1,000 and 2,000
// blocks (FUNCTION blocks k/(s + p), each in the loop of the summer before
// it, between an input and an output), timed in process, against GNU Octave
// control's connect on the same systems, with how the cost grows with size.
//
// The diagrams are built in memory as the block parser leaves them; the time
// is that of the generation sequence from the connected blocks to the
// MAT-file written: polynomials, realisation, interconnection, file. Octave
// is given every block already as a state-space model and named signals,
// and only connect is timed. Both results are compared at one point s.
//
// scale_bench [--without-octave]
#include <stdio.h>
#include <unistd.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "diagram/blocks.h"
#include "statespace/state_eqns.h"
#include "testing/built_diagram.h"

namespace {

using Complex = std::complex<double>;

// FUNCTION and SUMMER pairs: 50, 200, 1,000 and 2,000 blocks besides the
// input and the output.
const int kPairs[] = {25, 100, 500, 1000};
// Where the two results are compared.
const Complex kPoint(0.0, 0.5);
// At least this many runs, and runs for at least this long, per size.
constexpr int kMinRuns = 5;
constexpr double kMinSeconds = 0.5;
constexpr double kSpeedTarget = 100;  // Octave / zorvante at 200 blocks, at least
constexpr double kTimeTarget = 1.0;   // seconds at 2,000 blocks, at most

struct Measured {
  int pairs = 0;
  int states = 0;
  double seconds = 0;  // median of the runs
  int runs = 0;
  double peakMB = -1;   // growth of the peak resident memory during one run
  double resultMB = 0;  // a, b, c and d
  Complex transfer;     // at kPoint
  double octave = -1;   // median seconds of connect; negative when not run
  Complex octaveTransfer;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The chain of `pairs` in theBlocks, generated once into `mat`; true when the
// MAT-file was written.
bool generateOnce(int pairs, const std::string& mat, double* seconds) {
  if (!zorvante_testing::summerChain(pairs).build(theBlocks)) return false;
  std::ostringstream out;
  const auto start = std::chrono::steady_clock::now();
  const Generation result = theBlocks.generateStateEquations(mat, out);
  const auto end = std::chrono::steady_clock::now();
  if (seconds) *seconds = std::chrono::duration<double>(end - start).count();
  return result == Generation::kGenerated;
}

long statusKB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0)
      return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return -1;
}

// In a process of its own (scale_bench --memory PAIRS MATFILE): how far one
// generation raises the peak resident memory above what the process held
// with the blocks built, printed in KB.
int reportPeakGrowth(int pairs, const std::string& mat) {
  if (!zorvante_testing::summerChain(pairs).build(theBlocks)) return 1;
  const long before = statusKB("VmHWM:");
  std::ostringstream out;
  if (theBlocks.generateStateEquations(mat, out) != Generation::kGenerated) return 1;
  std::printf("%ld\n", statusKB("VmHWM:") - before);
  return 0;
}

// The same, measured in a fresh process: a forked one would reuse the
// memory this one has freed, which is resident already.
double peakGrowthMB(int pairs, const std::string& mat) {
  const std::string command =
      "/proc/" + std::to_string(getpid()) + "/exe --memory " + std::to_string(pairs) + " " + mat;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return -1;
  long kb = -1;
  if (std::fscanf(child, "%ld", &kb) != 1) kb = -1;
  const int status = pclose(child);
  return status == 0 && kb >= 0 ? kb / 1024.0 : -1;
}

// d + c*(sI - a)^-1*b of the last generation, the single input to the single output.
Complex transferAt(Complex s) {
  const StateEqns& S = *theBlocks.S;
  const Eigen::MatrixXcd a = S.Ap.cast<Complex>();
  const Eigen::MatrixXcd sI_a = s * Eigen::MatrixXcd::Identity(a.rows(), a.cols()) - a;
  const Eigen::MatrixXcd x = sI_a.partialPivLu().solve(S.Bp.cast<Complex>());
  return (S.Hp.cast<Complex>() + S.Gp.cast<Complex>() * x)(0, 0);
}

bool measure(int pairs, const bench::TempDir& dir, Measured& m) {
  const std::string mat = dir.file("chain.mat");
  std::vector<double> times;
  double total = 0;
  while (static_cast<int>(times.size()) < kMinRuns || total < kMinSeconds) {
    double seconds = 0;
    if (!generateOnce(pairs, mat, &seconds)) return false;
    times.push_back(seconds);
    total += seconds;
  }
  const StateEqns& S = *theBlocks.S;
  m.pairs = pairs;
  m.states = S.n;
  m.seconds = median(times);
  m.runs = static_cast<int>(times.size());
  m.resultMB = 8.0 * (S.Ap.size() + S.Bp.size() + S.Gp.size() + S.Hp.size()) / (1 << 20);
  m.transfer = transferAt(kPoint);
  m.peakMB = peakGrowthMB(pairs, mat);
  return true;
}

// ---------------------------------------------------------------------------
// Octave

// A row vector of Octave, highest power first, every digit kept.
std::string octaveRow(const Polynomial& ascending, unsigned degree) {
  std::ostringstream row;
  row.precision(17);
  row << "[";
  for (unsigned k = degree + 1; k > 0; --k) row << ascending[k - 1] << (k > 1 ? " " : "");
  return row.str() + "]";
}

// The statements that build the blocks of theBlocks as Octave's models, in
// the cell array b, with the system's input and output names.
std::string octaveBlocks(std::string& inputs, std::string& outputs) {
  std::ostringstream text;
  text << "b = {};\n";
  for (const auto& block : theBlocks) {
    switch (block->kind) {
      case kFunctionKind: {
        const Factors& f = *block->p;
        text << "g = ss(tf(" << octaveRow(f.numPoly, f.numDegree) << ", "
             << octaveRow(f.denPoly, f.denDegree) << ")); g.InputName = '" << block->i1->name
             << "'; g.OutputName = '" << block->name << "'; b{end+1} = g;\n";
        break;
      }
      case kSummerKind: {
        text << "b{end+1} = sumblk('" << block->name << " =";
        const int signs[] = {block->sign1, block->sign2, block->sign3};
        const Block* const from[] = {block->i1, block->i2, block->i3};
        for (int k = 0; k < 3; ++k) {
          if (signs[k] != 0) text << (signs[k] > 0 ? " + " : " - ") << from[k]->name;
        }
        text << "');\n";
        break;
      }
      case kInputKind:
        inputs += (inputs.empty() ? "'" : ", '") + block->name + "'";
        break;
      case kOutputKind:
        outputs += (outputs.empty() ? "'" : ", '") + block->i1->name + "'";
        break;
      default:
        break;
    }
  }
  return text.str();
}

// One size in the script: connect timed `runs` times, then "RESULT pairs
// median-seconds re im" for the transfer at kPoint.
std::string octaveSize(int pairs, int runs) {
  if (!zorvante_testing::summerChain(pairs).build(theBlocks)) return "";
  // The polynomials, as the generation computes them.
  std::ostringstream ignored;
  for (const auto& block : theBlocks) {
    if (block->kind != kFunctionKind) continue;
    block->p->calcPoly(numerator, ignored);
    block->p->calcPoly(denominator, ignored);
  }
  std::string inputs, outputs;
  std::ostringstream text;
  text << octaveBlocks(inputs, outputs);
  text << "t = zeros(1, " << runs << ");\n"
       << "for k = 1:" << runs << "\n  tic; sys = connect(b{:}, {" << inputs << "}, {" << outputs
       << "}); t(k) = toc;\nend\n"
       // The control package has no evalfr.
       << "[a, bb, c, d] = ssdata(sys); s = " << kPoint.real() << " + " << kPoint.imag() << "i;\n"
       << "h = d + c * ((s * eye(rows(a)) - a) \\ bb);\n"
       << "printf('RESULT " << pairs << " %.9g %.17g %.17g\\n', median(t), real(h), imag(h));\n"
       << "fflush(stdout);\n";
  return text.str();
}

// What Octave 7 prints on every exit of a script run, whatever the script;
// it says nothing about the run.
const char kExitNoise[] = "ignoring const execution_exception& while preparing to exit";

// Runs the script through Octave, the results by size; empty when Octave
// or its control package is not there.
std::map<int, std::pair<double, Complex>> runOctave(const bench::TempDir& dir) {
  std::string script = "pkg load control\n";
  for (int pairs : kPairs) script += octaveSize(pairs, pairs <= 100 ? kMinRuns : 1);
  const std::string path = dir.file("connect.m", script);
  std::map<int, std::pair<double, Complex>> results;
  const std::string command = "octave --no-gui --norc --quiet " + path + " 2>&1";
  FILE* octave = popen(command.c_str(), "r");
  if (!octave) return results;
  char line[512];
  while (std::fgets(line, sizeof line, octave)) {
    int pairs = 0;
    double seconds = 0, re = 0, im = 0;
    if (std::sscanf(line, "RESULT %d %lf %lf %lf", &pairs, &seconds, &re, &im) == 4) {
      results[pairs] = {seconds, Complex(re, im)};
      std::fprintf(stderr, "  Octave connect, %d blocks: %.3f s\n", 2 * pairs, seconds);
    } else if (std::strstr(line, kExitNoise) == nullptr) {
      std::fprintf(stderr, "  octave: %s", line);
    }
  }
  pclose(octave);
  return results;
}

// ---------------------------------------------------------------------------
// Report

void printTable(const std::vector<Measured>& all) {
  std::printf("%7s %7s %12s %5s %14s %10s %9s %9s %9s\n", "blocks", "states", "zorvante ms", "runs",
              "Octave conn ms", "ratio", "peak MB", "result MB", "|diff|");
  for (const Measured& m : all) {
    std::printf("%7d %7d %12.3f %5d", 2 * m.pairs, m.states, m.seconds * 1e3, m.runs);
    if (m.octave >= 0) {
      std::printf(" %14.1f %10.0f", m.octave * 1e3, m.octave / m.seconds);
    } else {
      std::printf(" %14s %10s", "-", "-");
    }
    std::printf(" %9.1f %9.1f", m.peakMB, m.resultMB);
    if (m.octave >= 0) {
      std::printf(" %9.1e\n", std::abs(m.transfer - m.octaveTransfer) / std::abs(m.transfer));
    } else {
      std::printf(" %9s\n", "-");
    }
  }
}

// The exponent e of cost ~ blocks^e from one size to the next.
void printGrowth(const std::vector<Measured>& all) {
  std::printf("\nGrowth of the cost with size, as blocks^e between consecutive sizes\n");
  for (size_t k = 1; k < all.size(); ++k) {
    const double size = std::log(static_cast<double>(all[k].pairs) / all[k - 1].pairs);
    std::printf("  %4d -> %4d blocks: zorvante e = %.2f", 2 * all[k - 1].pairs, 2 * all[k].pairs,
                std::log(all[k].seconds / all[k - 1].seconds) / size);
    if (all[k].octave > 0 && all[k - 1].octave > 0) {
      std::printf(", Octave e = %.2f", std::log(all[k].octave / all[k - 1].octave) / size);
    }
    std::printf("\n");
  }
}

void printTargets(const std::vector<Measured>& all) {
  std::printf("\nTargets\n");
  for (const Measured& m : all) {
    if (m.pairs == 100 && m.octave >= 0) {
      const double ratio = m.octave / m.seconds;
      std::printf("  200 blocks, Octave's connect / zorvante: %.0f (target at least %.0f): %s\n",
                  ratio, kSpeedTarget, ratio >= kSpeedTarget ? "met" : "MISSED");
    }
    if (m.pairs == 1000) {
      std::printf("  2,000 blocks: %.3f s (target under %.0f s): %s\n", m.seconds, kTimeTarget,
                  m.seconds < kTimeTarget ? "met" : "MISSED");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
    return reportPeakGrowth(std::atoi(argv[2]), argv[3]);
  const bool withOctave = !(argc >= 2 && std::strcmp(argv[1], "--without-octave") == 0);
  bench::TempDir dir;
  std::vector<Measured> all;
  for (int pairs : kPairs) {
    Measured m;
    if (!measure(pairs, dir, m)) {
      std::cerr << "the chain of " << 2 * pairs << " blocks was not generated" << std::endl;
      return 1;
    }
    all.push_back(m);
  }
  if (withOctave) {
    std::fprintf(stderr, "Octave's connect on the same systems (the largest takes minutes)\n");
    const auto octave = runOctave(dir);
    if (octave.empty()) std::fprintf(stderr, "  Octave with its control package did not run\n");
    for (Measured& m : all) {
      const auto found = octave.find(m.pairs);
      if (found == octave.end()) continue;
      m.octave = found->second.first;
      m.octaveTransfer = found->second.second;
    }
  }
  std::printf("\nSummer chains: FUNCTION blocks k/(s + p), each in the loop of its summer\n");
  std::printf("zorvante: generation in process, blocks to MAT-file, median of the runs;\n");
  std::printf("peak MB: growth of the peak resident memory in one run; |diff|: relative\n");
  std::printf("difference of the two transfer functions at s = %gj\n\n", kPoint.imag());
  printTable(all);
  printGrowth(all);
  printTargets(all);
  return 0;
}
