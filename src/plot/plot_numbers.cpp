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

// Why a `what` ("step", "impulse") response with `fault` is refused.
std::string faultText(const StepResponse& r, const StepFault& fault, const ChannelChoice& choice,
                      const std::string& what) {
  const std::string& channel = choice.channels[fault.column].name;
  const std::string at = timeText(r.t(fault.sample));
  if (!fault.finite) {
    return "the " + what + " response of " + channel +
           " is beyond the largest double from t = " + at + " on; a shorter --time shows it";
  }
  const std::string reach = std::isfinite(fault.relativeError)
                                ? "reaches " + numberText(fault.relativeError, 2) + " of the peak"
                                : "grows beyond bound";
  return "the " + what + " response of " + channel + " is not accurate to " +
         numberText(kStepAccuracy, 1) + " of its peak from t = " + at +
         " on (its estimated error " + reach +
         "): a double's digits do not reach so far; a shorter --time shows it";
}

std::string unresolvedNote(const StepGrid& grid) {
  return std::to_string(grid.points) + " samples, the most by default, give the oscillation at " +
         numberText(*grid.unresolved, 3) + " rad/s " + numberText(grid.samplesPerPeriod, 2) +
         " a period, too few to draw it; more --points or a shorter --time shows it";
}

// The zeros of every channel of `chosen`, from its zero-pole-gain forms;
// none when SLICOT gives none.
std::vector<std::complex<double>> channelZeros(const StateSpace& chosen) {
  std::vector<std::complex<double>> zeros;
  Result<ZpkMatrix> zpk = minimalZpk(chosen);
  if (!zpk.ok()) return zeros;
  for (const Zpk& form : zpk->channels)
    zeros.insert(zeros.end(), form.zeros.begin(), form.zeros.end());
  return zeros;
}

}  // namespace

namespace {

// The response of `computed` (the chosen channels of `system`, or a system
// whose step response is theirs to another input) on the grid of `system`'s
// modes, checked, called a `what` response when refused.
Result<StepNumbers> responseNumbers(const StateSpace& system, const StateSpace& computed,
                                    const ChannelChoice& choice, const PlotRequest& request,
                                    const std::string& what) {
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
  Result<StepResponse> response = stepResponse(computed, T, grid.points);
  if (!response.ok()) {
    return Failure{"no " + what + " response: " + response.error() +
                   "; a shorter --time or more --points shows it"};
  }
  StepNumbers numbers{std::move(*response), std::nullopt};
  numbers.response.y = picked(numbers.response.y, choice);
  numbers.response.error = picked(numbers.response.error, choice);
  if (std::optional<StepFault> fault = stepFault(numbers.response)) {
    return Failure{faultText(numbers.response, *fault, choice, what)};
  }
  if (grid.unresolved) numbers.note = unresolvedNote(grid);
  return numbers;
}

}  // namespace

Result<StepNumbers> stepNumbers(const StateSpace& system, const ChannelChoice& choice,
                                const PlotRequest& request) {
  return responseNumbers(system, chosenSystem(system, choice), choice, request, "step");
}

Result<ImpulseNumbers> impulseNumbers(const StateSpace& system, const ChannelChoice& choice,
                                      const PlotRequest& request) {
  const StateSpace chosen = chosenSystem(system, choice);
  // c e^(at) b is the step response of (a, b, c a, c b): c a times the
  // integral of e^(as) b, plus c b. So the impulse response has the step
  // response's exact transitions and its error estimate.
  StateSpace derivative = chosen;
  derivative.c = chosen.c * chosen.a;
  derivative.d = chosen.c * chosen.b;
  Result<StepNumbers> numbers = responseNumbers(system, derivative, choice, request, "impulse");
  if (!numbers.ok()) return numbers.failure();
  ImpulseNumbers impulse{std::move(*numbers), {}};
  for (const ChosenChannel& channel : choice.channels)
    impulse.delta.push_back(chosen.d(channel.row, channel.column));
  return impulse;
}

