// Diagrams beyond the old block limit, built in memory: their closed systems
// against the signal equations solved directly, their singular loops refused
// as small ones are, and the memory their generation takes.
#include "statespace/sparse_closure.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <Eigen/Dense>
#include <cmath>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "statespace/state_eqns.h"
#include "testing/built_diagram.h"
#include "testing/child_process.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"
#include "testing/signal_solution.h"
#include "testing/test_name.h"

namespace {

using zorvante_testing::addSummerChain;
using zorvante_testing::blockWeb;
using zorvante_testing::ChainShape;
using zorvante_testing::Complex;
using zorvante_testing::ComplexMatrix;
using zorvante_testing::DiagramBuilder;
using zorvante_testing::summerChain;

// An optimised build takes the sizes the program is meant for; a debug or
// sanitizer build, ten to a hundred times slower, a tenth of them.
#ifdef NDEBUG
constexpr int kScale = 10;
#else
constexpr int kScale = 1;
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Agreement asked of the written system and the direct solution, for each
// output on its own: the rounding of a thousand stages adds up.
constexpr double kRelTol = 1e-8;

struct LargeDiagram {
  const char* what;
  std::function<DiagramBuilder()> make;
};

class LargeDiagrams : public testing::TestWithParam<LargeDiagram> {
 protected:
  void SetUp() override { theBlocks.clear(); }
  void TearDown() override { theBlocks.clear(); }

  Generation generate() {
    std::ostringstream out;
    const Generation result = theBlocks.generateStateEquations(matFile, out);
    printed = out.str();
    return result;
  }

