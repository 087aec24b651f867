// zorvante-plot (--step | --bode) [--diagram DIAGRAM] [--time T] [--freq W1:W2]
//               [--points N] [-o FILE] [--data] FILE.mat
// Draws the step response or the Bode diagram of the system a, b, c, d in a
// MAT-file with gnuplot, or writes the numbers as CSV.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "diagram/blocks.h"
#include "driver/load_diagram.h"
#include "support/whole_file.h"
#include "analysis/frequency_response.h"
#include "plot/gnuplot_runner.h"
#include "plot/plot_data.h"
#include "plot/plot_options.h"
#include "plot/plot_script.h"
#include "plot/plot_spans.h"
#include "system/signal_names.h"
#include "analysis/stability.h"
#include "analysis/step_response.h"
#include "system/system_file.h"
#include "analysis/zpk.h"

namespace {

constexpr int kFailed = 1;
constexpr int kStepPoints = 500;
constexpr int kBodePoints = 400;

int failed(const std::string& message) {
  std::cerr << "zorvante-plot: " << message << std::endl;
  return kFailed;
}

// A descriptor 0, 1 or 2 that is closed would be taken by the first file
// opened, and gnuplot's picture or script could end up on it.
void keepStandardStreamsOpen() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
  }
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why the system cannot be plotted, or empty.
std::string unplottable(const StateSpace& system) {
  const Eigen::MatrixXd* matrices[] = {&system.a, &system.b, &system.c, &system.d};
  const char names[] = {'a', 'b', 'c', 'd'};
  for (int k = 0; k < 4; ++k) {
    if (!matrices[k]->allFinite())
      return std::string(1, names[k]) + " holds a value that is not finite";
  }
  if (system.inputs() == 0) return "the system has no input: b and d have no columns";
  if (system.outputs() == 0) return "the system has no output: c and d have no rows";
  return "";
}

// The names from the diagram, or u1 ..., y1 ...; nothing when the diagram
// gives none (its messages are printed) or disagrees with the file.
std::optional<SignalNames> signalNames(const PlotOptions& options, const StateSpace& system) {
  if (!options.diagram) return defaultNames(system);
  const LoadedDiagram diagram = loadDiagram(*options.diagram, std::cerr, MissingDiagram::kReport);
  if (diagram.status == DiagramLoad::kFatal) {
    failed(*options.diagram + ": " + diagram.fatal);
    return std::nullopt;
  }
  if (diagram.status != DiagramLoad::kParsed) return std::nullopt;
  SignalNames names = diagramNames(theBlocks);
  std::string mismatch = namesMismatch(names, *options.diagram, system, options.matFile);
  if (!mismatch.empty()) {
    failed(mismatch);
    return std::nullopt;
  }
  return names;
}

std::vector<std::complex<double>> poles(const StateSpace& system) {
  auto values = eigenvalues(system.a);
  return values ? *values : std::vector<std::complex<double>>{};
}

StepResponse step(const PlotOptions& options, const StateSpace& system) {
  double T = options.time ? *options.time : defaultStepTime(poles(system));
  return stepResponse(system, T, options.points.value_or(kStepPoints));
}

FrequencyResponse bode(const PlotOptions& options, const StateSpace& system) {
  std::pair<double, double> range;
  if (options.freqLow) {
    range = {*options.freqLow, *options.freqHigh};
  } else {
    // The poles of the system and the zeros of every channel.
    std::vector<std::complex<double>> zeros;
    ZpkMatrix zpk = minimalZpk(system);
    for (const Zpk& channel : zpk.channels) {
      zeros.insert(zeros.end(), channel.zeros.begin(), channel.zeros.end());
    }
    range = defaultFrequencyRange(poles(system), zeros);
  }
  return frequencyResponse(
      system, logSpaced(range.first, range.second, options.points.value_or(kBodePoints)));
}

int plot(const PlotOptions& options) {
  SystemFile file = readSystemFile(options.matFile);
  if (!file.ok()) return failed(options.matFile + ": " + file.error);
  if (!file.system) {
    return failed(options.matFile + ": no system: the variables a, b, c and d are not all there");
  }
  const StateSpace& system = *file.system;
  std::string problem = unplottable(system);
  if (!problem.empty()) return failed(options.matFile + ": " + problem);
  std::optional<SignalNames> names = signalNames(options, system);
  if (!names) return kFailed;

  const bool isStep = options.kind == PlotKind::kStep;
  PlotLabels labels{(isStep ? "Step response of " : "Bode diagram of ") + baseName(options.matFile),
                    names->inputs, names->outputs};
  const std::string target =
      options.output.value_or(defaultPictureName(options.matFile, options.kind));
  const PictureFormat format = pictureFormat(target).value_or(PictureFormat::kPng);
  std::string script;
  if (isStep) {
    StepResponse response = step(options, system);
    if (options.data) {
      writeStepCsv(std::cout, response, channelNames(names->inputs, names->outputs));
    } else {
      script = stepScript(response, labels, format);
    }
  } else {
    FrequencyResponse response = bode(options, system);
    if (options.data) {
      writeBodeCsv(std::cout, response, channelNames(names->inputs, names->outputs));
    } else {
      script = bodeScript(response, labels, format);
    }
  }
  if (options.data) {
    std::cout.flush();
    return std::cout ? 0 : failed("cannot write standard output");
  }

  Result<std::string> picture = runGnuplot(script);
  if (!picture.ok()) return failed(picture.error());
  int error = writeWholeFile(target, [&picture](FILE* file) {
    return std::fwrite(picture->data(), 1, picture->size(), file) == picture->size();
  });
  if (error != 0) return failed("cannot write " + target + ": " + std::strerror(error));
  std::cout << (isStep ? "Step response" : "Bode diagram") << " drawn in " << target << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  keepStandardStreamsOpen();
  ParsedPlotOptions parsed = parsePlotOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::cout << kPlotUsage << "\n" << kPlotHelp << std::flush;
    return 0;
  }
  if (argc == 1) {
    std::cerr << kPlotUsage << std::endl;
    return kFailed;
  }
  if (!parsed.error.empty()) return failed(parsed.error);
  return plot(parsed.options);
}
