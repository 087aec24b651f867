#include "plot/pzmap_script.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "format/number_text.h"

namespace {

using Roots = std::vector<std::complex<double>>;

constexpr int kCellSide = 600;  // pixels, square so that the half-circles look round
constexpr int kMostColumns = 4;
constexpr double kPi = 3.14159265358979323846;

// 1, 2 or 5 times a power of 10, the first at or above `value` > 0.
double niceStep(double value) {
  const double power = std::pow(10.0, std::floor(std::log10(value)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= value * (1 - 1e-12)) return m * power;
  }
  return 10 * power;
}

// The 1, 2 or 5 times a power of 10 below `step`, itself one of them.
double niceBelow(double step) {
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double mantissa = std::round(step / power);
  return mantissa == 1 ? power / 2 : mantissa == 2 ? power : 2 * power;
}

// The grey lines as one data block: a polyline each, apart by blank lines.
void writeGridBlock(std::ostream& out, const DampingGrid& grid) {
  const double reach = 2 * std::hypot(grid.xLow, grid.yHigh);
  out << "$grid << EOD\n";
  for (double zeta : grid.dampings) {
    const double y = std::sqrt(1 - zeta * zeta);
    out << dataNumber(-zeta * reach) << " " << dataNumber(-y * reach) << "\n0 0\n"
        << dataNumber(-zeta * reach) << " " << dataNumber(y * reach) << "\n\n";
  }
  for (double w : grid.frequencies) {
    for (int k = 0; k <= 90; ++k) {
      const double angle = kPi / 2 + kPi * k / 90;
      out << dataNumber(w * std::cos(angle)) << " " << dataNumber(w * std::sin(angle)) << "\n";
    }
    out << "\n";
  }
  out << "EOD\n";
}

// Each distinct root once, with how many there are of it.
std::vector<std::pair<std::complex<double>, int>> grouped(const Roots& roots, double size) {
  std::vector<std::pair<std::complex<double>, int>> groups;
  for (const auto& root : roots) {
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
      return std::abs(g.first - root) <= kSameRoot * size;
    });
    if (same == groups.end()) {
      groups.push_back({root, 1});
    } else {
      ++same->second;
    }
  }
  return groups;
}

void writeRootBlock(std::ostream& out, const std::string& name, const Roots& roots) {
  out << name << " << EOD\n";
  for (const auto& root : roots)
    out << dataNumber(root.real()) << " " << dataNumber(root.imag()) << "\n";
  // gnuplot refuses to plot a block without a point.
  if (roots.empty()) out << "NaN NaN\n";
  out << "EOD\n";
}

// The labels of the grid, where its lines leave the box and along the
// negative real axis, and of the roots that coincide.
void writeGridLabels(std::ostream& out, const DampingGrid& grid) {
  int tag = 10;
  // On an arc inside the box, where rays equally apart in angle leave room
  // for each label.
  const double r = 0.88 * std::min(-grid.xLow, grid.yHigh);
  for (double zeta : grid.dampings) {
    const double y = std::sqrt(1 - zeta * zeta);
    const std::string text = (tag == 10 ? "ζ " : "") + numberText(zeta, 2);
    out << "set label " << tag++ << " " << label(text) << " at " << dataNumber(-zeta * r) << ","
        << dataNumber(y * r) << " center tc rgb '#606060' font 'Sans,8' back boxed\n";
  }
  // 16 degrees below the negative real axis, between the rays of 0.98 and
  // 0.94, where no root on the real axis hides them.
  const double down = 196 * kPi / 180;
  for (double w : grid.frequencies) {
    const double x = w * std::cos(down), y = w * std::sin(down);
    if (x < grid.xLow * 0.97 || y < -grid.yHigh * 0.97) continue;
    out << "set label " << tag++ << " " << label(numberText(w, 3)) << " at " << dataNumber(x) << ","
        << dataNumber(y) << " center tc rgb '#606060' font 'Sans,8' back boxed\n";
  }
}