  zorvante_testing::ScratchDir dir;
  std::string matFile = dir.file("out.mat");
  std::string printed;
};

// A ring of pure gains G1, G2, ... closed by the summer S = R + G<last>.
DiagramBuilder gainRing(const std::vector<double>& gains) {
  DiagramBuilder d;
  d.input("R");
  const std::string last = "G" + std::to_string(gains.size());
  d.summer("S", {{1, "R"}, {1, last}});
  std::string from = "S";
  for (size_t k = 1; k <= gains.size(); ++k) {
    const std::string name = "G" + std::to_string(k);
    d.function(name, from, {Factor(kConstant, {gains[k - 1]})});
    from = name;
  }
  d.output("Y", last);
  return d;
}

// `pairs` times the gains a and b.
std::vector<double> alternating(int pairs, double a, double b) {
  std::vector<double> gains;
  for (int k = 0; k < pairs; ++k) gains.insert(gains.end(), {a, b});
  return gains;
}

// A summer chain with `extra` hung on the middle block's output P<pairs/2>.
DiagramBuilder chainWith(int pairs,
                         const std::function<void(DiagramBuilder&, std::string)>& extra) {
  DiagramBuilder d = summerChain(pairs);
  extra(d, "P" + std::to_string(pairs / 2));
  return d;
}

class LargeAgainstDirectSolution : public LargeDiagrams {};

TEST_P(LargeAgainstDirectSolution, TransferMatricesAgree) {
  ASSERT_TRUE(GetParam().make().build(theBlocks));
  ASSERT_GT(theBlocks.entries(), 8u);
  ASSERT_EQ(generate(), Generation::kGenerated) << printed;
  EXPECT_EQ(printed, "");
  const auto records = zorvante_testing::parseMatRecords(zorvante_testing::readBytes(matFile));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  const StateEqns& S = *theBlocks.S;
  EXPECT_EQ((*records)[0].value.rows(), S.n);
  for (Complex s : {Complex(0.3, 0.7), Complex(-0.45, 2.1), Complex(1.7, -0.6)}) {
    const ComplexMatrix direct = zorvante_testing::directTransfer(theBlocks, s, S.Nr, S.Nc);
    const ComplexMatrix written = zorvante_testing::writtenTransfer(*records, s);
    for (int output = 0; output < S.Nc; ++output) {
      const double size = direct.row(output).norm();
      ASSERT_GT(size, 1e-6) << "output " << output << ", s = " << s;
      EXPECT_LE((written.row(output) - direct.row(output)).norm(), kRelTol * size)
          << "output " << output << ", s = " << s << "\nwritten " << written.row(output)
          << "\ndirect  " << direct.row(output);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Diagrams, LargeAgainstDirectSolution,
    testing::Values(
        LargeDiagram{"a chain of first-order blocks, each in the loop of its summer",
                     [] { return summerChain(100 * kScale); }},
        LargeDiagram{"the chain of blocks with feedthrough",
                     [] {
                       return summerChain(100 * kScale, ChainShape{true, false});
                     }},
        LargeDiagram{"the chain of third-order blocks with feedthrough",
                     [] {
                       return summerChain(30 * kScale, ChainShape{true, true});
                     }},
        LargeDiagram{"a web of every kind of connection", [] { return blockWeb(90 * kScale, 7); }},
        LargeDiagram{"another web", [] { return blockWeb(40 * kScale, 1234); }},
        LargeDiagram{"a ring of gains just short of singular",
                     [] {
                       std::vector<double> gains = alternating(50 * kScale, 2.0, 0.5);
                       gains.back() *= 1.0 - std::ldexp(1.0, -20);
                       return gainRing(gains);
                     }},
        LargeDiagram{
            "blocks in series without a summer",
            [] {
              DiagramBuilder d;
              d.input("R");
              std::string from = "R";
              for (int k = 1; k <= 40; ++k) {
                const std::string name = "F" + std::to_string(k);
                if (k % 2) {
                  d.function(name, from, {Factor(kNumTau, {1.0}), Factor(kDenTau, {0.9})});
                } else {
                  d.function(name, from, {Factor(kConstant, {2.0}), Factor(kPole, {-2.0, 0.0})});
                }
                from = name;
              }
              d.output("Y", from);
              d.output("Z", "F1");
              return d;
            }},
        LargeDiagram{"summers without FUNCTION blocks",
                     [] {
                       DiagramBuilder d;
                       d.input("R1");
                       d.input("R2");
                       d.summer("Z1", {{1, "R1"}, {-1, "R2"}});
                       for (int k = 2; k <= 50 * kScale; ++k) {
                         d.summer("Z" + std::to_string(k), {{1, "Z" + std::to_string(k - 1)},
                                                            {k % 3 ? 1 : -1, k % 2 ? "R1" : "R2"}});
                       }
                       d.output("Y1", "Z" + std::to_string(50 * kScale));
                       d.output("Y2", "Z7");
                       return d;
                     }},
        LargeDiagram{"inputs wired straight to outputs, nothing else",
                     [] {
                       DiagramBuilder d;
                       for (int k = 0; k < 6; ++k) d.input("R" + std::to_string(k));
                       for (int k = 0; k < 6; ++k)
                         d.output("Y" + std::to_string(k), "R" + std::to_string(5 - k));
                       return d;
                     }}),
    [](const testing::TestParamInfo<LargeDiagram>& info) {
      return zorvante_testing::testName(info.param.what);
    });

class LargeUnsolvable : public LargeDiagrams {};

TEST_P(LargeUnsolvable, IsFatalAndWritesNothing) {
  ASSERT_TRUE(GetParam().make().build(theBlocks));
  ASSERT_GT(theBlocks.entries(), 8u);
  EXPECT_EQ(generate(), Generation::kUnsolvable);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Diagrams, LargeUnsolvable,
    testing::Values(
        LargeDiagram{"a ring of gains whose product is exactly 1",
                     [] { return gainRing(alternating(50 * kScale, 2.0, 0.5)); }},
        // 49 * fl(1/49) misses 1 by a rounding: no pivot is exactly zero, the
        // condition decides.
        LargeDiagram{"a ring of gains whose product is 1 to working precision",
                     [] { return gainRing(alternating(5 * kScale, 49.0, 1.0 / 49.0)); }},
        LargeDiagram{"a ring of summers passing a signal round",
                     [] {
                       DiagramBuilder d;
                       d.input("R");
                       const int last = 100 * kScale;
                       d.summer("Z1", {{1, "R"}, {1, "Z" + std::to_string(last)}});
                       for (int k = 2; k <= last; ++k)
                         d.summer("Z" + std::to_string(k), {{1, "Z" + std::to_string(k - 1)}});
                       d.output("Y", "Z1");
                       return d;
                     }},
        LargeDiagram{"a unit gain in positive feedback deep in a chain",
                     [] {
                       return chainWith(100 * kScale, [](DiagramBuilder& d, std::string from) {
                         d.summer("Q", {{1, from}, {1, "U"}});
                         d.function("U", "Q", {Factor(kConstant, {1.0})});
                         d.output("Z", "U");
                       });
                     }},
        LargeDiagram{"a summer adding its own output deep in a chain",
                     [] {
                       return chainWith(100 * kScale, [](DiagramBuilder& d, std::string from) {
                         d.summer("Q", {{1, from}, {1, "Q"}});
                         d.output("Z", "Q");
                       });
                     }},
        LargeDiagram{"two feedthroughs whose gains multiply to 1 in a loop deep in a chain",
                     [] {
                       return chainWith(100 * kScale, [](DiagramBuilder& d, std::string from) {
                         d.summer("Q", {{1, from}, {-1, "U2"}});
                         d.function("U1", "Q",
                                    {Factor(kConstant, {-8.0}), Factor(kNumTau, {1.0}),
                                     Factor(kDenTau, {2.0})});
                         d.function("U2", "U1", {Factor(kConstant, {0.25})});
                         d.output("Z", "U2");
                       });
                     }}),
    [](const testing::TestParamInfo<LargeDiagram>& info) {
      return zorvante_testing::testName(info.param.what);
    });

// ---------------------------------------------------------------------------
// Memory: the generation of a large chain under an address-space limit, in a
// child of its own.

// The address space the process holds now, in bytes.
long long addressSpace() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
  }
  return -1;
}

enum ChildExit { kGeneratedExit = 0, kOutOfMemoryExit = 3, kOtherExit = 4 };

// Generates the chain of `pairs` in a child whose address space may grow by
// `budget` bytes once the blocks are built; how it ended.
int generateWithin(int pairs, long long budget, const std::string& matFile) {
  const int status = zorvante_testing::inChild([&] {
    if (!summerChain(pairs).build(theBlocks)) return static_cast<int>(kOtherExit);
    const rlim_t limit = static_cast<rlim_t>(addressSpace() + budget);
    const struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) return static_cast<int>(kOtherExit);
    std::ostringstream out;
    try {
      return theBlocks.generateStateEquations(matFile, out) == Generation::kGenerated
                 ? static_cast<int>(kGeneratedExit)
                 : static_cast<int>(kOtherExit);
    } catch (const std::bad_alloc&) {
      return static_cast<int>(kOutOfMemoryExit);
    }
  });
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LargeDiagramMemory : public testing::Test {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory takes any address limit";
  }

