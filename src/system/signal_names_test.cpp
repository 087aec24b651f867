/*
 * Checks where signal names come from: the numbered defaults, a diagram, or the text matrices of a
 * MAT-file, and how a mismatch in number is worded. Systems are made of zero matrices, since only
 * their sizes matter here. MAT-file variables are built in memory by text, numbers and withCode,
 * so no file is read. Messages and notes are compared word for word, so a change of wording in the
 * code must be made here too.
 */
#include "system/signal_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "diagram/block.h"

namespace {

using Names = std::vector<std::string>;

// n is the number of states, m of inputs and p of outputs. All four matrices get fitting sizes,
// because the states are counted from a but the inputs and outputs from d.
StateSpace sized(int n, int m, int p) {
  return {Eigen::MatrixXd::Zero(n, n), Eigen::MatrixXd::Zero(n, m), Eigen::MatrixXd::Zero(p, n),
          Eigen::MatrixXd::Zero(p, m)};
}

TEST(SignalNames, NumbersTheSignalsWithoutADiagram) {
  SignalNames names = defaultNames(sized(3, 2, 1));
  EXPECT_EQ(names.inputs, (Names{"u1", "u2"}));
  EXPECT_EQ(names.outputs, (Names{"y1"}));
  EXPECT_EQ(names.states, (Names{"x1", "x2", "x3"}));
  // A system without states gets an empty list, not one that starts at x1.
  EXPECT_TRUE(defaultNames(sized(0, 1, 1)).states.empty());
}

// A diagram of every kind, in an order unlike the signal flow: states follow
// the FUNCTION statements, inputs and outputs their own statements.
TEST(SignalNames, TakesTheNamesFromTheDiagramInStatementOrder) {
  Blocks blocks;
  auto function = [&blocks](const std::string& name, int degree) {
    auto block = std::make_unique<FunctionBlock>(name);
    block->p = std::make_unique<Factors>();
    // Each integrator factor stands for one state, so degree 2 yields G.x1 and G.x2 below, and
    // degree 0 yields no state name for K.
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
  // R and D stand apart in the diagram, with other blocks between them, yet come out side by side
  // in statement order.
  EXPECT_EQ(names.inputs, (Names{"R", "D"}));
  EXPECT_EQ(names.outputs, (Names{"Y", "U"}));
  EXPECT_EQ(names.states, (Names{"H.x1", "G.x1", "G.x2"}));
  EXPECT_TRUE(namesFit(names, "d.dia", sized(3, 2, 2), "s.mat").ok());
}

TEST(SignalNames, NamesBothSidesOfAMismatch) {
  SignalNames names{{"R"}, {"Y"}, {"G.x1", "G.x2"}};
  // The three calls differ from the names in one count each: states, then inputs, then outputs.
  // The last also covers the plural after zero.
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

// A text matrix `name` of `rows`, padded with blanks as MATLAB pads them.
MatVariable text(const std::string& name, const std::vector<std::string>& rows) {
  size_t width = 0;
  for (const std::string& row : rows) width = std::max(width, row.size());
  MatVariable v{name, {rows.size(), width}, "char", false, true, true, {}, {}};
  // Blanks fill the whole matrix first, so the rows shorter than the widest end up padded. Without
  // rows the width stays 0 and the matrix is 0x0.
  v.real.assign(rows.size() * width, ' ');
  for (size_t i = 0; i < rows.size(); ++i) {
    for (size_t j = 0; j < rows[i].size(); ++j) {
      // The cast to unsigned char keeps bytes from 0x80 up positive where char is signed.
      // Characters are placed column by column, as textRows reads them.
      v.real[i + j * rows.size()] = static_cast<unsigned char>(rows[i][j]);
    }
  }
  return v;
}

MatVariable numbers(const std::string& name, size_t rows, size_t cols) {
  return {name, {rows, cols}, "double", false, true, false, std::vector<double>(rows * cols), {}};
}

// Works on a copy, so goodStates can serve several cases. The index counts down the columns: in a
// matrix of two rows, 0 is the first character of the first row and 1 that of the second.
MatVariable withCode(MatVariable v, size_t at, double code) {
  v.real[at] = code;
  return v;
}

// Of a system of 2 states, 1 input and 2 outputs, which names the file's
// variables give, and the notes about those it does not use.
TEST(FileNames, TakesEachTextMatrixThatFitsAndNotesTheOthers) {
  const MatVariable goodInputs = text("inputs", {"Ref"});
  const MatVariable goodOutputs = text("outputs", {"Y", "Speed"});
  const MatVariable goodStates = text("states", {"P.x1", "P.x2"});
  struct Case {
    const char* what;
    std::vector<MatVariable> variables;
    SignalNames names;
    std::vector<std::string> notes;
  };
  // These are the defaults for the system of sized(2, 1, 2) used in the loop; a case that refuses
  // a variable expects its part of them.
  const SignalNames defaults{{"u1"}, {"y1", "y2"}, {"x1", "x2"}};
  // Notes are expected in the order inputs, outputs, states, whatever the order of the variables.
  // In the last case 0xe9 becomes the bytes c3 a9 and 0x3c9 becomes cf 89. Its first literal is
  // split before "ef" because both letters are hex digits and would be taken into the escape.
  const Case cases[] = {
      {"all three",
       {goodInputs, goodOutputs, goodStates},
       {{"Ref"}, {"Y", "Speed"}, {"P.x1", "P.x2"}},
       {}},
      {"none", {numbers("a", 2, 2)}, defaults, {}},
      {"too many rows",
       {text("inputs", {"R", "D"}), goodOutputs},
       {{"u1"}, {"Y", "Speed"}, {"x1", "x2"}},
       {"inputs holds 2 names, but the system has 1 input; not used"}},
      {"too few rows",
       {goodInputs, text("states", {"P.x1"})},
       {{"Ref"}, {"y1", "y2"}, {"x1", "x2"}},
       {"states holds 1 name, but the system has 2 states; not used"}},
      {"numbers, not text",
       {numbers("states", 2, 1)},
       defaults,
       {"states is a double array, not a text matrix; not used"}},
      {"a cell array",
       {MatVariable{"outputs", {1, 2}, "cell", false, false, false, {}, {}}},
       defaults,
       {"outputs is a cell array, not a text matrix; not used"}},
      {"a blank row",
       {text("outputs", {"Y", " "})},
       defaults,
       {"outputs has a blank row 2; not used"}},
      {"a comma",
       {text("outputs", {"Y", "a,b"})},
       defaults,
       {"outputs has a character in row 2 that no name may hold; not used"}},
      {"a double quote",
       {text("inputs", {"\"R"})},
       defaults,
       {"inputs has a character in row 1 that no name may hold; not used"}},
      {"a control character",
       {withCode(text("inputs", {"Rx"}), 1, 27)},
       defaults,
       {"inputs has a character in row 1 that no name may hold; not used"}},
      {"a code that is no character",
       {withCode(text("inputs", {"Rx"}), 1, 65.5), withCode(goodStates, 0, 0xd800)},
       defaults,
       {"inputs has a character in row 1 that no name may hold; not used",
        "states has a character in row 1 that no name may hold; not used"}},
      {"blanks within a name and letters beyond ASCII",
       {text("outputs", {"Motor speed", "Y"}), withCode(text("inputs", {"Ref"}), 0, 0xe9),
        withCode(goodStates, 0, 0x3c9)},
       {{"\xc3\xa9"
         "ef"},
        {"Motor speed", "Y"},
        {"\xcf\x89.x1", "P.x2"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case, since fileNames only appends to it.
    std::vector<std::string> notes;
    const SignalNames names = fileNames(c.variables, sized(2, 1, 2), notes);
    EXPECT_EQ(names.inputs, c.names.inputs);
    EXPECT_EQ(names.outputs, c.names.outputs);
    EXPECT_EQ(names.states, c.names.states);
    EXPECT_EQ(notes, c.notes);
  }
}

// A system without states takes a 0x0 text matrix, as zorvante writes it; a
// row of nothing is a name too many.
TEST(FileNames, NoStatesTakeAnEmptyTextMatrix) {
  std::vector<std::string> notes;
  SignalNames names = fileNames({text("states", {}), text("inputs", {"u"})}, sized(0, 1, 1), notes);
  EXPECT_TRUE(names.states.empty());
  EXPECT_EQ(names.inputs, Names{"u"});
  // The default list of states is empty too, so only the absence of a note shows that the 0x0
  // matrix was accepted.
  EXPECT_TRUE(notes.empty());

  // One row of no columns. The row count is checked before blank rows, so the note speaks of 1
  // name and not of a blank row.
  MatVariable oneEmptyRow{"states", {1, 0}, "char", false, true, true, {}, {}};
  names = fileNames({oneEmptyRow}, sized(0, 1, 1), notes);
  EXPECT_TRUE(names.states.empty());
  EXPECT_EQ(notes,
            std::vector<std::string>{"states holds 1 name, but the system has 0 states; not used"});
}

}  // namespace