namespace {

// Each chosen channel's column of `response`, a response of `chosen`,
// replaced by the channel's own vouched response at the same frequencies;
// fails, naming the channel and the frequency, where one cannot be vouched for.
Status vouchChosen(const StateSpace& chosen, const ChannelChoice& choice,
                   FrequencyResponse& response) {
  const Eigen::Index rows = static_cast<Eigen::Index>(choice.outputs.size());
  for (const ChosenChannel& c : choice.channels) {
    const StateSpace one{chosen.a, chosen.b.col(c.column), chosen.c.row(c.row),
                         chosen.d.block(c.row, c.column, 1, 1)};
    Result<FrequencyResponse> own = vouchedFrequencyResponse(one, response.w, {c.name});
    if (!own.ok()) return own.failure();
    const Eigen::Index column = c.column * rows + c.row;
    response.magnitudeDb.col(column) = own->magnitudeDb.col(0);
    response.phaseDeg.col(column) = own->phaseDeg.col(0);
  }
  return {};
}

// The Bode numbers of `chosen`, a part of `system`: on the grid asked for
// or the default, the phase aligned to its track. Every sample shown is
// checked by vouchedFrequencyResponse and refused with the reason when it
// cannot be vouched for: the channels of `choice`, or with `vouched` every
// channel of `chosen`, called so. The track, beyond the grid at both ends,
// only picks multiples of 360 degrees.
Result<FrequencyResponse> frequencyNumbers(const StateSpace& system, const StateSpace& chosen,
                                           const PlotRequest& request, long long channels,
                                           const std::vector<std::string>* vouched,
                                           const ChannelChoice* choice = nullptr) {
  std::vector<std::complex<double>> roots = poles(system), zeros = channelZeros(chosen);
  const std::pair<double, double> standard = defaultFrequencyRange(roots, zeros);
  roots.insert(roots.end(), zeros.begin(), zeros.end());
  const Eigen::VectorXd grid = bodeFrequencies(standard.first, standard.second, kBodePoints, roots);
  const bool asked = request.freqLow || request.points;
  const std::pair<double, double> range =
      request.freqLow ? std::make_pair(*request.freqLow, *request.freqHigh) : standard;
  const int count = request.points.value_or(kBodePoints);
  const Eigen::VectorXd w = !asked ? grid
                            : request.points
                                ? logSpaced(range.first, range.second, count)
                                : bodeFrequencies(range.first, range.second, count, roots);
  Status size = plotSize(static_cast<int>(w.size()), channels);
  if (!size.ok()) return size.failure();
  const Eigen::VectorXd trackW = phaseTrackFrequencies(grid, range.first, range.second);
  const FrequencyResponse track = frequencyResponse(chosen, trackW);
  Result<FrequencyResponse> response =
      vouched ? vouchedFrequencyResponse(chosen, w, *vouched) : frequencyResponse(chosen, w);
  if (!response.ok()) return response.failure();
  if (choice) {
    Status checked = vouchChosen(chosen, *choice, *response);
    if (!checked.ok()) return checked.failure();
  }
  const Eigen::MatrixXd phases = phaseTrack(trackW, track.magnitudeDb, track.phaseDeg);
  for (Eigen::Index k = 0; k < response->phaseDeg.cols(); ++k) {
    alignPhase(response->phaseDeg.col(k), response->w, trackW, phases.col(k));
  }
  return response;
}

}  // namespace

Result<FrequencyResponse> bodeNumbers(const StateSpace& system, const ChannelChoice& choice,
                                      const PlotRequest& request) {
  const StateSpace chosen = chosenSystem(system, choice);
  Result<FrequencyResponse> response = frequencyNumbers(
      system, chosen, request, static_cast<long long>(choice.channels.size()), nullptr, &choice);
  if (!response.ok()) return response;
  response->magnitudeDb = picked(response->magnitudeDb, choice);
  response->phaseDeg = picked(response->phaseDeg, choice);
  return response;
}

Result<FrequencyResponse> loopNumbers(const StateSpace& system, const PlotRequest& request,
                                      const std::vector<std::string>& names) {
  return frequencyNumbers(system, system, request,
                          static_cast<long long>(system.inputs()) * system.outputs(), &names);
}
