/*
 * Turns the command line of the plot program into one PlotOptions, or into a Failure holding the
 * message for the user. plotOptions reads the given options in turn, and setValue checks each
 * value as it stores it; only then is the kind of plot chosen and the combination judged, by
 * conflicts and then loopConflicts, so a wrong value is reported before a wrong combination. The
 * file operand comes last, since a loop can do without one. The option table in plotProgram and
 * the branches of setValue must agree on which options take a value. The remaining functions work
 * on the result: they name the picture, tell its format and bound how many numbers a plot may
 * have.
 */
#include "plot/plot_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// The usage line, and the lines of --help after it.
const char kPlotUsage[] =
    "Usage: zorvante-plot (--step | --impulse | --bode) [--diagram DIAGRAM] [--no-limits] "
    "[--realisation R] [--time T] [--freq W1:W2] [--points N] [--channel OUT/IN]... [-o FILE] "
    "[--data] FILE.mat\n"
    "       zorvante-plot (--nyquist | --nichols | --bode [--margins | --sensitivity]) --loop X "
    "--diagram DIAGRAM [--no-limits] [--realisation R] [--freq W1:W2] [--points N] [-o FILE] "
    "[--data] [FILE.mat]\n"
    "       zorvante-plot --rlocus --loop X --diagram DIAGRAM [--no-limits] [--realisation R] "
    "[--gain K1:K2] [-o FILE] [--data] [FILE.mat]\n"
    "       zorvante-plot --pzmap [--diagram DIAGRAM] [--no-limits] [--channel OUT/IN]... "
    "[-o FILE] [--data] FILE.mat";

// The text repeats values kept elsewhere, such as the 500 and 400 of kStepPoints and kBodePoints
// and the endings made by defaultPictureName; nothing ties them together, so a change there has to
// be made here too.
const char kPlotHelp[] =
    "Draws the system a, b, c, d of a MAT-file with gnuplot, or a chart of a diagram's loop.\n"
    "  --step             the response of every output to a unit step on each input\n"
    "  --impulse          the response of every output to a unit impulse on each input\n"
    "  --pzmap            the poles (x) and zeros (o), with lines of constant damping and\n"
    "                     natural frequency; with --channel, of each channel alone\n"
    "  --bode             magnitude (dB) and phase (degrees) of every output/input pair\n"
    "  --nyquist          the loop's Nyquist chart, with a panel around -1\n"
    "  --nichols          the loop's gain (dB) against its phase, with M-circles\n"
    "  --rlocus           the root locus of the loop: its closed poles as X's gain is\n"
    "                     multiplied by k from 0 to infinity\n"
    "  --loop X           the loop opened at block X of DIAGRAM (FILE.mat only names the\n"
    "                     picture); with --bode the loop's Bode diagram\n"
    "  --margins          --bode --loop: the gain and phase margins marked\n"
    "  --sensitivity      --bode --loop: |S| and |T| of the loop closed at X\n"
    "  --diagram DIAGRAM  names the signals after the diagram's INPUT and OUTPUT blocks\n"
    "  --no-limits        takes a diagram as large as zorvante --no-limits does\n"
    "  --realisation R    the diagram realised as zorvante --realisation R does (companion\n"
    "                     or factors): generates a loop's system; the states' names are\n"
    "                     the same either way\n"
    "  --time T           --step, --impulse: from 0 to T seconds (default: from the\n"
    "                     slowest pole)\n"
    "  --freq W1:W2       --bode and a loop's charts: from W1 to W2 rad/s (default: two\n"
    "                     decades beyond the poles and zeros)\n"
    "  --gain K1:K2       --rlocus: only the gains from K1 to K2, 0 <= K1 < K2\n"
    "  --points N         times or frequencies (default: 500 for --step, more to give each\n"
    "                     oscillation 8 a period, up to 20000; 400 for --bode, and more\n"
    "                     around each sharp peak or notch)\n"
    "  --channel OUT/IN   only the response of output OUT to input IN; again for more\n"
    "                     (default: all, up to 16 panels in a picture)\n"
    "  -o FILE            the picture, .png, .svg or .pdf (default: FILE.mat's name, or\n"
    "                     for a loop without it DIAGRAM's, with -step.png, -impulse.png,\n"
    "                     -pzmap.png, -bode.png, -nyquist.png, -nichols.png,\n"
    "                     -margins.png, -sensitivity.png or -rlocus.png)\n"
    "  --data             the numbers as CSV on standard output instead of a picture\n";

