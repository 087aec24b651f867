/*
 * Compares the DOT text with expected strings, first for single polynomials and then for whole
 * graphs. The fixture builds diagrams by hand: add puts a block in the list, connect or direct
 * assignment wires it, and give fills in its transfer function. Calling dot then returns the graph
 * as a string, while messages from multiplying out collect in notes. List order matters, because
 * nodes and edges are written in the order in which the blocks were added.
 */
#include "tools/dot_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(PolynomialLabel, WritesHighestPowerFirst) {
  struct Case {
    Polynomial ascending;
    const char* label;
  };
  // Coefficients run from the constant upwards, so {6, 5, 1} is s^2 + 5s + 6. The rows cover zero
  // terms left out, a factor of 1 dropped before s but kept as a constant, and the sign of the
  // first term written without blanks.
  const Case cases[] = {
      {{1}, "1"},
      {{0}, "0"},
      {{0, 0, 0}, "0"},
      {{-4}, "-4"},
      {{1, 1}, "s + 1"},
      {{6, 5, 1}, "s<sup>2</sup> + 5s + 6"},
      {{0, 1}, "s"},
      {{0.5, -1}, "-s + 0.5"},
      {{-1, 0, 1}, "s<sup>2</sup> - 1"},
      {{0, 0, -2}, "-2s<sup>2</sup>"},
      {{2, 0, 0, 3}, "3s<sup>3</sup> + 2"},
      {{-6, -1.5, 0.25}, "0.25s<sup>2</sup> - 1.5s - 6"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-7}, "1e-07s<sup>10</sup>"},
  };
  for (const Case& c : cases) EXPECT_EQ(polynomialLabel(c.ascending), c.label);
}

// A diagram built block by block, without the parser.
class DotWriter : public testing::Test {
 protected:
  // The list owns the block; the pointer returned is for wiring it up and must not be deleted.
  template <class Kind>
  Block* add(const std::string& name) {
    blocks.append(std::make_unique<Kind>(name));
    return blocks.find(name);
  }

  // Sets both ends of the link, although the writer draws an arrow from the receiver's i1 alone.
  static void connect(Block* from, Block* to) {
    to->i1 = from;
    from->toBlock = to;
  }

  static void give(Block* function, const std::vector<Factor>& factors) {
    function->p = std::make_unique<Factors>();
    // Messages from adding factors go to this local stream, so notes holds just what writeDot
    // produces.
    std::ostringstream out;
    for (const Factor& f : factors) function->p->add(f, out);
  }

  std::string dot() {
    std::ostringstream out;
    writeDot(out, blocks, notes);
    return out.str();
  }

  Blocks blocks;
  std::ostringstream notes;
};

TEST_F(DotWriter, DrawsUnityFeedback) {
  Block* r = add<InputBlock>("R");
  Block* s = add<SummerBlock>("S");
  Block* p = add<FunctionBlock>("P");
  Block* y = add<OutputBlock>("Y");
  // A summer is wired by hand because each input needs a sign, and connect fills i1 only.
  s->i1 = r;
  s->sign1 = 1;
  s->i2 = p;
  s->sign2 = -1;
  connect(s, p);
  connect(p, y);
  give(p, {Factor(kPole, {-1, 0})});
  // Arrows are grouped by the block they enter. S comes before P in the list, so the feedback
  // arrow from P to S precedes the one from S to P. The pole at -1 shows as s + 1.
  EXPECT_EQ(dot(),
            "digraph diagram {\n"
            "  rankdir=LR;\n"
            "  edge [labelfontsize=16];\n"
            "  \"R\" [shape=plaintext];\n"
            "  \"S\" [shape=circle];\n"
            "  \"P\" [shape=box, xlabel=\"P\", label=<<table border=\"0\" cellborder=\"0\">"
            "<tr><td>1</td></tr><hr/><tr><td>s + 1</td></tr></table>>];\n"
            "  \"Y\" [shape=plaintext];\n"
            "  \"R\" -> \"S\" [headlabel=\"+\"];\n"
            "  \"P\" -> \"S\" [headlabel=\"-\"];\n"
            "  \"S\" -> \"P\";\n"
            "  \"P\" -> \"Y\";\n"
            "}\n");
  EXPECT_EQ(notes.str(), "");
}

