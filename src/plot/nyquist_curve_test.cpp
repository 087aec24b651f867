#include "plot/nyquist_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const double kPi = std::acos(-1.0);
using C = std::complex<double>;

Zpk zpk(double gain, std::vector<C> zeros, std::vector<C> poles) {
  Zpk form;
  form.gain = gain;
  form.zeros = std::move(zeros);
  form.poles = std::move(poles);
  return form;
}

double degrees(C value) { return std::arg(value) * 180 / kPi; }

// The angle turned along the detour points of `curve` that are drawn at
// `w0`, in degrees, negative clockwise; their first and last angle.
struct Turn {
  double turned = 0, first = 0, last = 0;
  int points = 0;
};
Turn detourTurn(const std::vector<CurvePoint>& curve, double w0) {
  Turn turn;
  const CurvePoint* before = nullptr;
  for (const CurvePoint& p : curve) {
    if (!p.detour || p.w != w0) continue;
    if (before) {
      turn.turned += std::arg(p.drawn / before->drawn) * 180 / kPi;
    } else {
      turn.first = degrees(p.drawn);
    }
    turn.last = degrees(p.drawn);
    before = &p;
    ++turn.points;
  }
  return turn;
}

// Loops with poles on the axis: where the detours go, how far they turn and
// from which angle, against the textbook: K / s^r near s = 0 turns by
// -90 r degrees from the angle of K over the quarter detour of w >= 0, and
// a pair of poles on the axis at j w0 by -180 times their order.
TEST(NyquistCurve, PassesEveryPoleOnTheAxisByADetourTurningTheWayLDoes) {
  const struct {
    std::string name;
    Zpk loop;
    double w0;
    int order;
    double first, turned;  // degrees
  } cases[] = {
      {"1/(s(s+1)(s+2))", zpk(1, {}, {0, -1, -2}), 0, 1, 0, -90},
      {"-1/(s(s+1))", zpk(-1, {}, {0, -1}), 0, 1, 180, -90},
      {"(s+1)/s^2", zpk(1, {-1}, {0, 0}), 0, 2, 0, -180},
      {"1/s^3, split by rounding", zpk(1, {}, {1e-9, C(-5e-10, 8e-10), C(-5e-10, -8e-10)}), 0, 3, 0,
       -270},
      {"1/(s^2+4)", zpk(1, {}, {C(0, 2), C(0, -2)}), 2, 1, 0, -180},
      {"(s+3)/(s(s^2+1)^2)", zpk(1, {-3}, {0, C(0, 1), C(0, -1), C(1e-9, 1), C(-1e-9, -1)}), 1, 2,
       -71.565051, -360},
  };
  for (const auto& c : cases) {
    const std::vector<AxisPole> poles = axisPoles(c.loop);
    auto pole = std::find_if(poles.begin(), poles.end(),
                             [&](const AxisPole& p) { return std::abs(p.w - c.w0) < 1e-6; });
    ASSERT_NE(pole, poles.end()) << c.name;
    EXPECT_EQ(pole->order, c.order) << c.name;
    // Samples close either side of the pole.
    Eigen::VectorXd w(4);
    if (c.w0 == 0) {
      w << 1e-5, 1e-4, 2, 10;
    } else {
      w << 0.01, c.w0 * (1 - 1e-5), c.w0 * (1 + 1e-5), 10;
    }
    std::vector<C> values;
    for (Eigen::Index k = 0; k < w.size(); ++k) values.push_back(c.loop.at(C(0, w(k))));
    const std::vector<CurvePoint> curve = nyquistCurve(w, values, poles, 20);
    const Turn turn = detourTurn(curve, pole->w);
    ASSERT_GT(turn.points, 10) << c.name;
    EXPECT_NEAR(turn.turned, c.turned, 1e-6) << c.name;
    EXPECT_NEAR(std::remainder(turn.first - c.first, 360), 0, 1e-3) << c.name;
    // The detour ends at the angle at which the curve goes on, and starts
    // at the one it comes in at (for a pole at 0, at the start).
    size_t after = 0;
    if (c.w0 > 0) {
      while (curve[after + 1].w < c.w0) ++after;
      EXPECT_NEAR(std::remainder(degrees(values[1]) - turn.first, 360), 0, 0.01) << c.name;
    }
    while (after < curve.size() && !(curve[after].detour && curve[after].w == pole->w)) ++after;
    while (after < curve.size() && curve[after].detour) ++after;
    ASSERT_LT(after, curve.size()) << c.name;
    EXPECT_NEAR(std::remainder(degrees(curve[after].drawn) - turn.last, 360), 0, 0.01) << c.name;
    // Every point drawn lies within the circle.
    for (const CurvePoint& p : curve) EXPECT_LE(std::abs(p.drawn), 20 * (1 + 1e-12)) << c.name;
  }
}

TEST(NyquistCurve, FindsNoDetourForPolesOffTheAxis) {
  EXPECT_TRUE(axisPoles(zpk(1, {}, {-1, C(-0.01, 3), C(-0.01, -3)})).empty());
  EXPECT_TRUE(axisPoles(zpk(1, {0}, {-1})).empty());  // a zero at 0 is no pole
}

TEST(NyquistCurve, DrawsValuesBeyondTheRadiusOnTheCircleAtTheirAngle) {
  Eigen::VectorXd w(3);
  w << 1, 2, 3;
  const std::vector<C> values = {C(30, -40), C(0.5, 0.5), C(NAN, NAN)};
  const std::vector<CurvePoint> curve = nyquistCurve(w, values, {}, 10);
  ASSERT_EQ(curve.size(), 2u);  // the sample on a pole left out
  EXPECT_TRUE(curve[0].beyond);
  EXPECT_NEAR(std::abs(curve[0].drawn - C(6, -8)), 0, 1e-12);
  EXPECT_FALSE(curve[1].beyond);
  EXPECT_EQ(curve[1].drawn, C(0.5, 0.5));
}

TEST(NyquistCurve, TakesItsRadiusFromTheCurveWithinBounds) {
  EXPECT_EQ(nyquistRadius({C(3, 4), C(1, 0)}, false), 5);
  EXPECT_EQ(nyquistRadius({C(0.1, 0)}, false), 1.5);
  EXPECT_EQ(nyquistRadius({C(300, 0)}, false), kNyquistRadius);
  EXPECT_EQ(nyquistRadius({C(2, 0)}, true), kNyquistRadius);
}

TEST(NyquistCurve, SpreadsArrowsAlongThePartInTheBoxPointingAhead) {
  // A straight path from -3 to 3 along the real axis, its part within
  // [-1, 1] getting the arrows.
  std::vector<C> path;
  for (int k = 0; k <= 60; ++k) path.push_back(C(-3 + 0.1 * k, 0));
  const std::vector<CurveArrow> arrows = curveArrows(path, 2, -1, 1, -1, 1);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_NEAR(arrows[0].at.real(), -0.5, 1e-9);
  EXPECT_NEAR(arrows[1].at.real(), 0.5, 1e-9);
  for (const CurveArrow& a : arrows) EXPECT_NEAR(std::abs(a.direction - C(1, 0)), 0, 1e-12);
  // Reversed, they point back.
  std::reverse(path.begin(), path.end());
  EXPECT_NEAR(curveArrows(path, 1, -1, 1, -1, 1)[0].direction.real(), -1, 1e-12);
  EXPECT_TRUE(curveArrows(path, 3, 5, 6, 5, 6).empty());
}

}  // namespace