// std::tolower is undefined for negative values other than EOF, which a byte beyond ASCII becomes
// where char is signed; hence the cast to unsigned char.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool endsWith(const std::string& text, const std::string& end) {
  // The sizes are compared first because the subtraction is unsigned: for a text shorter than the
  // ending it would wrap round, and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The whole of `text` as a finite number above 0.
std::optional<double> positive(const std::string& text) {
  // strtod skips leading white space, so without this test " 5" would pass as 5.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would refuse a good number.
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  // The end pointer catches trailing text, as in "5s" or the second colon of "1:2:3"; ERANGE
  // catches "1e999"; isfinite catches "inf" and "nan", which strtod accepts as numbers.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

std::optional<int> pointCount(const std::string& text) {
  // Digits alone leave no room for a sign, a space or a decimal point, and six of them at most
  // keep atoi, which has no defined result on overflow, far inside the range of int. Leading zeros
  // count towards the six: "000010" is 10, "0000010" is refused.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  int n = std::atoi(text.c_str());
  if (n < 2 || n > kMaxPoints) return std::nullopt;
  return n;
}

std::string quote(const std::string& text) { return "'" + text + "'"; }

// --gain K1:K2, K1 may be 0.
Status setGains(const std::string& value, PlotOptions& o) {
  const size_t colon = value.find(':');
  std::optional<double> low, high;
  if (colon != std::string::npos) {
    const std::string first = value.substr(0, colon);
    // positive refuses zero, so a lower gain of 0 is let in by its exact text: "0:5" gives 0 to 5,
    // while "0.0:5" is refused.
    low = first == "0" ? std::optional<double>(0.0) : positive(first);
    high = positive(value.substr(colon + 1));
  }
  // Both ends are known to exist before they are compared, and equal ends are refused, so a stored
  // range has some width.
  if (!low || !high || *low >= *high)
    return Failure{"--gain: expected K1:K2 with 0 <= K1 < K2, got " + quote(value)};
  // The two ends are stored together and only after the checks, so a test of gainLow alone, as in
  // loopConflicts, stands for the whole range.
  o.gainLow = low;
  o.gainHigh = high;
  return {};
}

// Sets one option that takes a value; fails when the value is wrong.
Status setValue(const std::string& option, const std::string& value, PlotOptions& o) {
  if (option == "--diagram") {
    if (value.empty()) return Failure{"--diagram needs a value"};
    o.diagram = value;
  } else if (option == "--realisation") {
    Result<Realisation> realisation = realisationNamed(value);
    if (!realisation.ok()) return Failure{"--realisation: " + realisation.error()};
    o.realisation = *realisation;
  } else if (option == "--loop") {
    if (value.empty()) return Failure{"--loop needs a block's name"};
    o.loop = value;
  } else if (option == "--time") {
    // The assignment is meant: it stores the result and tests whether there is a value. A failure
    // leaves the field empty, but plotOptions then returns the failure and drops the options.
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
    // Unlike --gain, the lower end may not be 0: positive refuses it, and log-spaced frequencies
    // could not start there.
    if (!low || !high || *low >= *high) {
      return Failure{"--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got " + quote(value)};
    }
    o.freqLow = low;
    o.freqHigh = high;
  } else if (option == "--gain") {
    Status gains = setGains(value, o);
    if (!gains.ok()) return gains;
  } else if (option == "--channel") {
    const size_t slash = value.find('/');
    // Only the first slash is looked at, and it needs text on both sides: "/u1" and "y1/" are
    // refused, while "a/b/c" is kept whole. Whether the system has such a channel is not asked
    // here.
    if (slash == 0 || slash == std::string::npos || slash + 1 == value.size()) {
      return Failure{"--channel: expected OUT/IN, an output and an input, got " + quote(value)};
    }
    // The one option that gathers its values when repeated; for the others the last value given
    // replaces those before it.
    o.channels.push_back(value);
  } else if (option == "--points") {
    if (!(o.points = pointCount(value))) {
      return Failure{"--points: expected a whole number from 2 to " + std::to_string(kMaxPoints) +
                     ", got " + quote(value)};
    }
  } else {  // -o
    // This last branch takes every name not tested above, so a new option with a value needs its
    // own branch before it, or its value would be judged as a picture's name.
    if (!pictureFormat(value)) {
      return Failure{"-o: the picture's name must end in .png, .svg or .pdf, got " + quote(value)};
    }
    o.output = value;
  }
  return {};
}

// The kinds of plot given, by their options' names.
std::vector<std::string> givenKinds(const CommandLine& commandLine) {
  std::vector<std::string> kinds;
  // The order is that of this list, not of the command line: "--bode --step" gives --step first,
  // and messages name the kinds in that order. A kind given twice is listed once.
  for (const char* kind :
       {"--step", "--impulse", "--pzmap", "--bode", "--nyquist", "--nichols", "--rlocus"}) {
    if (commandLine.has(kind)) kinds.push_back(kind);
  }
  return kinds;
}

PlotKind kindOf(const std::string& option) {
  if (option == "--bode") return PlotKind::kBode;
  if (option == "--nyquist") return PlotKind::kNyquist;
  if (option == "--nichols") return PlotKind::kNichols;
  if (option == "--rlocus") return PlotKind::kRlocus;
  if (option == "--impulse") return PlotKind::kImpulse;
  if (option == "--pzmap") return PlotKind::kPzmap;
  // Any name not tested above ends here, so a kind added to givenKinds needs its own line too, or
  // it would be drawn as a step response.
  return PlotKind::kStep;
}

// The options of a loop's plot that fit together.
Status loopConflicts(const PlotOptions& o, const std::string& kind, bool margins,
                     bool sensitivity) {
  // These kinds have no meaning without a loop. --bode is left out because it draws either a
  // MAT-file's system or a loop.
  const bool loopKind =
      o.kind == PlotKind::kNyquist || o.kind == PlotKind::kNichols || o.kind == PlotKind::kRlocus;
  if (loopKind && !o.loop) return Failure{kind + " needs --loop X, the block to open the loop at"};
  if (o.loop &&
      (o.kind == PlotKind::kStep || o.kind == PlotKind::kImpulse || o.kind == PlotKind::kPzmap))
    return Failure{"--loop is for --bode, --nyquist, --nichols and --rlocus"};
  if (margins && sensitivity) return Failure{"--margins and --sensitivity exclude each other"};
  // With neither option given this holds "--sensitivity", which does no harm, as it is read only
  // when one of them was.
  const char* mark = margins ? "--margins" : "--sensitivity";
  if ((margins || sensitivity) && (o.kind != PlotKind::kBode || !o.loop)) {
    return Failure{std::string(mark) + " is for --bode --loop X"};
  }
  if (o.gainLow && o.kind != PlotKind::kRlocus) return Failure{"--gain is for --rlocus"};
  if (o.kind == PlotKind::kRlocus && (o.freqLow || o.points))
    return Failure{"--rlocus takes --gain; its gains follow the branches"};
  // defaultPictureName relies on this rule: it reads the diagram's name of a loop without testing
  // that there is one.
  if (o.loop && !o.diagram) return Failure{"--loop needs --diagram DIAGRAM, the diagram it opens"};
  if (o.loop && !o.channels.empty())
    return Failure{"--channel is for a MAT-file's system; a loop has one"};
  return {};
}

// The options that fit together.
Status conflicts(const PlotOptions& o, const std::vector<std::string>& kinds) {
  // Must run before anything reads kinds[0]: the empty list is refused here, and the messages
  // below use its first entry.
  if (kinds.size() > 1) return Failure{kinds[0] + " and " + kinds[1] + " exclude each other"};
  if (kinds.empty()) {
    return Failure{
        "--step, --impulse, --pzmap, --bode, --nyquist, --nichols or --rlocus is needed"};
  }
  const bool step = o.kind == PlotKind::kStep || o.kind == PlotKind::kImpulse;
  // The map has every pole and zero; it samples nothing.
  if (o.kind == PlotKind::kPzmap && (o.time || o.freqLow || o.points)) {
    return Failure{std::string(o.time      ? "--time"
                               : o.freqLow ? "--freq"
                                           : "--points") +
                   " is for a response; --pzmap draws every pole and zero"};
  }
  // Also ahead of the general rule, for the same reason: a root locus is ranged by gains, not by
  // frequencies.
  if (o.time && o.kind == PlotKind::kRlocus)
    return Failure{"--time is for --step and --impulse; --rlocus takes --gain"};
  if (o.time && !step)
    return Failure{"--time is for --step and --impulse; " + kinds[0] + " takes --freq"};
  if (o.freqLow && step) return Failure{"--freq is for --bode; " + kinds[0] + " takes --time"};
  if (o.output && o.data) return Failure{"--data writes to standard output; it takes no -o"};
  return {};
}

}  // namespace

