// The output/input pairs (channels) a plot shows: all of them, or those
// named with --channel OUT/IN, and the grid of panels they are drawn in: a
// row per output and a column per input.
#pragma once

#include <string>
#include <vector>

#include "support/result.h"
#include "system/state_space.h"

// The most panels a picture has, one per cell of its grid.
constexpr int kMaxPanels = 16;

struct ChosenChannel {
  int output = 0;  // in the system
  int input = 0;
  int row = 0;       // in the grid, and in the chosen outputs
  int column = 0;    // in the grid, and in the chosen inputs
  std::string name;  // "OUT/IN"
};

struct ChannelChoice {
  // The outputs and inputs that have a chosen channel, in the system's
  // order: the rows and the columns of the grid.
  std::vector<int> outputs;
  std::vector<int> inputs;
  // By input, then by output, as the CSV's columns go; each once.
  std::vector<ChosenChannel> channels;

  int cells() const { return static_cast<int>(outputs.size() * inputs.size()); }
};

// Every channel when `asked` is empty, or those it names as OUT/IN, OUT one
// of `outputs` and IN one of `inputs`, in any order and repeated at will.
// Fails saying which is not a channel: "--channel Y/Q: no input Q (the
// inputs: R, D)".
Result<ChannelChoice> chooseChannels(const std::vector<std::string>& asked,
                                     const std::vector<std::string>& inputs,
                                     const std::vector<std::string>& outputs);

// Fails when a picture of `choice` would need more than kMaxPanels cells,
// saying how to choose fewer.
Status fitsOnePicture(const ChannelChoice& choice);

// The system with the chosen outputs and inputs only (b's columns, c's
// rows, d's both), its states all kept. Its channel (row, column) of the
// grid is the chosen channel with that row and column.
StateSpace chosenSystem(const StateSpace& system, const ChannelChoice& choice);
