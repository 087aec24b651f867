/*
 * Joins the modes of a system to the names of its signals and blocks and reports them as text or
 * JSON. modesReport does the matching: it compares each mode with the poles and zeros of the
 * diagram's function blocks and picks the states that take part in it. droppedSentences words the
 * modes a minimal realisation leaves out, and both writers use it, so text and JSON tell the same
 * story. Signal and state names are looked up by position, so their order must be that of the
 * reach and participation lists.
 */
#include "show/modes_report.h"

#include <cmath>
#include <sstream>

#include "analysis/eigenvalues.h"
#include "diagram/block.h"
#include "format/number_text.h"

namespace {

using Json = nlohmann::ordered_json;
using Complex = std::complex<double>;

// A state's participation from which it counts as carrying a mode.
constexpr double kCarries = 0.1;
// How near a block's zero must lie to a mode, of the mode's size (or 1).
constexpr double kCancels = 1e-6;

// The roots of p0 + p1 s + ... (ascending), its leading zeros dropped.
std::vector<Complex> roots(Polynomial p) {
  while (!p.empty() && p.back() == 0.0) p.pop_back();
  // The size is made signed before 1 is taken off, so a polynomial with no terms left gives -1
  // and, like a constant, has no roots.
  const Eigen::Index d = static_cast<Eigen::Index>(p.size()) - 1;
  if (d < 1) return {};
  Eigen::MatrixXd companion = Eigen::MatrixXd::Zero(d, d);
  // The first row holds the negated coefficients over the leading one, which is not zero after the
  // trimming, and ones stand below the diagonal. The eigenvalues are then the roots: 2 + 3s + s^2
  // gives the rows (-3, -2) and (1, 0), with eigenvalues -1 and -2.
  for (Eigen::Index k = 0; k < d; ++k) companion(0, k) = -p[d - 1 - k] / p[d];
  for (Eigen::Index k = 1; k < d; ++k) companion(k, k - 1) = 1.0;
  // If the eigenvalues cannot be found the list is empty, so the block simply matches no mode.
  return eigenvalues(companion).value_or(std::vector<Complex>{});
}

struct BlockRoots {
  std::string block;
  std::vector<Complex> zeros, poles;
};

std::vector<BlockRoots> functionRoots(const Blocks& blocks) {
  std::vector<BlockRoots> result;
  // Takes whatever messages calcPoly writes, so they do not mix with the report.
  std::ostringstream unheard;
  for (const auto& block : blocks) {
    if (block->kind != kFunctionKind || !block->p) continue;
    block->p->calcPoly(numerator, unheard);
    block->p->calcPoly(denominator, unheard);
    result.push_back({block->name, roots(block->p->numPoly), roots(block->p->denPoly)});
  }
  return result;
}

bool hasRootAt(const std::vector<Complex>& roots, Complex value) {
  // The tolerance grows with the mode but never falls below 1e-6: a mode at -1000 accepts roots
  // within 0.001, one at 0.01 within 0.000001.
  const double near = kCancels * std::max(1.0, std::abs(value));
  for (const Complex& r : roots) {
    if (std::abs(r - value) <= near) return true;
  }
  return false;
}

// G from G.x1, "" from x1.
std::string blockOf(const std::string& state) {
  // The last dot is the one that counts, so a block name may itself hold dots: A.B.x1 belongs to
  // A.B.
  const size_t dot = state.rfind('.');
  return dot == std::string::npos ? "" : state.substr(0, dot);
}

std::string modeText(Complex v, int digits, bool pair) {
  if (v.imag() == 0.0) return numberText(v.real(), digits);
  // A pair is written once with both signs; otherwise the sign of this value's own imaginary part
  // is used.
  const std::string sign = pair ? " ± " : v.imag() > 0 ? " + " : " - ";
  return numberText(v.real(), digits) + sign + numberText(std::abs(v.imag()), digits) + "j";
}

const char* reachText(Reach r) {
  return r == Reach::kYes ? "yes" : r == Reach::kNo ? "no" : "uncertain";
}

std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (size_t k = 0; k < parts.size(); ++k) text += (k > 0 ? between : "") + parts[k];
  return text;
}

// The names whose reach is no.
std::vector<std::string> outOfReach(const std::vector<Reach>& reach,
                                    const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (size_t k = 0; k < reach.size(); ++k) {
    // An uncertain reach is left out, so the sentences name only signals for which the answer is a
    // definite no.
    if (reach[k] == Reach::kNo) out.push_back(names[k]);
  }
  return out;
}

// The block whose pole the mode is: of the diagram's blocks with a pole
// there, the one whose states take most part in it (in a loop every state
// may take part); else the block of the state that takes most part.
std::string poleOf(const Mode& mode, const SignalNames& names,
                   const std::vector<BlockRoots>& blocks) {
  std::string best;
  // Starting below zero lets a state with no participation still name its block. The strict
  // comparison below keeps the first of equal states.
  double most = -1.0;
  for (size_t k = 0; k < mode.participation.size(); ++k) {
    const std::string block = blockOf(names.states[k]);
    bool owns = false;
    for (const BlockRoots& b : blocks)
      owns = owns || (b.block == block && hasRootAt(b.poles, mode.value));
    if (owns && mode.participation[k] > most) {
      best = block;
      most = mode.participation[k];
    }
  }
  // Without a diagram no block owns the mode, and the search goes on to the state with the largest
  // share. Shares 0.05 and 1 for C.x1 and G.x1 then give G, while plain names such as x2 give an
  // empty text.
  if (!best.empty() || mode.participation.empty()) return best;
  size_t top = 0;
  for (size_t k = 1; k < mode.participation.size(); ++k) {
    if (mode.participation[k] > mode.participation[top]) top = k;
  }
  return blockOf(names.states[top]);
}

}  // namespace