const ProgramInfo& plotProgram() {
  // Built on the first call and kept until the program ends, so the reference stays valid. The
  // options marked true are exactly those setValue handles.
  static const ProgramInfo program = {
      "zorvante-plot",
      kPlotUsage,
      kPlotHelp,
      {{"--step", false, ""},
       {"--impulse", false, ""},
       {"--pzmap", false, ""},
       {"--bode", false, ""},
       {"--nyquist", false, ""},
       {"--nichols", false, ""},
       {"--rlocus", false, ""},
       {"--gain", true, ""},
       {"--loop", true, ""},
       {"--margins", false, ""},
       {"--sensitivity", false, ""},
       {"--diagram", true, ""},
       {"--time", true, ""},
       {"--freq", true, ""},
       {"--points", true, ""},
       {"--channel", true, ""},
       {"-o", true, ""},
       {"--data", false, ""},
       {"--no-limits", false, ""},
       {"--realisation", true, ""}},
  };
  return program;
}

Result<PlotOptions> plotOptions(const CommandLine& commandLine) {
  PlotOptions o;
  bool margins = false, sensitivity = false;
  for (const GivenOption& option : commandLine.options) {
    // The kinds are skipped here because they carry no value; falling through to setValue, they
    // would be taken for -o.
    if (option.name == "--step" || option.name == "--impulse" || option.name == "--pzmap" ||
        option.name == "--bode" || option.name == "--nyquist" || option.name == "--nichols" ||
        option.name == "--rlocus") {
      continue;  // the kinds, below
    } else if (option.name == "--data") {
      o.data = true;
    } else if (option.name == "--no-limits") {
      o.noLimits = true;
    } else if (option.name == "--margins") {
      margins = true;
    } else if (option.name == "--sensitivity") {
      sensitivity = true;
    } else {
      // The value is read without a test, so every option that reaches this line must be marked in
      // plotProgram as taking one.
      Status set = setValue(option.name, *option.value, o);
      if (!set.ok()) return set.failure();
    }
  }
  const std::vector<std::string> kinds = givenKinds(commandLine);
  // With no kind given, o.kind keeps its default until conflicts refuses the empty list just
  // below.
  if (!kinds.empty()) o.kind = kindOf(kinds[0]);
  Status fit = conflicts(o, kinds);
  if (!fit.ok()) return fit.failure();
  // kinds[0] exists only because conflicts has already refused an empty list; the two checks
  // cannot change places.
  fit = loopConflicts(o, kinds[0], margins, sensitivity);
  if (!fit.ok()) return fit.failure();
  o.loopBode = margins       ? LoopBode::kMargins
               : sensitivity ? LoopBode::kSensitivity
                             : LoopBode::kPlain;
  // A loop is drawn from its diagram; a MAT-file beside it only names the picture.
  if (o.loop && commandLine.operands.empty()) return o;
  Result<std::string> file = oneOperand(commandLine, "MAT-file");
  if (!file.ok()) return file.failure();
  o.matFile = *file;
  return o;
}