void writeCountLabels(std::ostream& out, const Roots& roots, double size, int& tag) {
  for (const auto& group : grouped(roots, size)) {
    if (group.second < 2) continue;
    out << "set label " << tag++ << " " << label(std::to_string(group.second)) << " at "
        << dataNumber(group.first.real()) << "," << dataNumber(group.first.imag())
        << " offset 1.2,1.0 font 'Sans,9' front\n";
  }
}

std::string counted(size_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// How a panel is titled: what its roots are.
std::string panelTitle(const PoleZeroPanel& panel) {
  const std::string counts =
      counted(panel.poles.size(), "pole") + ", " + counted(panel.zeros.size(), "zero");
  if (panel.name.empty()) return "the system: " + counts;
  std::string title = panel.name + ": " + counts;
  if (panel.hiddenModes > 0) {
    title += "; " + std::to_string(panel.hiddenModes) + " mode" +
             (panel.hiddenModes == 1 ? "" : "s") + " of the system cancel or are not seen";
  }
  return title;
}

// One panel of the plane: its title, the roots it draws, and its box and
// grid, from them.
struct View {
  std::string title;
  Roots poles, zeros;
};

Roots rootsOf(const View& view) {
  Roots all = view.poles;
  all.insert(all.end(), view.zeros.begin(), view.zeros.end());
  return all;
}

Roots within(const Roots& roots, double reach) {
  Roots near;
  for (const auto& root : roots) {
    if (std::abs(root) <= reach) near.push_back(root);
  }
  return near;
}

// Each panel's view, and beside it a view of the roots near 0 when the
// others would crowd them into a speck.
std::vector<View> views(const std::vector<PoleZeroPanel>& panels) {
  std::vector<View> all;
  for (const PoleZeroPanel& panel : panels) {
    View whole{panelTitle(panel), panel.poles, panel.zeros};
    const std::optional<double> reach = nearOrigin(rootsOf(whole));
    all.push_back(whole);
    if (!reach) continue;
    const std::string name = panel.name.empty() ? "the system" : panel.name;
    all.push_back({name + " near 0: the roots within " + numberText(*reach, 3) + " of it",
                   within(panel.poles, *reach), within(panel.zeros, *reach)});
  }
  return all;
}

void writePanel(std::ostream& out, const View& view) {
  const DampingGrid grid = dampingGrid(rootsOf(view));
  const double size = std::max(grid.xHigh - grid.xLow, 2 * grid.yHigh);
  writeGridBlock(out, grid);
  writeRootBlock(out, "$poles", view.poles);
  writeRootBlock(out, "$zeros", view.zeros);
  out << "set title " << label(view.title) << "\n"
      << "set xrange [" << dataNumber(grid.xLow) << ":" << dataNumber(grid.xHigh) << "]\n"
      << "set yrange [" << dataNumber(-grid.yHigh) << ":" << dataNumber(grid.yHigh) << "]\n";
  writeGridLabels(out, grid);
  int tag = 100;
  writeCountLabels(out, view.poles, size, tag);
  writeCountLabels(out, view.zeros, size, tag);
  out << "plot $grid using 1:2 with lines lt 1 lc rgb '#b8b8b8' lw 0.7 notitle, \\\n"
         "     0 with lines lt 1 lc rgb '#606060' lw 0.7 notitle, \\\n"
         "     $zeros using 1:2 with points pt 6 ps 2.2 lw 2 lc rgb '#1f5fbf' title 'zero', \\\n"
         "     $poles using 1:2 with points pt 2 ps 2.2 lw 2 lc rgb '#c01010' title 'pole'\n"
      << "unset label\n";
}

}  // namespace

