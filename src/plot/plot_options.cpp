#include "plot/plot_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The usage line, and the lines of --help after it.
const char kPlotUsage[] =
    "Usage: zorvante-plot (--step | --bode) [--diagram DIAGRAM] [--no-limits] [--time T] "
    "[--freq W1:W2] [--points N] [--channel OUT/IN]... [-o FILE] [--data] FILE.mat";

const char kPlotHelp[] =
    "Draws the system a, b, c, d of a MAT-file with gnuplot.\n"
    "  --step             the response of every output to a unit step on each input\n"
    "  --bode             magnitude (dB) and phase (degrees) of every output/input pair\n"
    "  --diagram DIAGRAM  names the signals after the diagram's INPUT and OUTPUT blocks\n"
    "  --no-limits        takes a diagram as large as zorvante --no-limits does\n"
    "  --time T           --step: from 0 to T seconds (default: from the slowest pole)\n"
    "  --freq W1:W2       --bode: from W1 to W2 rad/s (default: two decades beyond the\n"
    "                     poles and zeros)\n"
    "  --points N         times or frequencies (default: 500 for --step, more to give each\n"
    "                     oscillation 8 a period, up to 20000; 400 for --bode, and more\n"
    "                     around each sharp peak or notch)\n"
    "  --channel OUT/IN   only the response of output OUT to input IN; again for more\n"
    "                     (default: all, up to 16 panels in a picture)\n"
    "  -o FILE            the picture, .png, .svg or .pdf (default: FILE.mat's name with\n"
    "                     -step.png or -bode.png)\n"
    "  --data             the numbers as CSV on standard output instead of a picture\n";

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The whole of `text` as a finite number above 0.
std::optional<double> positive(const std::string& text) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

std::optional<int> pointCount(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  int n = std::atoi(text.c_str());
  if (n < 2 || n > kMaxPoints) return std::nullopt;
  return n;
}

std::string quote(const std::string& text) { return "'" + text + "'"; }

// Sets one option that takes a value; fails when the value is wrong.
Status setValue(const std::string& option, const std::string& value, PlotOptions& o) {
  if (option == "--diagram") {
    if (value.empty()) return Failure{"--diagram needs a value"};
    o.diagram = value;
  } else if (option == "--time") {
    if (!(o.time = positive(value))) {
      return Failure{"--time: expected a number of seconds above 0, got " + quote(value)};
    }
  } else if (option == "--freq") {
    size_t colon = value.find(':');
    std::optional<double> low, high;
    if (colon != std::string::npos) {
      low = positive(value.substr(0, colon));
      high = positive(value.substr(colon + 1));
    }
    if (!low || !high || *low >= *high) {
      return Failure{"--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got " + quote(value)};
    }
    o.freqLow = low;
    o.freqHigh = high;
  } else if (option == "--channel") {
    const size_t slash = value.find('/');
    if (slash == 0 || slash == std::string::npos || slash + 1 == value.size()) {
      return Failure{"--channel: expected OUT/IN, an output and an input, got " + quote(value)};
    }
    o.channels.push_back(value);
  } else if (option == "--points") {
    if (!(o.points = pointCount(value))) {
      return Failure{"--points: expected a whole number from 2 to " + std::to_string(kMaxPoints) +
                     ", got " + quote(value)};
    }
  } else {  // -o
    if (!pictureFormat(value)) {
      return Failure{"-o: the picture's name must end in .png, .svg or .pdf, got " + quote(value)};
    }
    o.output = value;
  }
  return {};
}

// The options that fit together.
Status conflicts(const PlotOptions& o, bool step, bool bode) {
  if (step && bode) return Failure{"--step and --bode exclude each other"};
  if (!step && !bode) return Failure{"--step or --bode is needed"};
  if (o.time && bode) return Failure{"--time is for --step; --bode takes --freq"};
  if (o.freqLow && step) return Failure{"--freq is for --bode; --step takes --time"};
  if (o.output && o.data) return Failure{"--data writes to standard output; it takes no -o"};
  return {};
}

}  // namespace

const ProgramInfo& plotProgram() {
  static const ProgramInfo program = {
      "zorvante-plot",
      kPlotUsage,
      kPlotHelp,
      {{"--step", false, ""},
       {"--bode", false, ""},
       {"--diagram", true, ""},
       {"--time", true, ""},
       {"--freq", true, ""},
       {"--points", true, ""},
       {"--channel", true, ""},
       {"-o", true, ""},
       {"--data", false, ""},
       {"--no-limits", false, ""}},
  };
  return program;
}

Result<PlotOptions> plotOptions(const CommandLine& commandLine) {
  PlotOptions o;
  bool step = false, bode = false;
  for (const GivenOption& option : commandLine.options) {
    if (option.name == "--step") {
      step = true;
    } else if (option.name == "--bode") {
      bode = true;
    } else if (option.name == "--data") {
      o.data = true;
    } else if (option.name == "--no-limits") {
      o.noLimits = true;
    } else {
      Status set = setValue(option.name, *option.value, o);
      if (!set.ok()) return set.failure();
    }
  }
  o.kind = bode ? PlotKind::kBode : PlotKind::kStep;
  Status fit = conflicts(o, step, bode);
  if (!fit.ok()) return fit.failure();
  Result<std::string> file = oneOperand(commandLine, "MAT-file");
  if (!file.ok()) return file.failure();
  o.matFile = *file;
  return o;
}

std::optional<PictureFormat> pictureFormat(const std::string& name) {
  std::string end = lower(name);
  if (endsWith(end, ".png") && end.size() > 4) return PictureFormat::kPng;
  if (endsWith(end, ".svg") && end.size() > 4) return PictureFormat::kSvg;
  if (endsWith(end, ".pdf") && end.size() > 4) return PictureFormat::kPdf;
  return std::nullopt;
}

std::string defaultPictureName(const std::string& matFile, PlotKind kind) {
  std::string stem = matFile;
  if (endsWith(lower(stem), ".mat")) stem.resize(stem.size() - 4);
  return stem + (kind == PlotKind::kStep ? "-step.png" : "-bode.png");
}

Status plotSize(int points, long long channels) {
  if (channels <= kMaxPlotNumbers / points) return {};
  if (channels > kMaxPlotNumbers / 2) {
    return Failure{std::to_string(channels) +
                   " channels (output/input pairs) are more than a plot may have (" +
                   std::to_string(kMaxPlotNumbers / 2) + ")"};
  }
  return Failure{std::to_string(points) + " points for each of " + std::to_string(channels) +
                 " channels are more numbers than a plot may have (" +
                 std::to_string(kMaxPlotNumbers) + "); --points " +
                 std::to_string(kMaxPlotNumbers / channels) + " at most"};
}
