#include "diagram/named_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagram/block_parser.h"
#include "driver/driver.h"
#include "testing/mat_records.h"
#include "testing/scratch_dir.h"
#include "text/ascii_file.h"

namespace {

using zorvante_testing::MatRecord;
using zorvante_testing::parseMatRecords;
using zorvante_testing::readBytes;
using zorvante_testing::ScratchDir;
using zorvante_testing::textRows;
using Names = std::vector<std::string>;

// One element of the written system, found by the names the file gives its
// row and column: matrix "a" by state and state, "b" by state and input, "c"
// by output and state, "d" by output and input.
struct Element {
  char matrix;
  const char* row;
  const char* col;
  double value;
};

struct Case {
  const char* what;
  const char* diagram;
  Names inputs, outputs, states;
  std::vector<Element> elements;
};

// The names against the system they are written with: statement orders
// unlike the signal flow, blocks of no state and of two, no state at all.
const Case kCases[] = {
    {"statements in an order unlike the signal flow",
     "OUTPUT Z H\nFUNCTION H D\nPOLE -5\nINPUT R\nFUNCTION G R\nPOLE -1\nPOLE -2\n"
     "INPUT D\nOUTPUT Y G\n",
     {"R", "D"},
     {"Z", "Y"},
     {"H.x1", "G.x1", "G.x2"},
     // G = 1/(s^2 + 3s + 2) in controllable canonical form, H = 1/(s + 5).
     {{'a', "H.x1", "H.x1", -5},
      {'a', "G.x1", "G.x2", 1},
      {'a', "G.x2", "G.x1", -2},
      {'a', "G.x2", "G.x2", -3},
      {'a', "H.x1", "G.x1", 0},
      {'b', "H.x1", "D", 1},
      {'b', "H.x1", "R", 0},
      {'b', "G.x2", "R", 1},
      {'b', "G.x2", "D", 0},
      {'c', "Z", "H.x1", 1},
      {'c', "Z", "G.x1", 0},
      {'c', "Y", "G.x1", 1},
      {'c', "Y", "H.x1", 0},
      {'d', "Y", "R", 0}}},
    {"a block of no state between two of one, in a loop",
     "INPUT Ref\nSUMMER E + Ref - Out\nFUNCTION A E\nPOLE -1\nFUNCTION K A\nCONSTANT 3\n"
     "FUNCTION Out K\nPOLE -2\nOUTPUT Y Out\n",
     {"Ref"},
     {"Y"},
     {"A.x1", "Out.x1"},
     // A' = -A + Ref - Out, Out' = -2 Out + 3 A.
     {{'a', "A.x1", "A.x1", -1},
      {'a', "A.x1", "Out.x1", -1},
      {'a', "Out.x1", "A.x1", 3},
      {'a', "Out.x1", "Out.x1", -2},
      {'b', "A.x1", "Ref", 1},
      {'c', "Y", "Out.x1", 1}}},
    {"no FUNCTION block",
     "INPUT u\nINPUT v\nSUMMER s + u - v\nOUTPUT x u\nOUTPUT y s\n",
     {"u", "v"},
     {"x", "y"},
     {},
     {{'d', "x", "u", 1}, {'d', "x", "v", 0}, {'d', "y", "u", 1}, {'d', "y", "v", -1}}},
};

class DiagramNames : public testing::Test {
 protected:
  void SetUp() override { theBlocks.clear(); }
  void TearDown() override { theBlocks.clear(); }

  void parse(const std::string& text) {
    std::ostringstream messages;
    auto file = std::make_unique<ASCIIFile>(text, messages);
    BlockParser parser(nBlockKeys, blockKeys, messages);
    ASSERT_TRUE(parser.execute(*file)) << messages.str();
  }

  ScratchDir dir;
};

size_t position(const Names& names, const std::string& name) {
  const auto at = std::find(names.begin(), names.end(), name);
  EXPECT_NE(at, names.end()) << name;
  return static_cast<size_t>(at - names.begin());
}

// Rows of a text matrix without the blanks that pad them.
Names trimmed(const Names& rows) {
  Names names;
  for (const std::string& row : rows) names.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  return names;
}

TEST_F(DiagramNames, NameTheRowsAndColumnsOfTheWrittenSystem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    theBlocks.clear();
    parse(c.diagram);
    const SignalNames names = diagramNames(theBlocks);
    EXPECT_EQ(names.inputs, c.inputs);
    EXPECT_EQ(names.outputs, c.outputs);
    EXPECT_EQ(names.states, c.states);

    std::ostringstream out;
    const std::string mat = dir.file("names.mat");
    ASSERT_EQ(theBlocks.generateStateEquations(mat, out, std::nullopt, &names),
              Generation::kGenerated)
        << out.str();
    auto records = parseMatRecords(readBytes(mat), true);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 7u);
    const MatRecord* matrices[4];
    for (int k = 0; k < 4; ++k) matrices[k] = &(*records)[k];
    // The names as the file gives them, not as the diagram does.
    const Names inputs = trimmed(textRows((*records)[4]));
    const Names outputs = trimmed(textRows((*records)[5]));
    const Names states = trimmed(textRows((*records)[6]));
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(outputs, c.outputs);
    EXPECT_EQ(states, c.states);
    ASSERT_EQ(static_cast<size_t>(matrices[0]->value.rows()), states.size());
    ASSERT_EQ(static_cast<size_t>(matrices[3]->value.cols()), inputs.size());
    ASSERT_EQ(static_cast<size_t>(matrices[3]->value.rows()), outputs.size());

    for (const Element& e : c.elements) {
      const bool byState[4][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
      const int k = e.matrix - 'a';
      const size_t i = position(byState[k][0] ? states : outputs, e.row);
      const size_t j = position(byState[k][1] ? states : inputs, e.col);
      EXPECT_DOUBLE_EQ(matrices[k]->value(i, j), e.value)
          << e.matrix << "(" << e.row << ", " << e.col << ")";
    }
  }
}

// A FUNCTION block without factor lines has no states to name.
TEST_F(DiagramNames, BlockWithoutFactorsHasNoStates) {
  theBlocks.append(std::make_unique<InputBlock>("R"));
  theBlocks.append(std::make_unique<FunctionBlock>("G"));
  theBlocks.append(std::make_unique<OutputBlock>("Y"));
  const SignalNames names = diagramNames(theBlocks);
  EXPECT_EQ(names.inputs, Names{"R"});
  EXPECT_EQ(names.outputs, Names{"Y"});
  EXPECT_TRUE(names.states.empty());
}

}  // namespace
