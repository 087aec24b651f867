/*
 * Decides on which whole turn each phase is shown. phaseTrack makes a continuous reference from
 * each column, starting on the turn that the low-frequency slope implies; alignPhase then moves
 * another sampling of the phase to that reference. Values shift only by multiples of 360 degrees,
 * and NaN phases stay NaN.
 */
#include "plot/phase_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// `degrees` within (-180, 180].
double principal(double degrees) {
  // std::remainder can return either end of the range: 540 gives -180, which becomes 180 here.
  const double x = std::remainder(degrees, 360.0);
  return x == -180.0 ? 180.0 : x;
}

// `degrees` moved by whole turns to within 180 of `near`.
double nearest(double degrees, double near) {
  // For 170 near -200 the difference is 370, which rounds to one turn and gives -190.
  return degrees - 360.0 * std::round((degrees - near) / 360.0);
}

bool known(double db, double deg) { return std::isfinite(db) && std::isfinite(deg); }

Eigen::VectorXd trackOf(const Eigen::VectorXd& w, const Eigen::VectorXd& db,
                        const Eigen::VectorXd& deg) {
  Eigen::VectorXd track = Eigen::VectorXd::Constant(w.size(), kNaN);
  Eigen::Index first = 0;
  while (first < w.size() && !known(db(first), deg(first))) ++first;
  if (first == w.size()) return track;
  Eigen::Index second = first + 1;
  while (second < w.size() && !known(db(second), deg(second))) ++second;
  // K / (jw)^r falls by 20 r dB a decade.
  const double r =
      second < w.size()
          ? std::round((db(first) - db(second)) / (20 * std::log10(w(second) / w(first))))
          : 0.0;
  // K / (jw)^r has the phase of K less 90 r, so only K's part is wrapped. With r = 3 a first phase
  // of 90 becomes -270.
  double previous = principal(deg(first) + 90 * r) - 90 * r;
  track(first) = previous;
  for (Eigen::Index k = first + 1; k < w.size(); ++k) {
    // `previous` is kept across a gap, so the track resumes on the nearest turn.
    if (std::isnan(deg(k))) continue;
    previous = track(k) = nearest(deg(k), previous);
  }
  return track;
}

}  // namespace

Eigen::MatrixXd phaseTrack(const Eigen::VectorXd& w, const Eigen::MatrixXd& magnitudeDb,
                           const Eigen::MatrixXd& phaseDeg) {
  Eigen::MatrixXd track(phaseDeg.rows(), phaseDeg.cols());
  for (Eigen::Index c = 0; c < phaseDeg.cols(); ++c) {
    track.col(c) = trackOf(w, magnitudeDb.col(c), phaseDeg.col(c));
  }
  return track;
}

void alignPhase(Eigen::Ref<Eigen::VectorXd> phaseDeg, const Eigen::VectorXd& w,
                const Eigen::VectorXd& trackW, const Eigen::VectorXd& trackDeg) {
  std::vector<double> at, value;
  for (Eigen::Index k = 0; k < trackW.size(); ++k) {
    if (std::isnan(trackDeg(k))) continue;
    // Interpolation is over log frequency, so frequencies must be positive, and ascending for the
    // search below.
    at.push_back(std::log(trackW(k)));
    value.push_back(trackDeg(k));
  }
  if (at.empty()) return;
  for (Eigen::Index k = 0; k < phaseDeg.size(); ++k) {
    if (std::isnan(phaseDeg(k))) continue;
    const double x = std::log(w(k));
    const size_t upper = std::lower_bound(at.begin(), at.end(), x) - at.begin();
    double track;
    if (upper == 0) {
      // Outside the track's range its end value is held.
      track = value.front();
    } else if (upper == at.size()) {
      track = value.back();
    } else {
      const double share = (x - at[upper - 1]) / (at[upper] - at[upper - 1]);
      track = value[upper - 1] + share * (value[upper] - value[upper - 1]);
    }
    // With a track of -90 at w = 1 and -180 at 100, the reference at 10 is -135, and a phase of
    // 200 becomes -160.
    phaseDeg(k) = nearest(phaseDeg(k), track);
  }
}