  static constexpr int kPairs = 100 * kScale;
  // The closed system's a, b, c and d in bytes: n = kPairs states.
  static constexpr long long kResultBytes = 8LL * (kPairs + 1) * (kPairs + 1);
  zorvante_testing::ScratchDir dir;
};

TEST_F(LargeDiagramMemory, TakesLittleMoreThanTheResult) {
  // A dense connection matrix alone would take four times the result, and
  // the dense model as much again.
  EXPECT_EQ(generateWithin(kPairs, 2 * kResultBytes + (8 << 20), dir.file("out.mat")),
            kGeneratedExit);
}

TEST_F(LargeDiagramMemory, MemoryThatCannotBeHadIsOutOfMemory) {
  // Wherever the memory runs out, in the model, the factorisation or the
  // results, the run ends as out of memory, never as a wrong verdict.
  int outOfMemory = 0;
  for (long long budget = 0; budget <= 2 * kResultBytes + (8 << 20); budget += kResultBytes / 4) {
    const int exit = generateWithin(kPairs, budget, dir.file("out.mat"));
    EXPECT_TRUE(exit == kGeneratedExit || exit == kOutOfMemoryExit)
        << "budget " << budget << ": exit " << exit;
    if (exit == kOutOfMemoryExit) ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0);
}

}  // namespace
