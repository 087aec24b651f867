// zorvante-plot (--step | --impulse | --bode) [--diagram DIAGRAM] [--time T] [--freq W1:W2]
//               [--points N] [--channel OUT/IN]... [-o FILE] [--data] FILE.mat
// zorvante-plot (--nyquist | --nichols | --bode [--margins | --sensitivity])
//               --loop X --diagram DIAGRAM [--freq W1:W2] [--points N] [-o FILE]
//               [--data] [FILE.mat]
// zorvante-plot --rlocus --loop X --diagram DIAGRAM [--gain K1:K2] [-o FILE]
//               [--data] [FILE.mat]
// zorvante-plot --pzmap [--diagram DIAGRAM] [--channel OUT/IN]... [-o FILE]
//               [--data] FILE.mat
// Draws the step or impulse response, the pole-zero map or the Bode diagram
// of the system a, b, c, d in a MAT-file with gnuplot, or a chart of the
// loop of a diagram opened at a block, or its root locus; or writes the
// numbers as CSV.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "plot/channel_choice.h"
#include "plot/gnuplot_runner.h"
#include "plot/loop_plot.h"
#include "plot/picture_target.h"
#include "plot/plot_data.h"
#include "plot/plot_numbers.h"
#include "plot/plot_options.h"
#include "plot/plot_script.h"
#include "plot/pole_zero_map.h"
#include "plot/pzmap_script.h"
#include "support/program_front.h"
#include "support/result.h"
#include "support/whole_file.h"
#include "system/diagram_names.h"
#include "system/signal_names.h"
#include "system/system_file.h"