ModesReport modesReport(const Modes& modes, const SignalNames& names, const Blocks* blocks) {
  // The order of the system is taken as the number of state names, so names must hold one for each
  // state.
  ModesReport report{static_cast<int>(names.states.size()), modes.minimalOrder, {}, names};
  const std::vector<BlockRoots> roots = blocks ? functionRoots(*blocks) : std::vector<BlockRoots>{};
  for (const Mode& mode : modes.modes) {
    NamedMode named{mode, {}, poleOf(mode, names, roots), {}};
    for (size_t k = 0; k < mode.participation.size(); ++k) {
      // The limit itself counts: a share of 0.1 is listed and one of 0.05 is not.
      if (mode.participation[k] >= kCarries) named.states.push_back(names.states[k]);
    }
    // Every block with a zero at the mode is listed, whether or not the mode is dropped; without a
    // diagram the list stays empty.
    for (const BlockRoots& block : roots) {
      if (hasRootAt(block.zeros, mode.value)) named.cancelledBy.push_back(block.block);
    }
    report.modes.push_back(named);
  }
  return report;
}

std::vector<std::string> droppedSentences(const ModesReport& report, int digits) {
  std::vector<std::string> sentences;
  for (const NamedMode& named : report.modes) {
    const Mode& mode = named.mode;
    // Of a complex pair only the member with the positive imaginary part gets a sentence, and
    // modeText writes it with both signs to stand for the two.
    if (mode.dropped == 0 || mode.value.imag() < 0) continue;
    std::string text = "mode " + modeText(mode.value, digits, mode.value.imag() > 0) + " (";
    text +=
        named.poleOf.empty() ? "states " + joined(named.states, ", ") : "pole of " + named.poleOf;
    for (const std::string& block : named.cancelledBy)
      text += ", cancelled by the zero of " + block;
    text += ")";
    // A repeated mode may lose only some of its copies, so the sentence says how many, as in "1 of
    // its 2 copies".
    if (mode.multiplicity > 1)
      text += ", " + std::to_string(mode.dropped) + " of its " + std::to_string(mode.multiplicity) +
              " copies,";
    const std::vector<std::string> unsteered = outOfReach(mode.fromInput, report.names.inputs);
    const std::vector<std::string> unseen = outOfReach(mode.atOutput, report.names.outputs);
    if (!unsteered.empty()) text += " cannot be steered from " + joined(unsteered, ", ");
    if (!unsteered.empty() && !unseen.empty()) text += " and";
    if (!unseen.empty()) text += " cannot be seen at " + joined(unseen, ", ");
    // Here the mode is dropped although no input or output has a definite no, so the sentence
    // gives another reason instead of ending without a verb.
    if (unsteered.empty() && unseen.empty())
      text += " is steered and seen only together with an equal mode";
    sentences.push_back(text);
  }
  return sentences;
}

void writeModesReport(std::ostream& out, const ModesReport& report, int digits) {
  for (const NamedMode& named : report.modes) {
    const Mode& mode = named.mode;
    // Each member of a complex pair has a line of its own here, so the value is written with its
    // own sign.
    out << "mode " << modeText(mode.value, digits, false);
    if (mode.multiplicity > 1) out << " (multiplicity " << mode.multiplicity << ")";
    out << ":";
    for (size_t j = 0; j < mode.fromInput.size(); ++j)
      out << " steered from " << report.names.inputs[j] << ' ' << reachText(mode.fromInput[j])
          << ';';
    for (size_t i = 0; i < mode.atOutput.size(); ++i)
      out << " seen at " << report.names.outputs[i] << ' ' << reachText(mode.atOutput[i]) << ';';
    out << " states " << joined(named.states, ", ") << '\n';
  }
  if (!report.modes.empty()) out << '\n';
  out << "minimal realisation: order " << report.minimalOrder << " of " << report.order << '\n';
  const std::vector<std::string> sentences = droppedSentences(report, digits);
  if (sentences.empty()) out << "it drops no mode\n";
  for (const std::string& s : sentences) out << "  " << s << '\n';
}

Json modesJson(const ModesReport& report) {
  // Starting from arrays makes a system without modes, inputs or outputs give empty lists; a
  // default Json value would be null.
  Json list = Json::array();
  for (const NamedMode& named : report.modes) {
    const Mode& mode = named.mode;
    Json steered = Json::array(), seen = Json::array();
    for (size_t j = 0; j < mode.fromInput.size(); ++j)
      steered.push_back(
          {{"input", report.names.inputs[j]}, {"reach", reachText(mode.fromInput[j])}});
    for (size_t i = 0; i < mode.atOutput.size(); ++i)
      seen.push_back({{"output", report.names.outputs[i]}, {"reach", reachText(mode.atOutput[i])}});
    // The two numbers of the value become an array. In this library a braced list turns into an
    // object only when each of its elements is a pair led by a string.
    list.push_back({{"value", {mode.value.real(), mode.value.imag()}},
                    {"multiplicity", mode.multiplicity},
                    {"controllable", steered},
                    {"observable", seen},
                    {"dropped", mode.dropped},
                    {"pole_of", named.poleOf.empty() ? Json(nullptr) : Json(named.poleOf)},
                    {"states", named.states},
                    {"cancelled_by", named.cancelledBy}});
  }
  // This is the object that stands under "modes" in the layout of the header, without that outer
  // key. The sentences use the long number format whatever the text report uses.
  return {{"order", report.order},
          {"minimal_order", report.minimalOrder},
          {"eigenvalues", list},
          {"dropped", droppedSentences(report, kLongDigits)}};
}