DampingGrid dampingGrid(const Roots& roots) {
  double reLow = 0, reHigh = 0, imHigh = 0;
  for (const auto& root : roots) {
    if (!std::isfinite(root.real()) || !std::isfinite(root.imag())) continue;
    reLow = std::min(reLow, root.real());
    reHigh = std::max(reHigh, root.real());
    imHigh = std::max(imHigh, std::abs(root.imag()));
  }
  double size = std::max(reHigh - reLow, 2 * imHigh);
  if (size == 0) size = 2;  // all at 0, or none: a box of the unit circle
  DampingGrid grid;
  grid.xLow = reLow - 0.12 * size;
  grid.xHigh = reHigh + 0.12 * size;
  // A box no flatter than 3:4, so that roots on the real axis alone do not
  // make a strip of it.
  grid.yHigh = std::max(imHigh + 0.12 * size, 0.375 * (grid.xHigh - grid.xLow));
  // Rays some 10 degrees apart, 80 degrees (zeta 0.17) to 11.5 (0.98) off
  // the negative real axis.
  grid.dampings = {0.17, 0.34, 0.5, 0.64, 0.77, 0.87, 0.94, 0.98};
  const double reach = std::hypot(grid.xLow, grid.yHigh);
  // From 4 to 10 half-circles: the nice step at or above a quarter of the
  // reach, or the one below it when that leaves fewer than 4.
  double step = niceStep(reach / 4);
  if (reach / step < 4) step = niceBelow(step);
  for (int k = 1; k * step <= reach; ++k) grid.frequencies.push_back(k * step);
  return grid;
}

std::optional<double> nearOrigin(const Roots& roots) {
  std::vector<double> sizes;
  for (const auto& root : roots) {
    const double size = std::abs(root);
    if (std::isfinite(size) && size > 0) sizes.push_back(size);
  }
  std::sort(sizes.begin(), sizes.end());
  double widest = kZoomGap, below = 0;
  for (size_t k = 1; k < sizes.size(); ++k) {
    if (sizes[k] > widest * sizes[k - 1]) widest = sizes[k] / sizes[k - 1], below = sizes[k - 1];
  }
  if (below == 0) return std::nullopt;
  return below;
}

std::string pzmapScript(const std::vector<PoleZeroPanel>& panels, const PlotLabels& labels,
                        PictureFormat format) {
  const std::vector<View> shown = views(panels);
  const int count = static_cast<int>(shown.size());
  const int columns = std::min(count, kMostColumns), rows = (count + columns - 1) / columns;
  // As high as the widest box of the plane needs at one scale on both axes,
  // with room for the axes' labels.
  double flattest = 0;
  for (const View& view : shown) {
    const DampingGrid grid = dampingGrid(rootsOf(view));
    flattest = std::max(flattest, 2 * grid.yHigh / (grid.xHigh - grid.xLow));
  }
  const int cellHeight =
      static_cast<int>(std::clamp(flattest * (kCellSide - 90) + 110, 360.0, 900.0));
  const PictureSize size{kCellSide * columns, cellHeight * rows + band(labels.notes.size())};
  std::ostringstream out;
  writeTerminal(out, format, size);
  out << "set multiplot\n";
  writeHeading(out, labels, size);
  out << "set style textbox opaque noborder margins 1,1\nset size ratio -1\nset key bottom right "
         "opaque box\nset tmargin 2.5\nset bmargin 3.5\n"
         "set lmargin 10\nset rmargin 3\nset xlabel 'real part (1/s)'\n"
         "set ylabel 'imaginary part (rad/s)'\nset tics front\n";
  const double height = (1.0 - static_cast<double>(band(labels.notes.size())) / size.height) / rows;
  for (int k = 0; k < count; ++k) {
    const int row = k / columns, column = k % columns;
    writeBox(out, {static_cast<double>(column) / columns,
                   1.0 - (row + 1) * height -
                       static_cast<double>(band(labels.notes.size())) / size.height,
                   1.0 / columns, height});
    // Its "unset label" also ends the heading, drawn with the first panel.
    writePanel(out, shown[k]);
  }
  out << "unset multiplot\n";
  return out.str();
}
