/*
 * Turns the `--channel` texts into a grid of output rows and input columns, and cuts a system down
 * to that grid. chooseChannels marks the wanted pairs in one flat table, derives the rows and
 * columns from the marks, then lists the pairs with both their system and grid positions. The
 * picture limit and the reduced system are worked out from that result. The system passed to
 * chosenSystem must have its signals in the order of the name lists, because the stored indices
 * are positions in those lists.
 */
#include "plot/channel_choice.h"

#include <algorithm>

namespace {

// The names shown when one is not found: the first ten, then how many more.
constexpr size_t kNamesShown = 10;

std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < names.size() && k < kNamesShown; ++k) text += (k ? ", " : "") + names[k];
  if (names.size() > kNamesShown)
    text += " and " + std::to_string(names.size() - kNamesShown) + " more";
  return text.empty() ? "none" : text;
}

// "1 output", "2 outputs".
std::string counted(size_t count, const std::string& what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// The match is exact, case included, and a repeated name gives its first position; -1 means
// absent.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
  auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

// The positions of the `true` entries.
std::vector<int> marked(const std::vector<bool>& mark) {
  std::vector<int> kept;
  for (size_t k = 0; k < mark.size(); ++k) {
    if (mark[k]) kept.push_back(static_cast<int>(k));
  }
  return kept;
}

}  // namespace

Result<ChannelChoice> chooseChannels(const std::vector<std::string>& asked,
                                     const std::vector<std::string>& inputs,
                                     const std::vector<std::string>& outputs) {
  const size_t m = inputs.size(), p = outputs.size();
  // wanted[j * p + i]: the channel from input j to output i.
  std::vector<bool> wanted(m * p, asked.empty());
  // With nothing asked the table starts all true and this loop does not run; otherwise it starts
  // all false and each text sets one entry.
  for (const std::string& text : asked) {
    // The split is at the first slash, so "Y/R/D" means output Y and input "R/D".
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
      return Failure{"--channel " + text + ": expected OUT/IN, an output and an input"};
    }
    const std::string out = text.substr(0, slash), in = text.substr(slash + 1);
    const int i = indexOf(outputs, out), j = indexOf(inputs, in);
    if (i < 0)
      return Failure{"--channel " + text + ": no output " + out +
                     " (the outputs: " + listed(outputs) + ")"};
    if (j < 0)
      return Failure{"--channel " + text + ": no input " + in + " (the inputs: " + listed(inputs) +
                     ")"};
    // Setting a flag makes a repeated channel count once and drops the order asked.
    wanted[j * p + i] = true;
  }
  // A row or column stays when at least one wanted channel uses it. Asking for U/N and Y/R keeps
  // two of each, a grid of four cells with two channels.
  std::vector<bool> usedOutput(p, false), usedInput(m, false);
  for (size_t j = 0; j < m; ++j) {
    for (size_t i = 0; i < p; ++i) {
      if (wanted[j * p + i]) usedOutput[i] = usedInput[j] = true;
    }
  }
  ChannelChoice choice{marked(usedOutput), marked(usedInput), {}};
  for (size_t column = 0; column < choice.inputs.size(); ++column) {
    for (size_t row = 0; row < choice.outputs.size(); ++row) {
      const int i = choice.outputs[row], j = choice.inputs[column];
      // The grid can hold cells nobody asked for; they get no entry in `channels`.
      if (!wanted[j * p + i]) continue;
      choice.channels.push_back(
          {i, j, static_cast<int>(row), static_cast<int>(column), outputs[i] + "/" + inputs[j]});
    }
  }
  return choice;
}

Status fitsOnePicture(const ChannelChoice& choice) {
  // The limit counts the grid's empty cells too: 4 by 4 passes, 5 by 4 fails even if few of its
  // cells are channels.
  if (choice.cells() <= kMaxPanels) return {};
  return Failure{counted(choice.outputs.size(), "output") + " and " +
                 counted(choice.inputs.size(), "input") + " make " +
                 std::to_string(choice.cells()) + " panels, more than the " +
                 std::to_string(kMaxPanels) +
                 " a picture shows; choose channels with --channel OUT/IN, or use --data"};
}

StateSpace chosenSystem(const StateSpace& system, const ChannelChoice& choice) {
  const Eigen::Index n = system.states();
  const Eigen::Index p = static_cast<Eigen::Index>(choice.outputs.size());
  const Eigen::Index m = static_cast<Eigen::Index>(choice.inputs.size());
  // The new b, c and d start uninitialized; the loops below fill every entry.
  StateSpace chosen{system.a, Eigen::MatrixXd(n, m), Eigen::MatrixXd(p, n), Eigen::MatrixXd(p, m)};
  for (Eigen::Index column = 0; column < m; ++column) {
    chosen.b.col(column) = system.b.col(choice.inputs[column]);
  }
  for (Eigen::Index row = 0; row < p; ++row) {
    chosen.c.row(row) = system.c.row(choice.outputs[row]);
    for (Eigen::Index column = 0; column < m; ++column) {
      chosen.d(row, column) = system.d(choice.outputs[row], choice.inputs[column]);
    }
  }
  return chosen;
}
