// zorvante-plot (--step | --bode) [--diagram DIAGRAM] [--time T] [--freq W1:W2]
//               [--points N] [-o FILE] [--data] FILE.mat
// Draws the step response or the Bode diagram of the system a, b, c, d in a
// MAT-file with gnuplot, or writes the numbers as CSV.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/frequency_response.h"
#include "analysis/stability.h"
#include "analysis/step_response.h"
#include "analysis/zpk.h"
#include "plot/gnuplot_runner.h"
#include "plot/picture_target.h"
#include "plot/plot_data.h"
#include "plot/plot_options.h"
#include "plot/plot_script.h"
#include "plot/plot_spans.h"
#include "support/program_front.h"
#include "support/result.h"
#include "support/whole_file.h"
#include "system/diagram_names.h"
#include "system/signal_names.h"
#include "system/system_file.h"

namespace {

constexpr int kStepPoints = 500;
constexpr int kBodePoints = 400;

int failed(const std::string& message) { return reportFailure(plotProgram(), message, std::cerr); }

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the system can be plotted at `points` times or frequencies; fails
// saying why not.
Status plottable(const StateSpace& system, int points) {
  const Eigen::MatrixXd* matrices[] = {&system.a, &system.b, &system.c, &system.d};
  const char names[] = {'a', 'b', 'c', 'd'};
  for (int k = 0; k < 4; ++k) {
    if (!matrices[k]->allFinite())
      return Failure{std::string(1, names[k]) + " holds a value that is not finite"};
  }
  if (system.inputs() == 0) return Failure{"the system has no input: b and d have no columns"};
  if (system.outputs() == 0) return Failure{"the system has no output: c and d have no rows"};
  return plotSize(points, static_cast<long long>(system.inputs()) * system.outputs());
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
    Result<ZpkMatrix> zpk = minimalZpk(system);
    if (zpk.ok()) {
      for (const Zpk& channel : zpk->channels) {
        zeros.insert(zeros.end(), channel.zeros.begin(), channel.zeros.end());
      }
    }
    range = defaultFrequencyRange(poles(system), zeros);
  }
  return frequencyResponse(
      system, logSpaced(range.first, range.second, options.points.value_or(kBodePoints)));
}

int plot(const PlotOptions& options) {
  const bool isStep = options.kind == PlotKind::kStep;
  const std::string target =
      options.output.value_or(defaultPictureName(options.matFile, options.kind));
  if (!options.data) {
    Status safe = checkPictureTarget(target, options.matFile, options.diagram);
    if (!safe.ok()) return failed(safe.error());
  }
  Result<SystemFile> read = readSystemFile(options.matFile);
  if (!read.ok()) return failed(options.matFile + ": " + read.error());
  const SystemFile& file = *read;
  for (const std::string& note : file.notes) {
    std::cerr << plotProgram().name << ": " << options.matFile << ": " << note << '\n';
  }
  if (!file.system) {
    return failed(options.matFile + ": no system: the variables a, b, c and d are not all there");
  }
  const StateSpace& system = *file.system;
  Status canPlot = plottable(system, options.points.value_or(isStep ? kStepPoints : kBodePoints));
  if (!canPlot.ok()) return failed(options.matFile + ": " + canPlot.error());
  std::vector<std::string> notes;
  Result<SignalNames> names = toolSignalNames(options.diagram, file, options.matFile, std::cerr,
                                              notes, DiagramLimits::choose(options.noLimits));
  if (!names.ok()) return failed(names.error());
  for (const std::string& note : notes) {
    std::cerr << plotProgram().name << ": " << options.matFile << ": " << note << '\n';
  }

  PlotLabels labels{(isStep ? "Step response of " : "Bode diagram of ") + baseName(options.matFile),
                    names->inputs, names->outputs};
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
  if (options.data) return kToolDone;

  Result<std::string> picture = runGnuplot(script);
  if (!picture.ok()) return failed(picture.error());
  int error = writeWholeFile(target, [&picture](FILE* file) {
    return std::fwrite(picture->data(), 1, picture->size(), file) == picture->size();
  });
  if (error != 0) return failed("cannot write " + target + ": " + std::strerror(error));
  std::cout << (isStep ? "Step response" : "Bode diagram") << " drawn in " << target << std::endl;
  return kToolDone;
}

}  // namespace

int main(int argc, char* argv[]) {
  return runProgram(plotProgram(), argc, argv, [](const CommandLine& commandLine) {
    const Result<PlotOptions> options = plotOptions(commandLine);
    if (!options.ok()) return reportWrongCommandLine(plotProgram(), options.error(), std::cerr);
    return plot(*options);
  });
}
