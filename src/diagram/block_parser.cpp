/*
 * Builds a diagram by going over the same file twice, so that a statement may name a block
 * declared further down. The first pass creates the blocks in theBlocks; the second finds them by
 * name and fills in their pointers, signs and factors. Both run through executePass, which skips
 * empty and comment lines, looks up the keyword and hands its index to a function for that pass.
 * The connect functions read the rest of the current line through the parser, so the order of
 * their reads is the order of the fields.
 */
#include "diagram/block_parser.h"

#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "diagram/block.h"
#include "diagram/blocks.h"
#include "text/ascii_file.h"
#include "transfer/factor_parser.h"

namespace {

// Indexes of the parser's keyword table: block statements, then factors.
enum BlockKey {
  // These values are positions in the keyword table given to the constructor, and 0 to 3 also
  // index kBlockLabels; all three must change together.
  kInputKey = 0,
  kOutputKey = 1,
  kSummerKey = 2,
  kFunctionKey = 3,
  kFirstFactorKey = 4,
  kLastFactorKey = 13,
};

std::unique_ptr<Block> makeBlock(int whichKey, const std::string& name) {
  switch (whichKey) {
    case kInputKey:
      return std::make_unique<InputBlock>(name);
    case kOutputKey:
      return std::make_unique<OutputBlock>(name);
    case kSummerKey:
      return std::make_unique<SummerBlock>(name);
    // doPass1Line lets only 0 to 3 through, so this case stands for kFunctionKey.
    default:
      return std::make_unique<FunctionBlock>(name);
  }
}

const char* const kBlockLabels[] = {"INPUT block (", "OUTPUT block (", "SUMMER block (",
                                    "FUNCTION block ("};

// The sign messages differ from one position to the next.
const char* const kSignMessages[] = {"//ERROR:\tInvalid summer sign",
                                     "//ERROR: invalid summer sign",
                                     "//ERROR: Invalid summer sign"};

void reportExtraFields(std::ostream& out, const char* statement, const std::string& name) {
  out << "//ERROR: Extra fields in " << statement << " " << name << " statement" << std::endl;
}

// The next FromBlock, or null after the messages. The name starts empty, so
// that a name that cannot be read shows as empty.
Block* readFromBlock(BlockParser& parser, std::string& theNextName, std::ostream& out) {
  theNextName.clear();
  Block* theFromBlock = parser.getFromBlock(theNextName);
  if (!theFromBlock) out << "//ERROR: No FromBlock named \"" << theNextName << "\"" << std::endl;
  return theFromBlock;
}

// An INPUT has nothing to connect. Pass 1 reads no further than the name, so "INPUT u x" gets
// through it and is refused here.
bool connectInput(BlockParser& parser, bool debug, std::ostream& out) {
  std::string theName;
  if (!parser.getOldBlock(theName)) return false;
  if (!parser.isEmpty()) {
    reportExtraFields(out, "INPUT", theName);
    return false;
  }
  if (debug) out << "INPUT" << std::endl;
  return true;
}

bool connectOutput(BlockParser& parser, bool debug, std::ostream& out) {
  std::string theName, theNextName;
  Block* theBlock = parser.getOldBlock(theName);
  if (!theBlock) return false;
  Block* theFromBlock = readFromBlock(parser, theNextName, out);
  if (!theFromBlock) return false;
  if (debug) out << "OUTPUT FromBlock (" << theName << ") found" << std::endl;
  if (!parser.isEmpty()) {
    reportExtraFields(out, "OUTPUT", theName);
    return false;
  }
  // Set only after the whole line has been accepted.
  theBlock->i1 = theFromBlock;
  // Overwrites an earlier target: a block that feeds several others keeps the one whose statement
  // stands last in the file.
  theFromBlock->toBlock = theBlock;
  return true;
}

// The sign message of input `k` (from 0): a fourth input or a later one has
// the third's.
const char* signMessage(size_t k) { return kSignMessages[k < 3 ? k : 2]; }

// Inputs 1 to 3 in the block's own fields, any further ones after them.
void setSummerInput(Block& theBlock, size_t k, int sign, Block* theFromBlock) {
  // Tables of the fields' addresses, so that k can pick the field. From k = 3 on the input is
  // appended, which puts it in the right place only because the caller counts k upwards.
  int* const signs[] = {&theBlock.sign1, &theBlock.sign2, &theBlock.sign3};
  Block** const inputs[] = {&theBlock.i1, &theBlock.i2, &theBlock.i3};
  if (k < 3) {
    *signs[k] = sign;
    *inputs[k] = theFromBlock;
  } else {
    theBlock.moreInputs.push_back({sign, theFromBlock});
  }
}

bool connectSummer(BlockParser& parser, size_t maxInputs, bool debug, std::ostream& out) {
  std::string theName, theNextName;
  Block* theBlock = parser.getOldBlock(theName);
  if (!theBlock) return false;
  for (size_t k = 0; k < maxInputs; ++k) {
    int sign = parser.getSummerSign();
    // 0 must not reach the block, where it would mark the input as not in use.
    if (sign == 0) {
      out << signMessage(k) << std::endl;
      return false;
    }
    Block* theFromBlock = readFromBlock(parser, theNextName, out);
    if (!theFromBlock) return false;
    if (debug) out << "SUMMER FromBlock (" << theName << ") found" << std::endl;
    // Earlier pairs stay connected when a later one fails; execute then drops all the blocks.
    setSummerInput(*theBlock, k, sign, theFromBlock);
    theFromBlock->toBlock = theBlock;
    // Tested after a pair, so a summer needs at least one: "SUMMER s" fails on its first sign.
    if (parser.isEmpty()) return true;
  }
  // Reached when fields are left after maxInputs pairs, such as a fourth pair with a limit of 3.
  out << "// ERROR: extra fields in Summer statement" << std::endl;
  return false;
}

// The factor lines after the statement go to a factor parser, which leaves
// the file at the block statement that ends them.
bool connectFunction(BlockParser& parser, ASCIIFile& file, const DiagramLimits& limits, bool debug,
                     std::ostream& out) {
  std::string theName, theNextName;
  Block* theBlock = parser.getOldBlock(theName);
  if (!theBlock) return false;
  Block* theFromBlock = readFromBlock(parser, theNextName, out);
  if (!theFromBlock) return false;
  if (debug) out << "FUNCTION FromBlock (" << theNextName << ") found" << std::endl;
  if (!parser.isEmpty()) {
    reportExtraFields(out, "FUNCTION", theName);
    return false;
  }
  theBlock->i1 = theFromBlock;
  theFromBlock->toBlock = theBlock;

  // Reads on from the same file, so the factor lines it takes do not come back to the loop in
  // executePass.
  FactorParser factorParser(nFactorKeys, factorKeys, out, limits);
  std::unique_ptr<Factors> theFactors = factorParser.execute(file);
  if (!theFactors) return false;
  if (debug) {
    out << "number of factors: " << theFactors->entries() << std::endl;
    theFactors->show(out);
  }
  // May hold no factors at all, when a block statement or the end of the file follows directly.
  // That is accepted here and reported by FunctionBlock::isComplete.
  theBlock->p = std::move(theFactors);
  return true;
}

}  // namespace

