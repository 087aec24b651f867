#include "tools/dot_writer.h"

#include <cmath>
#include <sstream>

namespace {

// Block names are letters and digits, but a name such as "node" or "graph" is
// a DOT keyword unless it is quoted.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

std::string coefficient(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// The term |c|*s^power; the caller writes its sign.
std::string term(double c, size_t power) {
  double size = std::fabs(c);
  std::string text = (power > 0 && size == 1.0) ? "" : coefficient(size);
  if (power > 0) text += "s";
  if (power > 1) text += "<sup>" + std::to_string(power) + "</sup>";
  return text;
}

std::string fractionLabel(const Block& block, std::ostream& notes) {
  if (!block.p) return "\"?\"";
  Factors f = *block.p;
  f.calcPoly(numerator, notes);
  f.calcPoly(denominator, notes);
  // A denominator of 1 is left out: a gain shows as its value.
  if (f.denPoly == Polynomial{1.0}) return "<" + polynomialLabel(f.numPoly) + ">";
  return "<<table border=\"0\" cellborder=\"0\"><tr><td>" + polynomialLabel(f.numPoly) +
         "</td></tr><hr/><tr><td>" + polynomialLabel(f.denPoly) + "</td></tr></table>>";
}

void writeNode(std::ostream& out, const Block& block, std::ostream& notes) {
  out << "  " << quoted(block.name) << " [";
  switch (block.kind) {
    case kInputKind:
    case kOutputKind:
      out << "shape=plaintext";
      break;
    case kSummerKind:
      out << "shape=circle";
      break;
    case kFunctionKind:
      out << "shape=box, xlabel=" << quoted(block.name)
          << ", label=" << fractionLabel(block, notes);
      break;
  }
  out << "];\n";
}

void writeEdge(std::ostream& out, const Block* from, const Block& to, int sign) {
  if (from == nullptr) return;
  out << "  " << quoted(from->name) << " -> " << quoted(to.name);
  if (to.kind == kSummerKind) out << " [headlabel=\"" << Block::signChar(sign) << "\"]";
  out << ";\n";
}

void writeEdges(std::ostream& out, const Block& block) {
  switch (block.kind) {
    case kSummerKind:
      if (block.sign1 != 0) writeEdge(out, block.i1, block, block.sign1);
      if (block.sign2 != 0) writeEdge(out, block.i2, block, block.sign2);
      if (block.sign3 != 0) writeEdge(out, block.i3, block, block.sign3);
      break;
    case kFunctionKind:
    case kOutputKind:
      writeEdge(out, block.i1, block, 0);
      break;
  }
}

}  // namespace

std::string polynomialLabel(const Polynomial& p) {
  std::string text;
  for (size_t power = p.size(); power-- > 0;) {
    double c = p[power];
    if (c == 0.0) continue;
    if (text.empty()) {
      text = (c < 0 ? "-" : "") + term(c, power);
    } else {
      text += (c < 0 ? " - " : " + ") + term(c, power);
    }
  }
  return text.empty() ? "0" : text;
}

void writeDot(std::ostream& out, const Blocks& blocks, std::ostream& notes) {
  out << "digraph diagram {\n";
  out << "  rankdir=LR;\n";
  // The summer signs sit at the arrow heads; the default size is hard to read.
  out << "  edge [labelfontsize=16];\n";
  for (const auto& block : blocks) writeNode(out, *block, notes);
  for (const auto& block : blocks) writeEdges(out, *block);
  out << "}\n";
}
