/*
 * Checks the panels worked out from one small system, and the CSV written from panels made by
 * hand. Both panel tests start from twoByTwo(): with the last argument false the whole system
 * comes back as one unnamed panel, with true each chosen channel gets its own. Roots are looked up
 * by presence within a tolerance, so the size checks beside them carry how many there are.
 */
#include "plot/pole_zero_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;
using C = std::complex<double>;

bool near(C x, C y) { return std::abs(x - y) < 1e-9; }

bool holds(const std::vector<C>& roots, C root) {
  return std::any_of(roots.begin(), roots.end(), [&](C r) { return near(r, root); });
}

// [[1/(s+1), 2/(s+3)], [1/(s+1), 1/(s+1)]] and a state at -5 that input 1
// steers and no output sees.
StateSpace twoByTwo() {
  return {fromRows(4, 4, {-1, 0, 0, 0, 0, -3, 0, 0, 0, 0, -1, 0, 0, 0, 0, -5}),
          fromRows(4, 2, {1, 0, 0, 1, 0, 1, 1, 0}), fromRows(2, 4, {1, 2, 0, 0, 1, 0, 1, 0}),
          fromRows(2, 2, {0, 0, 0, 0})};
}

TEST(PoleZeroPanels, ShowTheWholeSystemsModesAndInvariantZeros) {
  Result<ChannelChoice> all = chooseChannels({}, {"R", "D"}, {"Y", "U"});
  Result<std::vector<PoleZeroPanel>> panels = poleZeroPanels(twoByTwo(), *all, false);
  ASSERT_TRUE(panels.ok()) << panels.error();
  ASSERT_EQ(panels->size(), 1u);
  const PoleZeroPanel& p = panels->front();
  EXPECT_EQ(p.name, "");
  // One pole per state. The -1 counts twice, which the lookups below cannot tell from once.
  EXPECT_EQ(p.poles.size(), 4u);
  for (C pole : {C(-1), C(-3), C(-5)}) EXPECT_TRUE(holds(p.poles, pole));
  // The transmission zero at 1 no channel has, and the unseen mode's -5.
  ASSERT_EQ(p.zeros.size(), 2u);
  // The determinant of the transfer matrix is (1 - s)/((s + 1)^2 (s + 3)), which is 0 at s = 1.
  EXPECT_TRUE(holds(p.zeros, C(1)));
  EXPECT_TRUE(holds(p.zeros, C(-5)));
}

TEST(PoleZeroPanels, ShowEachChannelsTransferFunction) {
  // Named in the opposite order to the panels expected below, so the order asked for cannot pass
  // for the right one.
  Result<ChannelChoice> some = chooseChannels({"Y/D", "U/R"}, {"R", "D"}, {"Y", "U"});
  Result<std::vector<PoleZeroPanel>> panels = poleZeroPanels(twoByTwo(), *some, true);
  ASSERT_TRUE(panels.ok()) << panels.error();
  ASSERT_EQ(panels->size(), 2u);
  // By input, then by output: U/R, then Y/D.
  EXPECT_EQ((*panels)[0].name, "U/R");
  EXPECT_EQ((*panels)[0].poles.size(), 1u);
  EXPECT_TRUE(holds((*panels)[0].poles, C(-1)));
  EXPECT_TRUE((*panels)[0].zeros.empty());
  // Four states less the one pole that U/R keeps.
  EXPECT_EQ((*panels)[0].hiddenModes, 3);
  EXPECT_EQ((*panels)[1].name, "Y/D");
  EXPECT_TRUE(holds((*panels)[1].poles, C(-3)));
  EXPECT_EQ((*panels)[1].hiddenModes, 3);
}

// Seventeen significant digits let any double be read back exactly, which is why 0.1 comes out so
// long. The empty name is written as "all", and the hidden count of 2 appears nowhere.
TEST(PoleZeroPanels, WriteEveryRootAsARowOfExactNumbers) {
  std::vector<PoleZeroPanel> panels = {{"", {C(-1, 2), C(-1, -2)}, {C(-3)}, 0},
                                       {"Y/R", {C(0.1)}, {}, 2}};
  std::ostringstream out;
  writePoleZeroCsv(out, panels);
  EXPECT_EQ(out.str(),
            "panel,kind,re,im\nall,pole,-1,2\nall,pole,-1,-2\nall,zero,-3,0\nY/R,pole,"
            "0.10000000000000001,0\n");
}

}  // namespace
