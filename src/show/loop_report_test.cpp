#include "show/loop_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <fstream>
#include <sstream>

#include "format/number_text.h"
#include "testing/scratch_dir.h"

namespace {

// The report of the loop `diagram` opened at `block`, made the way
// zorvante-show makes it without a MAT-file.
LoopReport reportOf(const std::string& diagram, const std::string& block) {
  zorvante_testing::ScratchDir dir;
  const std::string path = dir.file("loop.dia");
  std::ofstream(path) << diagram;
  std::ostringstream messages;
  Result<LoopAt> at = loopAt(LoopRequest{block, path}, messages);
  EXPECT_TRUE(at.ok()) << at.error();
  if (!at.ok()) return {};
  Result<LoopReport> report = loopReport(*at, at->whole);
  EXPECT_TRUE(report.ok()) << report.error();
  return report.ok() ? *report : LoopReport{};
}

std::string text(const LoopReport& report) {
  std::ostringstream out;
  writeLoopReport(out, report, kShortDigits);
  return out.str();
}

const char* const kTextbook =
    "INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nPOLE -2\nOUTPUT Y P\n";

TEST(LoopReport, EveryFigureOnItsLine) {
  const std::string shown = text(reportOf(kTextbook, "P"));
  for (const char* line : {
           "L_P = 1 / (s (s + 1) (s + 2))\n",
           "   gain margins:   6 (15.563 dB) at 1.41421 rad/s\n",
           "   phase margins:  53.4108 deg at 0.445748 rad/s, delay margin 2.0913 s\n",
           "Closed at P, S = 1/(1 + L_P) is stable:\n",
           "   peak of |S|:    1.56838 (3.90903 dB) at 0.726309 rad/s\n",
           "   bandwidth:      0.796087 rad/s\n",
           "   gain range:     0.402762 to 2.48286 (-7.89903 to 7.89903 dB)\n",
           "The whole diagram is stable: rightmost poles at -0.337641 +/- 0.56228j.\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
}

TEST(LoopReport, NoneAndInfiniteAsWords) {
  // L = 2: no crossover of either kind, a disk margin of 6 whose gain range
  // has no upper end.
  const std::string shown =
      text(reportOf("INPUT R\nSUMMER E + R - K\nFUNCTION K E\nCONSTANT 2\nOUTPUT Y K\n", "K"));
  for (const char* line : {
           "   gain margins:   none\n",
           "   phase margins:  none\n",
           "   smallest:       none\n",
           "   bandwidth:      none\n",
           "   gain range:     0 to infinite (-infinite to infinite dB)\n",
       }) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
}

// Two integrators in one loop, with a zero at -0.555 and poles at -0.43 and
// -0.50 near them, in this order of statements.
const char* const kDoublePoleLoop =
    "FUNCTION G3 G2\n"
    "INTEGRATOR\n"
    "NUMTAU 0.731754\n"
    "ZERO -7.43332\n"
    "DENTAU 2.32641\n"
    "CONSTANT -1.24236\n"
    "OUTPUT U G1\n"
    "SUMMER E + R - H\n"
    "INPUT R\n"
    "OUTPUT Y G3\n"
    "FUNCTION G2 G1\n"
    "CONSTANT -4.25023\n"
    "NUMTAU 1.80085\n"
    "DENTAU 1.98695\n"
    "POLE 1.81165\n"
    "FUNCTION H G3\n"
    "ZERO -1.64732 0.289858\n"
    "CONSTANT -4.57032\n"
    "DENQUAD 1.15126 9.69465\n"
    "FUNCTION G1 E\n"
    "NUMTAU 0.972073\n"
    "CONSTANT -0.822428\n"
    "POLE -3.85573 1.54229\n"
    "INTEGRATOR\n";

// L_E of kDoublePoleLoop at s from the diagram's own factor lines, block by
// block: G1 G2 G3 H, none of the converter's matrices used.
std::complex<double> doublePoleLoopAt(std::complex<double> s) {
  const auto tau = [&](double t) { return 1.0 + t * s; };
  const auto pair = [&](double re, double im) { return (s - re) * (s - re) + im * im; };
  const auto quad = [&](double zeta, double omega) {
    return 1.0 + 2.0 * zeta / omega * s + s * s / (omega * omega);
  };
  const std::complex<double> g1 = -0.822428 * tau(0.972073) / (pair(-3.85573, 1.54229) * s);
  const std::complex<double> g2 = -4.25023 * tau(1.80085) / (tau(1.98695) * (s - 1.81165));
  const std::complex<double> g3 = -1.24236 * tau(0.731754) * (s + 7.43332) / (s * tau(2.32641));
  const std::complex<double> h = -4.57032 * pair(-1.64732, 0.289858) / quad(1.15126, 9.69465);
  return g1 * g2 * g3 * h;
}

TEST(LoopReport, ADoublePoleAtZeroKeepsTheRootsBesideIt) {
  // Sized as if it could be a pole of multiplicity 9, the double pole at 0
  // had an error bound near 1: the zero at -0.555 cancelled against it, the
  // poles at -0.43 and -0.50 merged with it, and the form was off by a
  // factor of 80 at 0.003 rad/s. Sized by its own cluster, the form is L.
  const LoopReport report = reportOf(kDoublePoleLoop, "E");
  const Zpk& form = report.loop.zpk;
  for (double w : {0.0003, 0.003, 0.03, 0.3, 3.0, 30.0}) {
    const std::complex<double> s(0.0, w), want = doublePoleLoopAt(s);
    EXPECT_LE(std::abs(form.at(s) - want), 1e-9 * std::abs(want)) << w << " rad/s";
  }
  EXPECT_EQ(std::count(form.poles.begin(), form.poles.end(), std::complex<double>(0.0)), 2);
  const auto near = [](const std::vector<std::complex<double>>& roots, double where) {
    return std::any_of(roots.begin(), roots.end(),
                       [&](std::complex<double> r) { return std::abs(r - where) < 1e-9; });
  };
  EXPECT_TRUE(near(form.zeros, -1.0 / 1.80085));
  EXPECT_TRUE(near(form.poles, -1.0 / 2.32641));
  EXPECT_TRUE(near(form.poles, -1.0 / 1.98695));
}

}  // namespace
