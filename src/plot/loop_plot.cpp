/*
 * Turns a request for a chart of a loop opened at one block into text, either CSV rows or a
 * gnuplot script. loopPlot opens the loop first and hands a root locus straight on; the other
 * charts need S and T as well, since the note on closed-loop stability is read from them. From
 * there the path splits into the chart of S and T and the charts of L, which carry the margins
 * too. The CSV returns before a script is made. Apart from the stability analysis, a step that
 * fails ends the call with its reason.
 */
#include "plot/loop_plot.h"

#include <sstream>

#include "analysis/analysis.h"
#include "loop/closed_loop.h"
#include "loop/loop_at.h"
#include "loop/margins.h"
#include "plot/loop_chart.h"
#include "plot/loop_script.h"
#include "plot/nyquist_script.h"
#include "plot/plot_data.h"
#include "plot/rlocus_plot.h"
#include "text/diagram_limits.h"

namespace {

// "plots/servo.dia" gives "servo.dia"; a name without a slash comes back whole.
std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the loop closed is stable, from the poles of S.
std::string closedVerdict(const StateSpace& st, const std::string& block) {
  // A failed analysis becomes part of the note instead of failing the chart, so the curve is still
  // drawn.
  Result<Analysis> analysis = analyse(st, false);
  return "closed at " + block + ": " +
         (analysis.ok() ? stabilityReason(analysis->verdict)
                        : "stability unknown: " + analysis.error());
}

// Pairs values[k] with w(k), so both must run over the same samples in the same order.
void writeNyquistCsv(std::ostream& out, const LoopChart& chart) {
  out << "w,re,im\n";
  for (size_t k = 0; k < chart.values.size(); ++k) {
    out << exactNumber(chart.response.w(static_cast<Eigen::Index>(k))) << ","
        << exactNumber(chart.values[k].real()) << "," << exactNumber(chart.values[k].imag())
        << "\n";
  }
}

void writeNicholsCsv(std::ostream& out, const FrequencyResponse& r) {
  out << "w,phase deg,gain dB\n";
  for (Eigen::Index k = 0; k < r.w.size(); ++k) {
    out << exactNumber(r.w(k)) << "," << exactNumber(r.phaseDeg(k, 0)) << ","
        << exactNumber(r.magnitudeDb(k, 0)) << "\n";
  }
}

// S is read from column 0 and T from column 1, the order in which loopPlot names them to
// loopNumbers.
void writeSensitivityCsv(std::ostream& out, const FrequencyResponse& r) {
  out << "w,S dB,T dB\n";
  for (Eigen::Index k = 0; k < r.w.size(); ++k) {
    out << exactNumber(r.w(k)) << "," << exactNumber(r.magnitudeDb(k, 0)) << ","
        << exactNumber(r.magnitudeDb(k, 1)) << "\n";
  }
}

}  // namespace

std::string loopChartName(const PlotOptions& options) {
  if (options.kind == PlotKind::kNyquist) return "Nyquist chart";
  if (options.kind == PlotKind::kNichols) return "Nichols chart";
  if (options.kind == PlotKind::kRlocus) return "Root locus";
  if (options.loopBode == LoopBode::kSensitivity) return "Sensitivities";
  return "Bode diagram";
}

Result<std::string> loopPlot(const PlotOptions& options, PictureFormat format,
                             std::ostream& messages) {
  // options.loop and options.diagram must both be set before the call, since they are dereferenced
  // here without a test.
  const std::string& block = *options.loop;
  LoopRequest request{block, *options.diagram, DiagramLimits::choose(options.noLimits),
                      options.realisation};
  Result<LoopAt> loop = loopAt(request, messages);
  // Passed on without `where`: for an unknown block the error already starts with the diagram's
  // name.
  if (!loop.ok()) return loop.failure();
  const std::string where = *options.diagram + ": the loop at " + block + ": ";
  if (options.kind == PlotKind::kRlocus) {
    Result<std::string> locus = rlocusPlot(*loop, options, format);
    if (!locus.ok()) return Failure{where + locus.error()};
    return locus;
  }
  Result<StateSpace> st = sensitivities(loop->loop);
  if (!st.ok()) return Failure{where + st.error()};
  const PlotRequest asked{std::nullopt, options.freqLow, options.freqHigh, options.points};
  std::ostringstream out;
  PlotLabels labels;
  labels.title = loopChartName(options) + " of the loop at " + block + " of " +
                 baseName(*options.diagram == "-" ? "standard input" : *options.diagram);
  labels.notes.push_back(closedVerdict(*st, block));
  if (options.loopBode == LoopBode::kSensitivity) {
    Result<FrequencyResponse> response = loopNumbers(*st, asked, {"S", "T"});
    if (!response.ok()) return Failure{where + response.error()};
    if (options.data) {
      writeSensitivityCsv(out, *response);
      return out.str();
    }
    // The exact peaks, where the closed loop has any.
    Result<ClosedLoop> closed = closedLoop(loop->loop);
    if (!closed.ok()) return Failure{where + closed.error()};
    // Either peak may be empty; the script then marks the largest sample instead.
    return sensitivityScript(*response, {closed->peakS, closed->peakT}, labels, format);
  }
  // Needed for the CSV as well, because loopChart takes the margins, so a failure here also stops
  // the data.
  Result<Margins> margins = loopMargins(loop->loop);
  if (!margins.ok()) return Failure{where + margins.error()};
  Result<LoopChart> chart = loopChart(loop->loop, *margins, asked);
  if (!chart.ok()) return Failure{where + chart.error()};
  labels.notes.push_back(marginsText(*margins));
  if (options.data) {
    if (options.kind == PlotKind::kNyquist) {
      writeNyquistCsv(out, *chart);
    } else if (options.kind == PlotKind::kNichols) {
      writeNicholsCsv(out, chart->response);
    } else {
      writeBodeCsv(out, chart->response, {"L"});
    }
    return out.str();
  }
  if (options.kind == PlotKind::kNyquist) return nyquistScript(*chart, labels, format);
  if (options.kind == PlotKind::kNichols) return nicholsScript(*chart, labels, format);
  return loopBodeScript(*chart, options.loopBode == LoopBode::kMargins, labels, format);
}
