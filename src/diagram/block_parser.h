// Turns the diagram file into the connected blocks of theBlocks, in two
// passes: pass 1 declares every block, pass 2 connects them and reads each
// FUNCTION block's factor lines. The first faulty statement ends the parse.
#pragma once

#include <functional>
#include <string>

#include "text/diagram_limits.h"
#include "text/interpreter.h"

class ASCIIFile;
class Block;

class BlockParser : public Interpreter {
 public:
  // `ks` holds INPUT, OUTPUT, SUMMER, FUNCTION at 0 to 3 and the ten factor
  // keywords at 4 to 13. Messages and traces go to `messages`. The diagram
  // may be as large as `limits` allow.
  BlockParser(int nk, const char* const ks[], std::ostream& messages,
              const DiagramLimits& limits = DiagramLimits::original());

  // True when both passes succeeded; otherwise theBlocks is empty and the
  // failure has been reported on the messages.
  bool execute(ASCIIFile& file);

  bool executePass1(ASCIIFile& file);
  bool doPass1Line(int whichKey);
  bool getNewBlockName(std::string& name);

  bool executePass2(ASCIIFile& file);
  bool doPass2Line(int whichKey, ASCIIFile& file);
  Block* getOldBlock(std::string& name);
  Block* getFromBlock(std::string& name);
  // +1, -1, or 0 for a missing or invalid sign.
  int getSummerSign();

  void setDebugOn() { doDebug = 1; }
  void setDebugOff() { doDebug = 0; }

 private:
  // Reads every statement of the file, handing each to doLine; the first
  // that fails ends the pass.
  bool executePass(ASCIIFile& file, const char* invalidKeyword, const char* eofTrace,
                   const std::function<bool(int)>& doLine);
  void printStatement(const std::string& aLine) const;
  void pauseForKey() const;

  const DiagramLimits limits;
  short doDebug = 0;
  [[maybe_unused]] short hasErrors = 0;  // errors are not counted: the first ends the parse
};
