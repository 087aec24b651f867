#include "plot/plot_spans.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultStepTime, ShowsTheSlowestDynamicsOrTheGrowth) {
  using C = std::complex<double>;
  struct Case {
    std::vector<C> poles;
    double T;
  };
  const Case cases[] = {
      {{C(-1)}, 5},                     // five time constants
      {{C(-2), C(-50)}, 2.5},           // the slowest pole
      {{C(-3)}, 2},                     // 5/3 rounded up
      {{C(-1, 2), C(-1, -2)}, 5},       // the decay of a complex pair
      {{C(0, 2), C(0, -2)}, 10},        // three periods of 3.14 s, rounded up
      {{C(0), C(-0.5)}, 10},            // an integrator: the other pole
      {{C(1e-9), C(-1e-9), C(-1)}, 5},  // a double pole at 0, as solvers give it
      {{C(0)}, 10},                     // nothing but integrators
      {{}, 10},                         // no states
      {{C(1), C(-0.01)}, 5},            // unstable: the growth decides
      {{C(0.5), C(4)}, 2},              // the fastest growth
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(defaultStepTime(c.poles), c.T) << testing::PrintToString(c.poles);
  }
}

TEST(DefaultFrequencyRange, SpansTwoDecadesBeyondThePolesAndZerosInWholeDecades) {
  using C = std::complex<double>;
  struct Case {
    std::vector<C> poles, zeros;
    double low, high;
  };
  const Case cases[] = {
      {{C(-1)}, {}, 0.01, 100},
      {{C(-2), C(-30)}, {}, 0.01, 1e4},
      {{C(-1, 2), C(-1, -2), C(-0.5)}, {}, 1e-3, 1e3},  // |-1 + 2j| = 2.24
      {{C(0), C(-10)}, {}, 0.1, 1e3},                   // an integrator has no magnitude
      {{C(1e-9), C(-1e-9), C(-10)}, {}, 0.1, 1e3},      // a double integrator, as solvers give it
      {{C(-1)}, {C(-0.05)}, 1e-4, 100},                 // a zero below the poles
      {{C(-1)}, {C(-300)}, 0.01, 1e5},                  // and one above
      {{C(-1)}, {C(0)}, 0.01, 100},                     // a differentiator
      {{C(-1)}, {C(-2, 1.7e7), C(-2, -1.7e7)}, 0.01, 100},  // rounding noise
      {{}, {C(-5)}, 0.01, 1e3},                             // no states: the zeros alone
      {{C(0)}, {}, 0.01, 100},
      {{}, {}, 0.01, 100},
      // A root on a power of ten, as an eigenvalue solver gives it, takes
      // no extra decade on either side.
      {{C(-10.000000000000005)}, {}, 0.1, 1e3},
      {{C(-9.999999999999995)}, {}, 0.1, 1e3},
      {{C(-0.1 * (1 + 4e-16))}, {C(-1000 * (1 - 4e-16))}, 1e-3, 1e5},
      // Clearly past it, the next decade.
      {{C(-10.001)}, {}, 0.1, 1e4},
      {{C(-9.999)}, {}, 0.01, 1e3},
  };
  for (const Case& c : cases) {
    auto range = defaultFrequencyRange(c.poles, c.zeros);
    EXPECT_DOUBLE_EQ(range.first, c.low) << testing::PrintToString(c.poles);
    EXPECT_DOUBLE_EQ(range.second, c.high) << testing::PrintToString(c.poles);
  }
}

}  // namespace
