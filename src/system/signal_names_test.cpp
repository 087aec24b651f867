#include "system/signal_names.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "diagram/block.h"

namespace {

using Names = std::vector<std::string>;

StateSpace sized(int n, int m, int p) {
  return {Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, m), Eigen::MatrixXd::Zero(p, n),
          Eigen::MatrixXd::Zero(p, m)};
}

TEST(SignalNames, NumbersTheSignalsWithoutADiagram) {
  SignalNames names = defaultNames(sized(3, 2, 1));
  EXPECT_EQ(names.inputs, (Names{"u1", "u2"}));
  EXPECT_EQ(names.outputs, (Names{"y1"}));
  EXPECT_EQ(names.states, (Names{"x1", "x2", "x3"}));
  EXPECT_TRUE(defaultNames(sized(0, 1, 1)).states.empty());
}

// A diagram of every kind, in an order unlike the signal flow: states follow
// the FUNCTION statements, inputs and outputs their own statements.
TEST(SignalNames, TakesTheNamesFromTheDiagramInStatementOrder) {
  Blocks blocks;
  auto function = [&blocks](const std::string& name, int degree) {
    auto block = std::make_unique<FunctionBlock>(name);
    block->p = std::make_unique<Factors>();
    for (int k = 0; k < degree; ++k) block->p->add(Factor(kIntegrator, {}), std::cerr);
    blocks.append(std::move(block));
  };
  blocks.append(std::make_unique<OutputBlock>("Y"));
  function("H", 1);
  blocks.append(std::make_unique<InputBlock>("R"));
  blocks.append(std::make_unique<SummerBlock>("E"));
  function("K", 0);
  function("G", 2);
  blocks.append(std::make_unique<OutputBlock>("U"));
  blocks.append(std::make_unique<InputBlock>("D"));

  SignalNames names = diagramNames(blocks);
  EXPECT_EQ(names.inputs, (Names{"R", "D"}));
  EXPECT_EQ(names.outputs, (Names{"Y", "U"}));
  EXPECT_EQ(names.states, (Names{"H.x1", "G.x1", "G.x2"}));
  EXPECT_TRUE(namesFit(names, "d.dia", sized(3, 2, 2), "s.mat").ok());
}

TEST(SignalNames, NamesBothSidesOfAMismatch) {
  SignalNames names{{"R"}, {"Y"}, {"G.x1", "G.x2"}};
  EXPECT_EQ(namesFit(names, "servo.dia", sized(3, 1, 1), "servo.mat").error(),
            "servo.dia gives 2 states, 1 input and 1 output, but servo.mat holds 3 states, "
            "1 input and 1 output");
  EXPECT_EQ(namesFit(names, "servo.dia", sized(2, 2, 1), "x.mat").error(),
            "servo.dia gives 2 states, 1 input and 1 output, but x.mat holds 2 states, "
            "2 inputs and 1 output");
  EXPECT_EQ(namesFit(names, "servo.dia", sized(2, 1, 0), "x.mat").error(),
            "servo.dia gives 2 states, 1 input and 1 output, but x.mat holds 2 states, "
            "1 input and 0 outputs");
}

}  // namespace