BlockParser::BlockParser(int nk, const char* const ks[], std::ostream& messages,
                         const DiagramLimits& theLimits)
    : Interpreter(nk, ks, messages), limits(theLimits) {}

bool BlockParser::execute(ASCIIFile& file) {
  if (!file.rewind()) {
    messages << "SeekToBegin failure (Pass1)" << std::endl;
    return false;
  }
  if (doDebug) messages << "PASS 1:\n" << std::endl;
  if (!executePass1(file)) {
    // Pass 1 may have declared several blocks before the faulty line; they must not outlive the
    // failure.
    theBlocks.clear();
    return false;
  }
  if (!file.rewind()) {
    messages << "SeekToBegin failure (Pass2)" << std::endl;
    return false;
  }
  if (doDebug) messages << "\nPASS 2:\n" << std::endl;
  if (!executePass2(file)) {
    theBlocks.clear();
    return false;
  }
  return true;
}

bool BlockParser::executePass(ASCIIFile& file, const char* invalidKeyword, const char* eofTrace,
                              const std::function<bool(int)>& doLine) {
  std::string aLine;
  while (file.getLine(aLine)) {
    // Makes this line the one that isEmpty, getKey, getName and getChar work on. isEmpty is also
    // the later test for leftover fields.
    setLine(aLine);
    if (isEmpty() || isComment()) continue;
    int whichKey = -1;
    if (!getKey(whichKey)) {
      messages << invalidKeyword << std::endl;
      printStatement(aLine);
      return false;
    }
    // aLine keeps a FUNCTION line while its factor lines are read.
    if (!doLine(whichKey)) {
      printStatement(aLine);
      return false;
    }
    // Skipped lines do not pause, and in pass 2 a FUNCTION statement pauses once, together with
    // its factor lines.
    if (doDebug) pauseForKey();
  }
  // The reader has reported the long line; the lines before it are not the
  // whole diagram.
  if (file.overflowed()) return false;
  if (file.eof() && doDebug) messages << eofTrace << std::endl;
  return true;
}

