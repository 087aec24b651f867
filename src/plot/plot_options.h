// The command line of zorvante-plot:
//   zorvante-plot (--step | --bode) [--diagram DIAGRAM] [--time T]
//                 [--freq W1:W2] [--points N] [-o FILE] [--data] FILE.mat
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/command_line.h"
#include "support/program_front.h"
#include "support/result.h"

enum class PlotKind { kStep, kBode };

// What gnuplot draws into, told by the picture file's name.
enum class PictureFormat { kPng, kSvg, kPdf };

struct PlotOptions {
  PlotKind kind = PlotKind::kStep;
  std::string matFile;
  std::optional<std::string> diagram;
  std::optional<double> time;               // seconds, > 0
  std::optional<double> freqLow, freqHigh;  // rad/s, 0 < low < high
  std::optional<int> points;                // 2 ... kMaxPoints
  std::optional<std::string> output;        // the picture; with --data never set
  bool data = false;                        // CSV on standard output instead of a picture
};

// More points than this would only make gnuplot slow; the curves are smooth
// long before.
constexpr int kMaxPoints = 100000;

// Its name, usage line, help and options, for startProgram.
const ProgramInfo& plotProgram();

// The settings of a command line startProgram has read; fails with one line
// saying what is wrong with it, such as "--time is for --step; --bode takes
// --freq".
Result<PlotOptions> plotOptions(const CommandLine& commandLine);

// The picture format of a file name by its extension, in any letter case;
// nothing for another extension.
std::optional<PictureFormat> pictureFormat(const std::string& name);

// The MAT-file's name without ".mat" (in any letter case), and "-step.png" or
// "-bode.png": servo.mat gives servo-step.png beside it.
std::string defaultPictureName(const std::string& matFile, PlotKind kind);