TEST_F(DotWriter, MultipliesOutEverySideOfATransferFunction) {
  Block* u = add<InputBlock>("u");
  Block* g = add<FunctionBlock>("g");
  connect(u, g);
  // 2 (s + 1) / (s (s^2 + 2s + 5)), the factors in mixed order.
  give(g, {Factor(kPole, {-1, 2}), Factor(kConstant, {2}), Factor(kIntegrator, {}),
           Factor(kZero, {-1, 0})});
  std::string graph = dot();
  // The pole pair -1 ± 2j gives (s + 1)^2 + 4 = s^2 + 2s + 5, and the integrator multiplies it by
  // s. The numerator is 2 times s + 1.
  EXPECT_NE(graph.find("<tr><td>2s + 2</td></tr><hr/><tr><td>s<sup>3</sup> + 2s<sup>2</sup> + "
                       "5s</td></tr>"),
            std::string::npos)
      << graph;
}

TEST_F(DotWriter, SignsEveryUsedSummerInputAndSkipsMissingOnes) {
  Block* a = add<InputBlock>("a");
  Block* b = add<InputBlock>("b");
  Block* sum = add<SummerBlock>("sum");
  Block* open = add<SummerBlock>("open");
  sum->i1 = a;
  sum->sign1 = -1;
  sum->i2 = b;
  sum->sign2 = 1;
  sum->i3 = a;
  sum->sign3 = -1;
  open->sign1 = 1;  // its input is not connected
  open->i2 = b;     // not in use: sign 0
  std::string graph = dot();
  // The closing brace in the expected text proves that no arrow follows those of sum, so open has
  // none. The two arrows from a are both kept.
  EXPECT_NE(graph.find("  \"a\" -> \"sum\" [headlabel=\"-\"];\n"
                       "  \"b\" -> \"sum\" [headlabel=\"+\"];\n"
                       "  \"a\" -> \"sum\" [headlabel=\"-\"];\n"
                       "}\n"),
            std::string::npos)
      << graph;
  EXPECT_EQ(graph.find("-> \"open\""), std::string::npos) << graph;
}

TEST_F(DotWriter, QuotesNamesThatAreDotKeywords) {
  Block* node = add<InputBlock>("node");
  Block* graph = add<OutputBlock>("graph");
  connect(node, graph);
  std::string text = dot();
  EXPECT_NE(text.find("  \"node\" [shape=plaintext];\n  \"graph\" [shape=plaintext];\n"
                      "  \"node\" -> \"graph\";\n"),
            std::string::npos)
      << text;
}

TEST_F(DotWriter, KeepsTransferFunctionMessagesOutOfTheGraph) {
  Block* g = add<FunctionBlock>("g");
  give(g, {Factor(kDenQuad, {0.5, 0})});
  std::string graph = dot();
  // The factor with omega 0 is dropped with this message, which leaves 1 over 1 and thus the label
  // 1.
  EXPECT_EQ(notes.str(), "\n\n omega is <= 0 in quad factor. ignored\n");
  EXPECT_EQ(graph.find("omega"), std::string::npos);
  EXPECT_NE(graph.find("  \"g\" [shape=box, xlabel=\"g\", label=<1>];\n"), std::string::npos)
      << graph;
}

TEST_F(DotWriter, ShowsAGainAsItsValue) {
  Block* k = add<FunctionBlock>("k");
  Block* h = add<FunctionBlock>("h");
  give(k, {Factor(kConstant, {2.5}), Factor(kConstant, {2})});
  // 3/2 is a gain too, but its denominator is not 1.
  give(h, {Factor(kConstant, {3}), Factor(kDenPoly, {2})});
  std::string graph = dot();
  // The constants multiply to 2.5 * 2 = 5 over a denominator of 1, so no fraction is drawn.
  EXPECT_NE(graph.find("  \"k\" [shape=box, xlabel=\"k\", label=<5>];\n"), std::string::npos)
      << graph;
  EXPECT_NE(graph.find("<tr><td>3</td></tr><hr/><tr><td>2</td></tr>"), std::string::npos) << graph;
}

}  // namespace
