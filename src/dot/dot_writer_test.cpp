/*
 * Builds small diagrams by hand in a fixture and compares the DOT text that writeDot gives for
 * them. A test adds blocks, sets their input pointers and signs, gives function blocks their
 * factors, and then calls dot(). The graph and the notes go to separate streams, so a test can
 * check that a message stays out of the drawing.
 */
#include "dot/dot_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A diagram built block by block, without the parser.
class DotWriter : public testing::Test {
 protected:
  // The unique_ptr moves into the list, which then owns the block, so the pointer is fetched again
  // by name. Names differ within each test, which keeps that lookup unambiguous.
  template <class Kind>
  Block* add(const std::string& name) {
    blocks.append(std::make_unique<Kind>(name));
    return blocks.find(name);
  }

  // The arrow comes from i1 alone; writeDot does not read toBlock. Summer inputs are set by hand
  // instead, since each also needs a sign to be drawn.
  static void connect(Block* from, Block* to) {
    to->i1 = from;
    from->toBlock = to;
  }

  // Replaces the block's factors. Messages from adding them go to a local stream, so that notes
  // holds just what drawing writes.
  static void give(Block* function, const std::vector<Factor>& factors) {
    function->p = std::make_unique<Factors>();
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
  s->i1 = r;
  s->sign1 = 1;
  s->i2 = p;
  s->sign2 = -1;
  connect(s, p);
  connect(p, y);
  // A pole at -1 with no imaginary part gives the denominator s + 1.
  give(p, {Factor(kPole, {-1, 0})});
  // The nodes come first in list order, then the edges grouped by the block they enter, so both
  // arrows into S precede the one from S to P.
  EXPECT_EQ(dot(),
            "digraph diagram {\n"
            "  rankdir=LR;\n"
            "  \"R\" [shape=plain];\n"
            "  \"S\" [shape=circle, margin=0, label=<<table border=\"0\" cellborder=\"0\" "
            "cellspacing=\"0\" cellpadding=\"1\"><tr><td></td><td></td><td></td></tr>"
            "<tr><td port=\"w\"><font point-size=\"16\">+</font></td><td>S</td><td></td></tr>"
            "<tr><td></td><td port=\"s\"><font point-size=\"16\">-</font></td><td></td></tr>"
            "</table>>];\n"
            "  \"P\" [shape=box, label=<<table border=\"0\" cellborder=\"0\" cellspacing=\"0\">"
            "<tr><td><font point-size=\"11\"><b>P</b></font></td></tr>"
            "<tr><td>1 / (s + 1)</td></tr></table>>];\n"
            "  \"Y\" [shape=plain];\n"
            "  \"R\" -> \"S\":w;\n"
            "  \"P\" -> \"S\":s;\n"
            "  \"S\" -> \"P\";\n"
            "  \"P\" -> \"Y\";\n"
            "}\n");
  EXPECT_EQ(notes.str(), "");
}

// Each input of a summer has a port and a sign cell of its own, so that two
// signs can never be drawn on top of each other, even for one block named
// twice or a summer fed by a summer.
TEST_F(DotWriter, GivesEverySummerInputItsOwnPortAndSkipsUnusedOnes) {
  Block* a = add<InputBlock>("a");
  Block* inner = add<SummerBlock>("inner");
  Block* outer = add<SummerBlock>("outer");
  Block* open = add<SummerBlock>("open");
  inner->i1 = a;
  inner->sign1 = -1;
  outer->i1 = inner;
  outer->sign1 = 1;
  outer->i2 = a;
  outer->sign2 = -1;
  outer->i3 = a;
  outer->sign3 = 1;
  // A sign without a block still draws its cell, but no arrow; a block without a sign draws
  // neither.
  open->sign1 = 1;  // its input is not connected
  open->i2 = a;     // not in use: sign 0
  std::string graph = dot();
  // The closing brace is part of the search, so no further edge can follow these four.
  EXPECT_NE(graph.find("  \"a\" -> \"inner\":w;\n"
                       "  \"inner\" -> \"outer\":w;\n"
                       "  \"a\" -> \"outer\":s;\n"
                       "  \"a\" -> \"outer\":n;\n"
                       "}\n"),
            std::string::npos)
      << graph;
  // The table runs from top to bottom, so the third input's cell comes first, then the first
  // input's, then the second's.
  EXPECT_NE(graph.find("<tr><td></td><td port=\"n\"><font point-size=\"16\">+</font></td>"
                       "<td></td></tr><tr><td port=\"w\"><font point-size=\"16\">+</font></td>"
                       "<td>outer</td><td></td></tr><tr><td></td><td port=\"s\">"
                       "<font point-size=\"16\">-</font></td><td></td></tr>"),
            std::string::npos)
      << graph;
  EXPECT_EQ(graph.find("-> \"open\""), std::string::npos) << graph;
  EXPECT_NE(graph.find("<tr><td></td><td></td><td></td></tr><tr><td port=\"w\">"
                       "<font point-size=\"16\">+</font></td><td>open</td><td></td></tr>"
                       "<tr><td></td><td></td><td></td></tr>"),
            std::string::npos)
      << graph;
}

TEST_F(DotWriter, WrapsLongTransferFunctionsAndRaisesPowers) {
  Block* g = add<FunctionBlock>("g");
  // Ten equal factors become one base with the exponent 10. Width is counted before powers turn
  // into sup tags: the line from "/ (s^9" to "5s^5" has 34 characters, and " + 6s^4" would make it
  // 41, over the limit of 36.
  give(g, std::vector<Factor>(10, Factor(kDenPoly, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})));
  std::string graph = dot();
  EXPECT_NE(graph.find("<tr><td>1<br/>/ (s<sup>9</sup> + 2s<sup>8</sup> + 3s<sup>7</sup> + "
                       "4s<sup>6</sup> + 5s<sup>5</sup><br/>+ 6s<sup>4</sup> + 7s<sup>3</sup> + "
                       "8s<sup>2</sup> + 9s + 10)<sup>10</sup></td></tr>"),
            std::string::npos)
      << graph;
}

TEST_F(DotWriter, QuotesNamesThatAreDotKeywords) {
  Block* node = add<InputBlock>("node");
  Block* graph = add<OutputBlock>("graph");
  connect(node, graph);
  std::string text = dot();
  EXPECT_NE(text.find("  \"node\" [shape=plain];\n  \"graph\" [shape=plain];\n"
                      "  \"node\" -> \"graph\";\n"),
            std::string::npos)
      << text;
}

TEST_F(DotWriter, KeepsTransferFunctionMessagesOutOfTheGraph) {
  Block* g = add<FunctionBlock>("g");
  give(g, {Factor(kDenQuad, {0.5, 0})});
  std::string graph = dot();
  // The exact match also shows that the message is written once, although the factors are walked
  // twice, once for each side of the fraction.
  EXPECT_EQ(notes.str(), "\n\n omega is <= 0 in quad factor. ignored\n");
  EXPECT_EQ(graph.find("omega"), std::string::npos);
  // With its one factor skipped, the denominator is empty and the label is a bare 1 without a
  // slash.
  EXPECT_NE(graph.find("<tr><td>1</td></tr>"), std::string::npos) << graph;
}

}  // namespace
