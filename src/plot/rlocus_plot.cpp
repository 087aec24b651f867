/*
 * Turns a loop into the CSV or the gnuplot script of its root locus. The facts are computed first,
 * since the box, the default upper gain and the branches all depend on them. A failure in the
 * facts or the branches is returned before anything is written.
 */
#include "plot/rlocus_plot.h"

#include <sstream>

#include "format/number_text.h"
#include "plot/plot_data.h"
#include "plot/rlocus_script.h"

namespace {

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void writeRlocusCsv(std::ostream& out, const LocusBranches& b) {
  // The first row sets the number of columns, so every row must hold as many roots. Without rows
  // the header is just "k".
  const size_t count = b.rows.empty() ? 0 : b.rows[0].size();
  out << "k";
  for (size_t j = 1; j <= count; ++j) out << ",re" << j << ",im" << j;
  out << "\n";
  // Row i belongs to gain i, so there must be a row for each gain.
  for (size_t i = 0; i < b.gains.size(); ++i) {
    out << exactNumber(b.gains[i]);
    for (const std::complex<double>& s : b.rows[i])
      out << "," << exactNumber(s.real()) << "," << exactNumber(s.imag());
    out << "\n";
  }
}

Result<std::string> rlocusPlot(const LoopAt& loop, const PlotOptions& options,
                               PictureFormat format) {
  Result<RootLocusFacts> facts = rootLocusFacts(loop.loop);
  if (!facts.ok()) return facts.failure();
  const LocusBox box = locusBox(*facts);
  const double low = options.gainLow.value_or(0.0);
  const double high = options.gainHigh.value_or(defaultHighGain(*facts));
  Result<LocusBranches> branches = locusBranches(loop.loop, *facts, box, low, high);
  if (!branches.ok()) return branches.failure();
  std::ostringstream out;
  if (options.data) {
    writeRlocusCsv(out, *branches);
    return out.str();
  }
  // The diagram must be set from here on. The CSV has already returned without reading it.
  PlotLabels labels;
  labels.title = "Root locus of the loop at " + loop.block + " of " +
                 baseName(*options.diagram == "-" ? "standard input" : *options.diagram) +
                 ", k from " + numberText(low, 4) + " to " + numberText(high, 4);
  labels.notes = rlocusNotes(*facts);
  return rlocusScript(*facts, *branches, box, labels, format);
}
