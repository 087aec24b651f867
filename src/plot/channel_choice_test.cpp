/*
 * Checks the choice of channels, its error texts, the panel limit and the reduced system against
 * small hand-worked cases. Most tests share one set of three inputs and two outputs, whose unequal
 * sizes make swapped indices show. The limit tests build longer name lists of their own, and the
 * last test feeds a choice into chosenSystem to check that both agree on the order.
 */
#include "plot/channel_choice.h"

#include <gtest/gtest.h>

#include "testing/matrix_builder.h"

namespace {

using zorvante_testing::fromRows;

const std::vector<std::string> kInputs = {"R", "D", "N"};
const std::vector<std::string> kOutputs = {"Y", "U"};

// "OUT/IN@row,column" for each chosen channel, in order.
std::vector<std::string> described(const ChannelChoice& choice) {
  std::vector<std::string> text;
  for (const ChosenChannel& c : choice.channels) {
    // Ties the three views of a channel together: its name, its system indices, and its grid
    // position looked up in the chosen outputs and inputs.
    EXPECT_EQ(c.name, kOutputs[c.output] + "/" + kInputs[c.input]);
    EXPECT_EQ(choice.outputs[c.row], c.output);
    EXPECT_EQ(choice.inputs[c.column], c.input);
    text.push_back(c.name + "@" + std::to_string(c.row) + "," + std::to_string(c.column));
  }
  return text;
}

TEST(ChooseChannels, KeepsTheSystemsOrderWhateverTheOrderAsked) {
  struct Case {
    std::vector<std::string> asked;
    std::vector<std::string> chosen;
    int cells;
  };
  // In the third case the rows are Y, U and the columns R, N, so U/N lands at 1,1 although it was
  // asked first, and the grid has 4 cells for 2 channels.
  const Case cases[] = {
      // All of them: by input, then by output, as the CSV goes.
      {{}, {"Y/R@0,0", "U/R@1,0", "Y/D@0,1", "U/D@1,1", "Y/N@0,2", "U/N@1,2"}, 6},
      {{"U/N"}, {"U/N@0,0"}, 1},
      // Twice is once; the grid is the outputs and inputs that have one.
      {{"U/N", "Y/R", "U/N"}, {"Y/R@0,0", "U/N@1,1"}, 4},
      {{"Y/N", "Y/R"}, {"Y/R@0,0", "Y/N@0,1"}, 2},
  };
  for (const Case& c : cases) {
    Result<ChannelChoice> choice = chooseChannels(c.asked, kInputs, kOutputs);
    // Stops here on failure, since the lines below dereference the result.
    ASSERT_TRUE(choice.ok()) << choice.error();
    EXPECT_EQ(described(*choice), c.chosen) << testing::PrintToString(c.asked);
    EXPECT_EQ(choice->cells(), c.cells) << testing::PrintToString(c.asked);
  }
}

TEST(ChooseChannels, SaysWhichNameIsNoSignal) {
  const struct {
    std::string asked, error;
  } cases[] = {
      {"Q/R", "--channel Q/R: no output Q (the outputs: Y, U)"},
      {"Y/Q", "--channel Y/Q: no input Q (the inputs: R, D, N)"},
      {"R/Y", "--channel R/Y: no output R (the outputs: Y, U)"},
      {"y/R", "--channel y/R: no output y (the outputs: Y, U)"},
      {"Y/R/D", "--channel Y/R/D: no input R/D (the inputs: R, D, N)"},
      {"YR", "--channel YR: expected OUT/IN, an output and an input"},
  };
  for (const auto& c : cases) {
    // A valid channel goes first, to show that one good name does not hide a bad one after it.
    Result<ChannelChoice> choice = chooseChannels({"Y/R", c.asked}, kInputs, kOutputs);
    EXPECT_EQ(choice.error(), c.error);
  }
  std::vector<std::string> many;
  // Twelve names are two over the ten that are listed, hence "and 2 more".
  for (int k = 1; k <= 12; ++k) many.push_back("u" + std::to_string(k));
  EXPECT_EQ(chooseChannels({"y/v"}, many, {"y"}).error(),
            "--channel y/v: no input v (the inputs: u1, u2, u3, u4, u5, u6, u7, u8, u9, u10 and 2 "
            "more)");
}

TEST(FitsOnePicture, TakesSixteenCellsAndNoMore) {
  // 4 by 4 is exactly the limit of 16; 5 outputs by 4 inputs make 20.
  std::vector<std::string> four = {"a", "b", "c", "d"}, five = {"a", "b", "c", "d", "e"};
  EXPECT_TRUE(fitsOnePicture(*chooseChannels({}, four, four)).ok());
  EXPECT_EQ(fitsOnePicture(*chooseChannels({}, four, five)).error(),
            "5 outputs and 4 inputs make 20 panels, more than the 16 a picture shows; choose "
            "channels with --channel OUT/IN, or use --data");
  // One output by 17 inputs is one panel too many, and also covers the singular "1 output".
  std::vector<std::string> seventeen;
  for (int k = 0; k < 17; ++k) seventeen.push_back("u" + std::to_string(k));
  EXPECT_EQ(fitsOnePicture(*chooseChannels({}, seventeen, {"y"})).error(),
            "1 output and 17 inputs make 17 panels, more than the 16 a picture shows; choose "
            "channels with --channel OUT/IN, or use --data");
  // Chosen, they fit.
  Result<ChannelChoice> chosen = chooseChannels({"e/a", "a/d"}, four, five);
  ASSERT_TRUE(chosen.ok()) << chosen.error();
  // Outputs a, e and inputs a, d span 2 by 2 cells, though two channels were asked for.
  EXPECT_EQ(chosen->cells(), 4);
  EXPECT_TRUE(fitsOnePicture(*chosen).ok());
}

TEST(ChosenSystem, KeepsTheChosenColumnsAndRows) {
  // The entries of b, c and d all differ, so a wrong row or column cannot pass unnoticed.
  StateSpace system{fromRows(2, 2, {-1, 0, 1, -2}), fromRows(2, 3, {1, 2, 3, 4, 5, 6}),
                    fromRows(2, 2, {7, 8, 9, 10}), fromRows(2, 3, {11, 12, 13, 14, 15, 16})};
  // N is asked before R, yet the columns come out as R, N: columns 0 and 2 of b, and row 1 of d
  // gives 14, 16.
  StateSpace chosen = chosenSystem(system, *chooseChannels({"U/N", "U/R"}, kInputs, kOutputs));
  EXPECT_EQ(chosen.a, system.a);
  EXPECT_EQ(chosen.b, fromRows(2, 2, {1, 3, 4, 6}));
  EXPECT_EQ(chosen.c, fromRows(1, 2, {9, 10}));
  EXPECT_EQ(chosen.d, fromRows(1, 2, {14, 16}));
}

}  // namespace
