#include "dot/dot_writer.h"

#include <string>

#include "dot/transfer_text.h"

namespace {

// Block names are letters and digits, but a name such as "node" or "graph" is
// a DOT keyword unless it is quoted.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Where the inputs of a summer enter its circle, by input number: the first
// from the left, as the forward path usually runs, the second from below, as
// feedback usually returns, the third from above. Each sign sits in its own
// cell next to its port, so signs never meet each other or an arrow.
const char* const kSummerPorts[3] = {"w", "s", "n"};

int summerSign(const Block& block, int input) {
  return input == 0 ? block.sign1 : input == 1 ? block.sign2 : block.sign3;
}

std::string signCell(const Block& block, int input) {
  int sign = summerSign(block, input);
  if (sign == 0) return "<td></td>";
  return std::string("<td port=\"") + kSummerPorts[input] + "\"><font point-size=\"16\">" +
         Block::signChar(sign) + "</font></td>";
}

std::string summerLabel(const Block& block) {
  return "<<table border=\"0\" cellborder=\"0\" cellspacing=\"0\" cellpadding=\"1\">"
         "<tr><td></td>" +
         signCell(block, 2) + "<td></td></tr><tr>" + signCell(block, 0) + "<td>" + block.name +
         "</td><td></td></tr><tr><td></td>" + signCell(block, 1) + "<td></td></tr></table>>";
}

// "s^2" as Graphviz shows a power: s<sup>2</sup>.
std::string withSuperscripts(const std::string& line) {
  std::string html;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '^') {
      html += line[i];
      continue;
    }
    size_t end = line.find_first_not_of("0123456789", i + 1);
    if (end == std::string::npos) end = line.size();
    html += "<sup>" + line.substr(i + 1, end - i - 1) + "</sup>";
    i = end - 1;
  }
  return html;
}

// The block's name above its transfer function, wrapped and centred line by line.
std::string functionLabel(const Block& block, std::ostream& notes) {
  std::string text = block.p ? transferText(*block.p, notes) : "?";
  std::string lines;
  for (const std::string& line : wrapText(text, kLabelWidth)) {
    if (!lines.empty()) lines += "<br/>";
    lines += withSuperscripts(line);
  }
  return "<<table border=\"0\" cellborder=\"0\" cellspacing=\"0\">"
         "<tr><td><font point-size=\"11\"><b>" +
         block.name + "</b></font></td></tr><tr><td>" + lines + "</td></tr></table>>";
}

void writeNode(std::ostream& out, const Block& block, std::ostream& notes) {
  out << "  " << quoted(block.name) << " [";
  switch (block.kind) {
    case kInputKind:
    case kOutputKind:
      out << "shape=plain";
      break;
    case kSummerKind:
      out << "shape=circle, margin=0, label=" << summerLabel(block);
      break;
    case kFunctionKind:
      out << "shape=box, label=" << functionLabel(block, notes);
      break;
  }
  out << "];\n";
}

void writeEdge(std::ostream& out, const Block* from, const Block& to, const char* port) {
  if (from == nullptr) return;
  out << "  " << quoted(from->name) << " -> " << quoted(to.name);
  if (port != nullptr) out << ":" << port;
  out << ";\n";
}

// A summer's fourth input and any later one has no cell of its own: its sign
// goes with its arrow.
void writeSignedEdge(std::ostream& out, const SummerInput& input, const Block& to) {
  if (input.from == nullptr) return;
  out << "  " << quoted(input.from->name) << " -> " << quoted(to.name) << " [headlabel=\""
      << Block::signChar(input.sign) << "\", labelfontsize=16];\n";
}

void writeEdges(std::ostream& out, const Block& block) {
  switch (block.kind) {
    case kSummerKind: {
      const Block* from[3] = {block.i1, block.i2, block.i3};
      for (int input = 0; input < 3; ++input) {
        if (summerSign(block, input) != 0) writeEdge(out, from[input], block, kSummerPorts[input]);
      }
      for (const SummerInput& input : block.moreInputs) writeSignedEdge(out, input, block);
      break;
    }
    case kFunctionKind:
    case kOutputKind:
      writeEdge(out, block.i1, block, nullptr);
      break;
  }
}

}  // namespace

void writeDot(std::ostream& out, const Blocks& blocks, std::ostream& notes) {
  out << "digraph diagram {\n";
  out << "  rankdir=LR;\n";
  for (const auto& block : blocks) writeNode(out, *block, notes);
  for (const auto& block : blocks) writeEdges(out, *block);
  out << "}\n";
}
