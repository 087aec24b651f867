#include "plot/plot_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

const char* const kPlotUsage =
    "Usage: zorvante-plot (--step | --bode) [--diagram DIAGRAM] [--time T] [--freq W1:W2] "
    "[--points N] [-o FILE] [--data] FILE.mat";

const char* const kPlotHelp =
    "Draws the system a, b, c, d of a MAT-file with gnuplot.\n"
    "  --step             the response of every output to a unit step on each input\n"
    "  --bode             magnitude (dB) and phase (degrees) of every output/input pair\n"
    "  --diagram DIAGRAM  names the signals after the diagram's INPUT and OUTPUT blocks\n"
    "  --time T           --step: from 0 to T seconds (default: from the slowest pole)\n"
    "  --freq W1:W2       --bode: from W1 to W2 rad/s (default: two decades beyond the\n"
    "                     poles and zeros)\n"
    "  --points N         times or frequencies (default 500 for --step, 400 for --bode)\n"
    "  -o FILE            the picture, .png, .svg or .pdf (default: FILE.mat's name with\n"
    "                     -step.png or -bode.png)\n"
    "  --data             the numbers as CSV on standard output instead of a picture\n";

namespace {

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

// Sets one option that takes a value; false with `error` set when the value
// is wrong.
bool setValue(const std::string& option, const std::string& value, PlotOptions& o,
              std::string& error) {
  if (option == "--diagram") {
    o.diagram = value;
  } else if (option == "--time") {
    if (!(o.time = positive(value))) {
      error = "--time: expected a number of seconds above 0, got " + quote(value);
    }
  } else if (option == "--freq") {
    size_t colon = value.find(':');
    std::optional<double> low, high;
    if (colon != std::string::npos) {
      low = positive(value.substr(0, colon));
      high = positive(value.substr(colon + 1));
    }
    if (!low || !high || *low >= *high) {
      error = "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got " + quote(value);
    } else {
      o.freqLow = low;
      o.freqHigh = high;
    }
  } else if (option == "--points") {
    if (!(o.points = pointCount(value))) {
      error = "--points: expected a whole number from 2 to " + std::to_string(kMaxPoints) +
              ", got " + quote(value);
    }
  } else {  // -o
    if (!pictureFormat(value)) {
      error = "-o: the picture's name must end in .png, .svg or .pdf, got " + quote(value);
    } else {
      o.output = value;
    }
  }
  return error.empty();
}

bool takesValue(const std::string& option) {
  return option == "--diagram" || option == "--time" || option == "--freq" ||
         option == "--points" || option == "-o";
}

// The options that fit together.
std::string conflicts(const PlotOptions& o, bool step, bool bode) {
  if (step && bode) return "--step and --bode exclude each other";
  if (!step && !bode) return "--step or --bode is needed";
  if (o.time && bode) return "--time is for --step; --bode takes --freq";
  if (o.freqLow && step) return "--freq is for --bode; --step takes --time";
  if (o.output && o.data) return "--data writes to standard output; it takes no -o";
  return "";
}

}  // namespace

ParsedPlotOptions parsePlotOptions(const std::vector<std::string>& args) {
  ParsedPlotOptions parsed;
  PlotOptions& o = parsed.options;
  std::vector<std::string> files;
  bool step = false, bode = false, optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      files.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    } else if (arg == "--step") {
      step = true;
    } else if (arg == "--bode") {
      bode = true;
    } else if (arg == "--data") {
      o.data = true;
    } else if (takesValue(arg)) {
      if (i + 1 == args.size()) {
        parsed.error = arg + " needs a value";
        return parsed;
      }
      if (!setValue(arg, args[++i], o, parsed.error)) return parsed;
    } else {
      parsed.error = "unknown option " + quote(arg);
      return parsed;
    }
  }
  o.kind = bode ? PlotKind::kBode : PlotKind::kStep;
  parsed.error = conflicts(o, step, bode);
  if (parsed.error.empty() && files.size() != 1) {
    parsed.error = files.empty() ? "no MAT-file named"
                                 : "one MAT-file only, got " + std::to_string(files.size());
  }
  if (parsed.error.empty()) o.matFile = files[0];
  return parsed;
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
