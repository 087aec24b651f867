#include "plot/plot_numbers.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "analysis/stability.h"
#include "analysis/zpk.h"
#include "format/number_text.h"
#include "plot/phase_reference.h"
#include "plot/plot_grids.h"
#include "plot/plot_options.h"
#include "plot/plot_spans.h"

namespace {

std::vector<std::complex<double>> poles(const StateSpace& system) {
  auto values = eigenvalues(system.a);
  return values ? *values : std::vector<std::complex<double>>{};
}

// The columns of a response of the chosen system, whose channel (row,
// column) of the grid is at column * rows + row, in the order of the chosen
// channels.
Eigen::MatrixXd picked(const Eigen::MatrixXd& values, const ChannelChoice& choice) {
  const Eigen::Index rows = static_cast<Eigen::Index>(choice.outputs.size());
  Eigen::MatrixXd kept(values.rows(), static_cast<Eigen::Index>(choice.channels.size()));
  for (size_t k = 0; k < choice.channels.size(); ++k) {
    const ChosenChannel& c = choice.channels[k];
    kept.col(static_cast<Eigen::Index>(k)) = values.col(c.column * rows + c.row);
  }
  return kept;
}

std::string timeText(double t) { return numberText(t, kShortDigits) + " s"; }

// Why a step response with `fault` is refused.
std::string faultText(const StepResponse& r, const StepFault& fault, const ChannelChoice& choice) {
  const std::string& channel = choice.channels[fault.column].name;
  const std::string at = timeText(r.t(fault.sample));
  if (!fault.finite) {
    return "the step response of " + channel + " is beyond the largest double from t = " + at +
           " on; a shorter --time shows it";
  }
  const std::string reach = std::isfinite(fault.relativeError)
                                ? "reaches " + numberText(fault.relativeError, 2) + " of the peak"
                                : "grows beyond bound";
  return "the step response of " + channel + " is not accurate to " + numberText(kStepAccuracy, 1) +
         " of its peak from t = " + at + " on (its estimated error " + reach +
         "): a double's digits do not reach so far; a shorter --time shows it";
}

std::string unresolvedNote(const StepGrid& grid) {
  return std::to_string(grid.points) + " samples, the most by default, give the oscillation at " +
         numberText(*grid.unresolved, 3) + " rad/s " + numberText(grid.samplesPerPeriod, 2) +
         " a period, too few to draw it; more --points or a shorter --time shows it";
}

// Every chosen channel's zero-pole-gain form, in the order of the chosen
// channels; nothing when SLICOT gives none.
std::optional<std::vector<Zpk>> channelForms(const StateSpace& chosen,
                                             const ChannelChoice& choice) {
  Result<ZpkMatrix> zpk = minimalZpk(chosen);
  if (!zpk.ok()) return std::nullopt;
  std::vector<Zpk> forms;
  for (const ChosenChannel& c : choice.channels) forms.push_back(zpk->channel(c.row, c.column));
  return forms;
}

// The frequency response at `w`, as far as it can be vouched for: the one
// place that asks src/analysis for it.
Result<FrequencyResponse> vouchedResponse(const StateSpace& system, const Eigen::VectorXd& w) {
  return frequencyResponse(system, w);
}

}  // namespace

Result<StepNumbers> stepNumbers(const StateSpace& system, const ChannelChoice& choice,
                                const PlotRequest& request) {
  const std::vector<std::complex<double>> modes = poles(system);
  const double T = request.time ? *request.time : defaultStepTime(modes);
  const long long channels = static_cast<long long>(choice.channels.size());
  StepGrid grid;
  if (request.points) {
    grid.points = *request.points;
  } else {
    const int most =
        static_cast<int>(std::min<long long>(kMaxStepSamples, kMaxPlotNumbers / channels));
    grid = stepGrid(modes, T, kStepPoints, most);
  }
  Status size = plotSize(grid.points, channels);
  if (!size.ok()) return size.failure();
  Result<StepResponse> response = stepResponse(chosenSystem(system, choice), T, grid.points);
  if (!response.ok()) {
    return Failure{"no step response: " + response.error() +
                   "; a shorter --time or more --points shows it"};
  }
  StepNumbers numbers{std::move(*response), std::nullopt};
  numbers.response.y = picked(numbers.response.y, choice);
  numbers.response.error = picked(numbers.response.error, choice);
  if (std::optional<StepFault> fault = stepFault(numbers.response)) {
    return Failure{faultText(numbers.response, *fault, choice)};
  }
  if (grid.unresolved) numbers.note = unresolvedNote(grid);
  return numbers;
}

Result<FrequencyResponse> bodeNumbers(const StateSpace& system, const ChannelChoice& choice,
                                      const PlotRequest& request) {
  const StateSpace chosen = chosenSystem(system, choice);
  const std::optional<std::vector<Zpk>> forms = channelForms(chosen, choice);
  std::vector<std::complex<double>> roots = poles(system), zeros;
  if (forms) {
    for (const Zpk& form : *forms) zeros.insert(zeros.end(), form.zeros.begin(), form.zeros.end());
  }
  std::pair<double, double> range = request.freqLow
                                        ? std::make_pair(*request.freqLow, *request.freqHigh)
                                        : defaultFrequencyRange(roots, zeros);
  const int count = request.points.value_or(kBodePoints);
  roots.insert(roots.end(), zeros.begin(), zeros.end());
  const Eigen::VectorXd w = request.points
                                ? logSpaced(range.first, range.second, count)
                                : bodeFrequencies(range.first, range.second, count, roots);
  Status size =
      plotSize(static_cast<int>(w.size()), static_cast<long long>(choice.channels.size()));
  if (!size.ok()) return size.failure();
  Result<FrequencyResponse> response = vouchedResponse(chosen, w);
  if (!response.ok()) return response.failure();
  response->magnitudeDb = picked(response->magnitudeDb, choice);
  response->phaseDeg = picked(response->phaseDeg, choice);
  if (forms) {
    for (size_t k = 0; k < forms->size(); ++k) {
      alignPhase(response->phaseDeg.col(static_cast<Eigen::Index>(k)), response->w, (*forms)[k]);
    }
  }
  return response;
}