std::optional<PictureFormat> pictureFormat(const std::string& name) {
  std::string end = lower(name);
  // The length test refuses a bare ".png", which has an ending but no name. Case does not matter:
  // "A.PNG" is a PNG.
  if (endsWith(end, ".png") && end.size() > 4) return PictureFormat::kPng;
  if (endsWith(end, ".svg") && end.size() > 4) return PictureFormat::kSvg;
  if (endsWith(end, ".pdf") && end.size() > 4) return PictureFormat::kPdf;
  return std::nullopt;
}

std::string defaultPictureName(const std::string& matFile, PlotKind kind) {
  std::string stem = matFile;
  // Only the copy being tested is in lower case, so the name keeps its own: "Plant.MAT" with
  // --step gives "Plant-step.png". A name without the ending is used whole.
  if (endsWith(lower(stem), ".mat")) stem.resize(stem.size() - 4);
  switch (kind) {
    case PlotKind::kStep:
      return stem + "-step.png";
    case PlotKind::kImpulse:
      return stem + "-impulse.png";
    case PlotKind::kPzmap:
      return stem + "-pzmap.png";
    default:
      return stem + "-bode.png";
  }
}

std::string defaultPictureName(const PlotOptions& options) {
  if (!options.loop) return defaultPictureName(options.matFile, options.kind);
  std::string stem = options.matFile;
  if (endsWith(lower(stem), ".mat")) {
    stem.resize(stem.size() - 4);
  } else if (stem.empty()) {
    // A diagram given as "-" has no name to lend, so the picture is called after "loop". Otherwise
    // "servo.dia" with --nyquist gives "servo-nyquist.png".
    stem = *options.diagram == "-" ? "loop" : *options.diagram;
    if (endsWith(lower(stem), ".dia")) stem.resize(stem.size() - 4);
  }
  switch (options.kind) {
    case PlotKind::kNyquist:
      return stem + "-nyquist.png";
    case PlotKind::kNichols:
      return stem + "-nichols.png";
    case PlotKind::kRlocus:
      return stem + "-rlocus.png";
    // Of the kinds loopConflicts allows with a loop, only --bode is left, and loopBode tells its
    // three forms apart below.
    default:
      break;
  }
  if (options.loopBode == LoopBode::kMargins) return stem + "-margins.png";
  if (options.loopBode == LoopBode::kSensitivity) return stem + "-sensitivity.png";
  return stem + "-bode.png";
}

Status plotSize(int points, long long channels) {
  // Dividing the limit instead of multiplying points by channels avoids overflow, and rounding
  // down keeps the test exact: with a limit of 1000 and 300 points, 3 channels pass (900 numbers)
  // and 4 do not (1200). `points` must not be 0.
  if (channels <= kMaxPlotNumbers / points) return {};
  // Beyond half the limit even 2 points a channel, the fewest --points accepts, would be too many,
  // so advising a smaller count would be useless.
  if (channels > kMaxPlotNumbers / 2) {
    return Failure{std::to_string(channels) +
                   " channels (output/input pairs) are more than a plot may have (" +
                   std::to_string(kMaxPlotNumbers / 2) + ")"};
  }
  // Here channels is at most half the limit, so the count advised is at least 2. In the example
  // above, 4 channels lead to the advice of 250 points.
  return Failure{std::to_string(points) + " points for each of " + std::to_string(channels) +
                 " channels are more numbers than a plot may have (" +
                 std::to_string(kMaxPlotNumbers) + "); --points " +
                 std::to_string(kMaxPlotNumbers / channels) + " at most"};
}