namespace {

int failed(const std::string& message) { return reportFailure(plotProgram(), message, std::cerr); }

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the system can be plotted at all; fails saying why not.
Status plottable(const StateSpace& system) {
  const Eigen::MatrixXd* matrices[] = {&system.a, &system.b, &system.c, &system.d};
  const char names[] = {'a', 'b', 'c', 'd'};
  for (int k = 0; k < 4; ++k) {
    if (!matrices[k]->allFinite())
      return Failure{std::string(1, names[k]) + " holds a value that is not finite"};
  }
  if (system.inputs() == 0) return Failure{"the system has no input: b and d have no columns"};
  if (system.outputs() == 0) return Failure{"the system has no output: c and d have no rows"};
  return plotSize(2, static_cast<long long>(system.inputs()) * system.outputs());
}

// The line under the title: the stability verdict, from src/analysis.
std::string verdict(const StateSpace& system) {
  Result<Analysis> analysis = analyse(system, false);
  return analysis.ok() ? stabilityReason(analysis->verdict)
                       : "stability unknown: " + analysis.error();
}

// The pole-zero map's CSV on standard output, or its script.
Result<std::string> pzmapOutput(const PlotOptions& options, const StateSpace& system,
                                const ChannelChoice& choice, PlotLabels& labels,
                                PictureFormat format) {
  Result<std::vector<PoleZeroPanel>> panels =
      poleZeroPanels(system, choice, !options.channels.empty());
  if (!panels.ok()) return Failure{options.matFile + ": " + panels.error()};
  if (options.data) {
    writePoleZeroCsv(std::cout, *panels);
    return std::string();
  }
  labels.title = "Pole-zero map of " + baseName(options.matFile);
  labels.notes.push_back("grey: damping ζ (rays), natural frequency in rad/s (half-circles)");
  // Only the whole system's map has them: a channel's are cancelled.
  if (options.channels.empty())
    labels.notes.push_back("a zero on a pole: a mode an input cannot steer or no output sees");
  return pzmapScript(*panels, labels, format);
}

// The impulse response's CSV on standard output, or its script.
Result<std::string> impulseOutput(const PlotOptions& options, const StateSpace& system,
                                  const ChannelChoice& choice, PlotLabels& labels,
                                  PictureFormat format) {
  const PlotRequest request{options.time, options.freqLow, options.freqHigh, options.points};
  Result<ImpulseNumbers> impulse = impulseNumbers(system, choice, request);
  if (!impulse.ok()) return Failure{options.matFile + ": " + impulse.error()};
  const StepNumbers& numbers = impulse->numbers;
  if (numbers.note) {
    std::cerr << plotProgram().name << ": " << options.matFile << ": " << *numbers.note << "\n";
    labels.notes.push_back(*numbers.note);
  }
  if (options.data) {
    std::vector<std::string> names;
    for (const ChosenChannel& channel : choice.channels) names.push_back(channel.name);
    writeImpulseCsv(std::cout, numbers.response, impulse->delta, names);
    return std::string();
  }
  labels.title = "Impulse response of " + baseName(options.matFile);
  return impulseScript(numbers.response, impulse->delta, choice, labels, format);
}

// The CSV on standard output, or the gnuplot script of the picture.
Result<std::string> drawOrPrint(const PlotOptions& options, const StateSpace& system,
                                const ChannelChoice& choice, PictureFormat format) {
  const PlotRequest request{options.time, options.freqLow, options.freqHigh, options.points};
  std::vector<std::string> names;
  for (const ChosenChannel& channel : choice.channels) names.push_back(channel.name);
  PlotLabels labels;
  if (!options.data) labels.notes.push_back(verdict(system));
  if (options.kind == PlotKind::kPzmap) return pzmapOutput(options, system, choice, labels, format);
  if (options.kind == PlotKind::kImpulse)
    return impulseOutput(options, system, choice, labels, format);
  if (options.kind == PlotKind::kStep) {
    Result<StepNumbers> numbers = stepNumbers(system, choice, request);
    if (!numbers.ok()) return Failure{options.matFile + ": " + numbers.error()};
    if (numbers->note) {
      std::cerr << plotProgram().name << ": " << options.matFile << ": " << *numbers->note << "\n";
      labels.notes.push_back(*numbers->note);
    }
    if (options.data) {
      writeStepCsv(std::cout, numbers->response, names);
      return std::string();
    }
    labels.title = "Step response of " + baseName(options.matFile);
    return stepScript(numbers->response, choice, labels, format);
  }
  Result<FrequencyResponse> response = bodeNumbers(system, choice, request);
  if (!response.ok()) return Failure{options.matFile + ": " + response.error()};
  if (options.data) {
    writeBodeCsv(std::cout, *response, names);
    return std::string();
  }
  labels.title = "Bode diagram of " + baseName(options.matFile);
  return bodeScript(*response, choice, labels, format);
}

// Runs gnuplot on `script` and writes the picture to `target`.
int drawPicture(const std::string& script, const std::string& target, const std::string& what) {
  Result<std::string> picture = runGnuplot(script);
  if (!picture.ok()) return failed(picture.error());
  int error = writeWholeFile(target, [&picture](FILE* file) {
    return std::fwrite(picture->data(), 1, picture->size(), file) == picture->size();
  });
  if (error != 0) return failed("cannot write " + target + ": " + std::strerror(error));
  std::cout << what << " drawn in " << target << std::endl;
  return kToolDone;
}

const char* pictureName(PlotKind kind) {
  switch (kind) {
    case PlotKind::kStep:
      return "Step response";
    case PlotKind::kImpulse:
      return "Impulse response";
    case PlotKind::kPzmap:
      return "Pole-zero map";
    default:
      return "Bode diagram";
  }
}

int plotLoop(const PlotOptions& options) {
  const std::string target = options.output.value_or(defaultPictureName(options));
  if (!options.data) {
    Status safe = checkPictureTarget(target, options.matFile, options.diagram);
    if (!safe.ok()) return failed(safe.error());
  }
  const PictureFormat format = pictureFormat(target).value_or(PictureFormat::kPng);
  Result<std::string> made = loopPlot(options, format, std::cerr);
  if (!made.ok()) return failed(made.error());
  if (options.data) {
    std::cout << *made << std::flush;
    return kToolDone;
  }
  return drawPicture(*made, target, loopChartName(options));
}

int plot(const PlotOptions& options) {
  if (options.loop) return plotLoop(options);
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
  Status canPlot = plottable(system);
  if (!canPlot.ok()) return failed(options.matFile + ": " + canPlot.error());
  std::vector<std::string> notes;
  Result<SignalNames> names = toolSignalNames(options.diagram, file, options.matFile, std::cerr,
                                              notes, DiagramLimits::choose(options.noLimits));
  if (!names.ok()) return failed(names.error());
  for (const std::string& note : notes) {
    std::cerr << plotProgram().name << ": " << options.matFile << ": " << note << '\n';
  }
  Result<ChannelChoice> choice = chooseChannels(options.channels, names->inputs, names->outputs);
  if (!choice.ok()) return failed(choice.error());
  // The whole system's pole-zero map is one panel.
  const bool onePanel = options.kind == PlotKind::kPzmap && options.channels.empty();
  if (!options.data && !onePanel) {
    Status fits = fitsOnePicture(*choice);
    if (!fits.ok()) return failed(options.matFile + ": " + fits.error());
  }

  const PictureFormat format = pictureFormat(target).value_or(PictureFormat::kPng);
  Result<std::string> script = drawOrPrint(options, system, *choice, format);
  if (!script.ok()) return failed(script.error());
  if (options.data) return kToolDone;

  return drawPicture(*script, target, pictureName(options.kind));
}

}  // namespace

int main(int argc, char* argv[]) {
  return runProgram(plotProgram(), argc, argv, [](const CommandLine& commandLine) {
    const Result<PlotOptions> options = plotOptions(commandLine);
    if (!options.ok()) return reportWrongCommandLine(plotProgram(), options.error(), std::cerr);
    return plot(*options);
  });
}