bool BlockParser::executePass1(ASCIIFile& file) {
  return executePass(file, "//ERROR: Invalid BLOCK or FACTOR keyword", "eof found (pass1)",
                     [this](int whichKey) { return doPass1Line(whichKey); });
}

bool BlockParser::doPass1Line(int whichKey) {
  // Factor lines are passed over unchecked, wherever they stand. A "POLE -1" on the first line is
  // refused only in pass 2.
  if (whichKey >= kFirstFactorKey && whichKey <= kLastFactorKey) {
    if (doDebug) messages << "FACTOR statement in file" << std::endl;
    return true;
  }
  if (whichKey < kInputKey || whichKey > kFunctionKey) {
    messages << "  switch problem in pass1Line" << std::endl;
    return false;
  }
  std::string theName;
  // The name is checked before the limit, so a ninth block with a taken name is reported as a
  // duplicate.
  if (!getNewBlockName(theName)) return false;
  if (theBlocks.entries() >= limits.blocks) {
    messages << "Maximum number of blocks is " << limits.blocks << std::endl;
    return false;
  }
  // The list owns the block. The i1, toBlock and similar pointers set in pass 2 only borrow it and
  // end with theBlocks.clear().
  theBlocks.append(makeBlock(whichKey, theName));
  if (doDebug) messages << kBlockLabels[whichKey] << theName << ") inserted in list" << std::endl;
  return true;
}

bool BlockParser::getNewBlockName(std::string& name) {
  if (!getName(name)) return false;
  if (theBlocks.contains(name)) {
    messages << "//ERROR: There is a block already named \"" << name << "\"" << std::endl;
    return false;
  }
  return true;
}

bool BlockParser::executePass2(ASCIIFile& file) {
  return executePass(file, "//ERROR: Invalid BLOCK keyword", "eof found (pass2)",
                     [this, &file](int whichKey) { return doPass2Line(whichKey, file); });
}

bool BlockParser::doPass2Line(int whichKey, ASCIIFile& file) {
  switch (whichKey) {
    case kInputKey:
      return connectInput(*this, doDebug, messages);
    case kOutputKey:
      return connectOutput(*this, doDebug, messages);
    case kSummerKey:
      return connectSummer(*this, limits.summerInputs, doDebug, messages);
    case kFunctionKey:
      return connectFunction(*this, file, limits, doDebug, messages);
    default:
      // A factor line that no FUNCTION statement's factor parser has read.
      messages << "  switch problem in pass2Line" << std::endl;
      return false;
  }
}

// Finds the block that the statement itself is about, which pass 1 has declared. `name` is filled
// before the lookup, so callers can use it in their messages.
Block* BlockParser::getOldBlock(std::string& name) {
  if (!getName(name)) return nullptr;
  Block* theBlock = theBlocks.find(name);
  if (!theBlock) messages << "//ERROR: There is no block named \"" << name << "\"" << std::endl;
  return theBlock;
}

Block* BlockParser::getFromBlock(std::string& name) {
  if (!getName(name)) return nullptr;
  Block* theBlock = theBlocks.find(name);
  if (!theBlock) {
    messages << "//ERROR: Block named \"" << name << "\" doesn't exist" << std::endl;
    return nullptr;
  }
  // Only outputs are refused; a block may name itself and so feed itself.
  if (theBlock->kind == kOutputKind) {
    messages << "//ERROR: Output Block [" << name << "] cannot be a FromBlock" << std::endl;
    return nullptr;
  }
  return theBlock;
}

// getChar wants a field of a single character, so the sign must stand apart from the name: "+ u"
// is read, "+u" is not.
int BlockParser::getSummerSign() {
  char character;
  if (!getChar(character)) return 0;
  if (character == '+') return 1;
  if (character == '-') return -1;
  return 0;
}

void BlockParser::printStatement(const std::string& aLine) const {
  messages << "  STATEMENT: \"" << aLine << "\"" << std::endl;
}

void BlockParser::pauseForKey() const {
  messages << "Hit key to continue " << std::flush;
  char key;
  // Skips white space, so a bare Enter does not continue. At the end of the input it returns
  // without waiting.
  std::cin >> key;
}
