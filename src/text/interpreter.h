// Splits one statement line into fields and reads them as keywords, names,
// numbers or one-character fields.
//
// Separators are blank, tab and LF; a field is a run of anything else. Every
// field read successfully is removed from the front of the working line; a
// field that fails to read stays there, so the caller can report the line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

class Interpreter {
 public:
  // The keyword table holds at most this many entries; further ones are dropped.
  static constexpr int kMaxKeys = 30;

  // Error messages and traces go to `messages`.
  Interpreter(int nk, const char* const ks[], std::ostream& messages);

  void setLine(const std::string& aLine);
  bool isEmpty();
  bool isComment();
  bool moreFields();

  // Reads the next field as a keyword; keywords match whatever their case.
  bool getKey(int& keyNumb);
  // Looks `theWord` up; -1 in keyNumb when it is no keyword.
  bool getKey(const std::string& theWord, int& keyNumb) const;
  bool getName(std::string& theName);
  static bool isValidName(const std::string& token);
  bool getDouble(double& value);
  bool getDouble(const std::string& theToken, double& value);
  bool getChar(char& character);
  // Reads numbers until the line ends, a field is no number, or maxValues
  // numbers are read. True when at least one was read.
  bool getDoubles(std::vector<double>& values, size_t maxValues);

  void stripToken(const std::string& token);
  void removeWhitespace();

  void setDebugOn() { doDebug = true; }
  void setDebugOff() { doDebug = false; }

 protected:
  std::ostream& messages;

 private:
  std::string nextField() const;

  std::string line;
  std::string workingLine;
  std::vector<std::string> keys;
  bool doDebug = false;
};
