// The command line of zorvante-plot:
//   zorvante-plot (--step | --impulse | --bode) [--diagram DIAGRAM] [--time T]
//                 [--freq W1:W2] [--points N] [--channel OUT/IN]... [-o FILE]
//                 [--data] FILE.mat
//   zorvante-plot (--nyquist | --nichols | --bode [--margins | --sensitivity])
//                 --loop X --diagram DIAGRAM [--freq W1:W2] [--points N]
//                 [-o FILE] [--data] [FILE.mat]
//   zorvante-plot --rlocus --loop X --diagram DIAGRAM [--gain K1:K2] [-o FILE]
//                 [--data] [FILE.mat]
//   zorvante-plot --pzmap [--diagram DIAGRAM] [--channel OUT/IN]... [-o FILE]
//                 [--data] FILE.mat
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "statespace/realisation.h"
#include "support/command_line.h"
#include "support/program_front.h"
#include "support/result.h"

enum class PlotKind { kStep, kBode, kNyquist, kNichols, kRlocus, kImpulse, kPzmap };

// What a Bode diagram of a loop (--bode --loop X) adds to it.
enum class LoopBode { kPlain, kMargins, kSensitivity };

// What gnuplot draws into, told by the picture file's name.
enum class PictureFormat { kPng, kSvg, kPdf };

struct PlotOptions {
  PlotKind kind = PlotKind::kStep;
  std::string matFile;                   // empty for a loop drawn from its diagram alone
  std::optional<std::string> loop;       // --loop X: the block at which the loop is opened
  LoopBode loopBode = LoopBode::kPlain;  // --margins, --sensitivity
  std::optional<std::string> diagram;
  bool noLimits = false;  // the diagram as large as zorvante --no-limits takes
  // How a loop's system is generated from the diagram, as zorvante --realisation.
  Realisation realisation = Realisation::kCompanion;
  std::optional<double> time;               // seconds, > 0
  std::optional<double> freqLow, freqHigh;  // rad/s, 0 < low < high
  std::optional<double> gainLow, gainHigh;  // --rlocus --gain K1:K2, 0 <= K1 < K2
  std::optional<int> points;                // 2 ... kMaxPoints
  std::vector<std::string> channels;        // "OUT/IN" as given, in order; none for all
  std::optional<std::string> output;        // the picture; with --data never set
  bool data = false;                        // CSV on standard output instead of a picture
};

// More points than this would only make gnuplot slow; the curves are smooth
// long before.
constexpr int kMaxPoints = 100000;

// The most numbers one plot computes, its points times its channels (the
// output/input pairs): 128 MiB for each matrix of them, a CSV of some 300 MB.
// 100,000 points for each of 4,000 channels would take 3.2 GB a matrix
// before anything is drawn or written.
constexpr long long kMaxPlotNumbers = 1LL << 24;

// Fails when `points` (2 or more) times or frequencies for each of
// `channels` channels are more numbers than kMaxPlotNumbers, saying how many
// points would fit.
Status plotSize(int points, long long channels);

// Its name, usage line, help and options, for startProgram.
const ProgramInfo& plotProgram();

// The settings of a command line startProgram has read; fails with one line
// saying what is wrong with it, such as "--time is for --step; --bode takes
// --freq".
Result<PlotOptions> plotOptions(const CommandLine& commandLine);

// The picture format of a file name by its extension, in any letter case;
// nothing for another extension.
std::optional<PictureFormat> pictureFormat(const std::string& name);

// The MAT-file's name without ".mat" (in any letter case), and "-step.png",
// "-impulse.png", "-pzmap.png" or "-bode.png": servo.mat gives
// servo-step.png beside it.
std::string defaultPictureName(const std::string& matFile, PlotKind kind);

// The same for any plot: a loop's "-nyquist.png", "-nichols.png",
// "-margins.png", "-sensitivity.png" or "-rlocus.png" (its plain Bode diagram
// "-bode.png"), after the MAT-file's name or, without one, the diagram's
// without ".dia".
std::string defaultPictureName(const PlotOptions& options);
