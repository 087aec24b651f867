/*
 * Runs the factor parser over small in-memory files and compares the list it returns, the exact
 * text it writes and the line the file yields next. The tables of accepted, rejected, list-ending
 * and traced lines go through parse, which uses the default limits, and the NoLimits tests go
 * through parseFree, which lifts them. File and parser write to one stream, so the expected texts
 * also fix the order in which their messages appear. Since the whole output is compared, a changed
 * word or an extra message fails a test even when the factors are right.
 */
#include "transfer/factor_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "text/ascii_file.h"

namespace {

// What one run of the factor parser over a file left behind.
struct ParseResult {
  // Null when the parser refused the input; an empty list is a valid result and not null.
  std::unique_ptr<Factors> result;
  std::string output;
  bool nextRead = false;  // the file's next getLine
  std::string nextLine;
};

// The output is copied before the extra getLine, so whatever that read reports stays out of the
// comparison. The extra read shows where the parser left the file: at the block statement it gave
// back, or at the end.
ParseResult parse(const std::string& bytes, bool debug = false) {
  std::ostringstream out;
  std::unique_ptr<ASCIIFile> file = std::make_unique<ASCIIFile>(bytes, out);
  FactorParser parser(nFactorKeys, factorKeys, out);
  if (debug) parser.setDebugOn();
  ParseResult run;
  run.result = parser.execute(*file);
  run.output = out.str();
  run.nextRead = file->getLine(run.nextLine);
  return run;
}

TEST(FactorKeysTest, TableInKeywordOrder) {
  const char* expected[] = {"ZERO",  "NUMPOLY", "CONSTANT",   "NUMTAU",  "NUMQUAD",
                            "POLE",  "DENPOLY", "INTEGRATOR", "DENTAU",  "DENQUAD",
                            "INPUT", "OUTPUT",  "SUMMER",     "FUNCTION"};
  ASSERT_EQ(nFactorKeys, 14);
  for (int k = 0; k < nFactorKeys; ++k) EXPECT_STREQ(factorKeys[k], expected[k]) << k;
  // Pins both ends of the numbering: the last factor keyword maps to the last kind by adding one,
  // and FUNCTION is the last index of a table of 14.
  EXPECT_EQ(FactorParser::DENQUAD + 1, kDenQuad);
  EXPECT_EQ(FactorParser::FUNCTION, 13);
}

// One line that must yield exactly one factor. The values in `stored` are those the Factor holds,
// not those written: polynomial coefficients are reversed and a lone real root gains a 0.
struct AcceptCase {
  const char* what;
  const char* line;
  int kind;
  std::vector<double> stored;
  const char* output;  // the interpreter's reports, if any
};

class FactorLineAcceptTest : public testing::TestWithParam<AcceptCase> {};

// The file holds nothing but the tested line, so the list ends at the end of the file. The output
// is compared too, because a line can be accepted and still have made the interpreter report
// something.
TEST_P(FactorLineAcceptTest, BuildsTheFactor) {
  const AcceptCase& c = GetParam();
  ParseResult run = parse(std::string(c.line) + "\r\n");
  ASSERT_NE(run.result, nullptr) << run.output;
  EXPECT_EQ(run.output, c.output);
  ASSERT_EQ(run.result->entries(), 1u);
  EXPECT_EQ(run.result->count, 1);
  const Factor& aFactor = run.result->factors()[0];
  EXPECT_EQ(aFactor.kind, c.kind);
  EXPECT_EQ(aFactor.values, c.stored);
}

// In "NUMPOLY 1 2 3" the first number belongs to the highest power, so it is stored as {3, 2, 1}.
// The case of ten coefficients sits exactly at the default limit. In the last three cases the
// interpreter reports the unreadable field, yet the numbers before it are enough for a factor.
INSTANTIATE_TEST_SUITE_P(
    Lines, FactorLineAcceptTest,
    testing::Values(
        AcceptCase{"real_zero", "ZERO -1", kZero, {-1.0, 0.0}, ""},
        AcceptCase{"zero_with_zero_imaginary", "ZERO 1 0", kZero, {1.0, 0.0}, ""},
        AcceptCase{"complex_zero", "ZERO -1 2", kZero, {-1.0, 2.0}, ""},
        AcceptCase{"real_pole", "POLE -3", kPole, {-3.0, 0.0}, ""},
        AcceptCase{"complex_pole", "POLE -1 2", kPole, {-1.0, 2.0}, ""},
        AcceptCase{"num_poly", "NUMPOLY 1 2 3", kNumPoly, {3.0, 2.0, 1.0}, ""},
        AcceptCase{"num_poly_ten",
                   "NUMPOLY 1 2 3 4 5 6 7 8 9 10",
                   kNumPoly,
                   {10.0, 9.0, 8.0, 7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0},
                   ""},
        AcceptCase{"den_poly", "DENPOLY 1 0.5", kDenPoly, {0.5, 1.0}, ""},
        AcceptCase{"den_poly_one", "DENPOLY 4", kDenPoly, {4.0}, ""},
        AcceptCase{"constant", "CONSTANT 2.5", kConstant, {2.5}, ""},
        AcceptCase{"num_tau", "NUMTAU .25", kNumTau, {0.25}, ""},
        AcceptCase{"den_tau", "DENTAU 3e-1", kDenTau, {0.3}, ""},
        AcceptCase{"num_quad", "NUMQUAD 0.7 10", kNumQuad, {0.7, 10.0}, ""},
        AcceptCase{"den_quad", "DENQUAD 0.2 5", kDenQuad, {0.2, 5.0}, ""},
        AcceptCase{"integrator", "INTEGRATOR", kIntegrator, {}, ""},
        // Keywords in any letter case.
        AcceptCase{"lower_case", "zero 1", kZero, {1.0, 0.0}, ""},
        AcceptCase{"mixed_case", "DenQuad 0.5 2", kDenQuad, {0.5, 2.0}, ""},
        AcceptCase{"lower_integrator", "integrator", kIntegrator, {}, ""},
        AcceptCase{"tabs_and_trailing_blanks", "\tPOLE\t-1 \t2  ", kPole, {-1.0, 2.0}, ""},
        // Roots and quadratics ignore what follows their numbers.
        AcceptCase{
            "zero_then_word", "ZERO 1 x", kZero, {1.0, 0.0}, "//ERROR: error in double: x\n"},
        AcceptCase{"pole_then_huge",
                   "POLE -1 2 1e999",
                   kPole,
                   {-1.0, 2.0},
                   "//ERROR: number out of range: 1e999\n"},
        AcceptCase{"quad_then_word",
                   "NUMQUAD 0.5 2 x1",
                   kNumQuad,
                   {0.5, 2.0},
                   "//ERROR: error in double: x1\n"}),
    [](const testing::TestParamInfo<AcceptCase>& info) { return info.param.what; });

// One line that must make the parser give up, with the messages expected ahead of the echoed
// statement. An empty text means that the echo is all the user sees.
struct RejectCase {
  const char* what;
  const char* line;
  const char* messages;  // before the statement echo
};

class FactorLineRejectTest : public testing::TestWithParam<RejectCase> {};

// The echo must show the line exactly as written, including its letter case and leading blanks,
// while the messages name the keyword in capitals from the table.
TEST_P(FactorLineRejectTest, ReportsAndDropsTheList) {
  const RejectCase& c = GetParam();
  // A good factor before the bad line is dropped with the list.
  ParseResult run = parse(std::string("POLE -1\r\n") + c.line + "\r\nINPUT r\r\n");
  EXPECT_EQ(run.result, nullptr);
  EXPECT_EQ(run.output, std::string(c.messages) + "  STATEMENT: " + c.line + "\n");
}

// The unreadable fields show which check refuses a line. In "NUMPOLY 1 x" one number is read and x
// is left over, so the interpreter's report is followed by the one about too many values. In
// "DENPOLY 1,2" no first number is obtained, so the reader returns before it looks for leftovers
// and only the interpreter's report appears. "ZEROS" is refused because a keyword must match as a
// whole, not by its beginning.
INSTANTIATE_TEST_SUITE_P(
    Lines, FactorLineRejectTest,
    testing::Values(
        RejectCase{"zero_three", "ZERO 1 2 3", "// Too many fields for ZERO\n"},
        RejectCase{"zero_eleven", "zero 1 2 3 4 5 6 7 8 9 10 11", "// Too many fields for ZERO\n"},
        RejectCase{"zero_none", "ZERO", ""},
        RejectCase{"zero_word", "ZERO x", "//ERROR: error in double: x\n"},
        RejectCase{"pole_four", "POLE 1 2 3 4", "// Too many fields for POLE\n"},
        RejectCase{"pole_none", "POLE", ""},
        RejectCase{"num_poly_eleven", "NUMPOLY 1 2 3 4 5 6 7 8 9 10 11",
                   "// Too many values for NUMPOLY. Max=10\n"},
        RejectCase{"num_poly_word", "NUMPOLY 1 x",
                   "//ERROR: error in double: x\n// Too many values for NUMPOLY. Max=10\n"},
        RejectCase{"num_poly_none", "NUMPOLY", ""},
        RejectCase{"den_poly_eleven", "DENPOLY 1 2 3 4 5 6 7 8 9 10 11",
                   "// Too many values for DENPOLY. Max=10\n"},
        RejectCase{"den_poly_first_unreadable", "DENPOLY 1,2", "//ERROR: error in double: ,2\n"},
        RejectCase{"constant_none", "CONSTANT", ""},
        RejectCase{"constant_two", "CONSTANT 2 3", "// Too many fields for CONSTANT\n"},
        RejectCase{"constant_word", "CONSTANT k",
                   "//ERROR: error in double: k\n// Too many fields for CONSTANT\n"},
        RejectCase{"num_tau_two", "NUMTAU 1 2", "// Too many fields for NUMTAU\n"},
        RejectCase{"num_tau_none", "NUMTAU", ""},
        RejectCase{"den_tau_two", "DENTAU 1 2", "// Too many fields for DENTAU\n"},
        RejectCase{"den_tau_huge", "DENTAU 1e999",
                   "//ERROR: number out of range: 1e999\n// Too many fields for DENTAU\n"},
        RejectCase{"num_quad_one", "NUMQUAD 0.7", "// Too few fields for NUMQUAD (2 required)\n"},
        RejectCase{"num_quad_three", "NUMQUAD 0.7 10 5", "// Too many fields for NUMQUAD\n"},
        RejectCase{"num_quad_none", "NUMQUAD", ""},
        RejectCase{"den_quad_one", "DENQUAD 0.7", "// Too few fields for DENQUAD (2 required)\n"},
        RejectCase{"den_quad_three", "DenQuad 1 2 3", "// Too many fields for DENQUAD\n"},
        RejectCase{"integrator_field", "INTEGRATOR 1", "// Too many fields for INTEGRATOR\n"},
        RejectCase{"not_a_keyword", "GAIN 5", ""}, RejectCase{"keyword_prefix", "ZEROS 1", ""},
        RejectCase{"indented_not_a_keyword", "\t x 1", ""}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.what; });

// Ten is the default limit on factors, and the tenth must still fit. INTEGRATOR lines suit this
// because they carry no numbers that could fail for another reason.
TEST(FactorParserTest, TenFactorsAcceptedEleventhRefused) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "INTEGRATOR\r\n";
  ParseResult accepted = parse(ten);
  ASSERT_NE(accepted.result, nullptr);
  EXPECT_EQ(accepted.result->entries(), 10u);
  EXPECT_EQ(accepted.output, "");

  // The eleventh line is valid in itself, so the refusal comes from the list's add and not from a
  // line reader. The ten factors already collected are lost with it.
  ParseResult refused = parse(ten + "POLE -2\r\n");
  EXPECT_EQ(refused.result, nullptr);
  EXPECT_EQ(refused.output, "// To many factors.  Max = 10\n  STATEMENT: POLE -2\n");
}

// A file whose factor list ends normally, with the number of factors expected and the line that
// must still be readable afterwards.
struct EndCase {
  const char* what;
  const char* bytes;
  size_t factors;
  const char* nextLine;  // null: the file is at its end
};

class FactorListEndTest : public testing::TestWithParam<EndCase> {};

// Checks that the statement ending the list is not consumed. Without the file's resetLine, "INPUT
// r" would be lost and the next read would return "OUTPUT c g" in the first case.
TEST_P(FactorListEndTest, EndsAtBlockStatementOrEndOfFile) {
  const EndCase& c = GetParam();
  ParseResult run = parse(c.bytes);
  ASSERT_NE(run.result, nullptr) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.result->entries(), c.factors);
  // At the end of the file there is no statement to give back, so a further read must fail.
  if (c.nextLine == nullptr) {
    EXPECT_FALSE(run.nextRead) << run.nextLine;
  } else {
    ASSERT_TRUE(run.nextRead);
    EXPECT_EQ(run.nextLine, c.nextLine);
  }
}

// The given-back line must be whole and unchanged: "  Function g2 s" keeps its leading blanks and
// letter case although its keyword has been read once. Factors after a block statement are not
// counted, as the POLE -2 behind Function shows. A block statement on the first line and an empty
// file both give an empty list. Comments and blank lines add no factor, even an indented comment
// that contains a factor keyword.
INSTANTIATE_TEST_SUITE_P(
    Files, FactorListEndTest,
    testing::Values(
        EndCase{"input", "POLE -1\r\nINPUT r\r\nOUTPUT c g\r\n", 1, "INPUT r"},
        EndCase{"output", "POLE -1\r\nZERO 2\r\nOUTPUT c g\r\n", 2, "OUTPUT c g"},
        EndCase{"summer", "CONSTANT 2\r\nsummer s + r - c\r\n", 1, "summer s + r - c"},
        EndCase{"function", "POLE -1\r\n  Function g2 s\r\nPOLE -2\r\n", 1, "  Function g2 s"},
        EndCase{"block_on_last_line", "POLE -1\r\nOUTPUT c g", 1, "OUTPUT c g"},
        EndCase{"block_at_once", "FUNCTION h g\r\nPOLE -1\r\n", 0, "FUNCTION h g"},
        EndCase{"bare_lf", "POLE -12\nINPUT r\n", 1, "INPUT r"},
        EndCase{"end_of_file", "POLE -1\r\nPOLE -2\r\n", 2, nullptr},
        EndCase{"end_without_line_end", "POLE -1\r\nPOLE -2", 2, nullptr},
        EndCase{"empty_file", "", 0, nullptr},
        EndCase{"comments_and_blank_lines",
                "* a comment\r\n\r\n \t \r\nZERO 1\r\n   * ZERO 2\r\nPOLE -2\r\n\r\n", 2, nullptr}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.what; });

// Follows the parsed factors into the polynomials they stand for. The zero at -1 gives 1 + s; the
// poles at -2 and -3 give (2 + s)(3 + s) = 6 + 5s + s^2, lowest power first. The comment line
// between the poles must not disturb their order.
TEST(FactorParserTest, FactorsKeepFileOrder) {
  std::ostringstream out;
  ParseResult run = parse("ZERO -1\r\nPOLE -2\r\n* skip\r\nPOLE -3\r\nINPUT r\r\n");
  ASSERT_NE(run.result, nullptr);
  ASSERT_EQ(run.result->entries(), 3u);
  EXPECT_EQ(run.result->factors()[0].kind, kZero);
  EXPECT_EQ(run.result->factors()[2].values, (std::vector<double>{-3.0, 0.0}));
  run.result->calcPoly(numerator, out);
  run.result->calcPoly(denominator, out);
  EXPECT_EQ(run.result->numPoly, (Polynomial{1.0, 1.0}));
  EXPECT_EQ(run.result->denPoly, (Polynomial{6.0, 5.0, 1.0}));
}

// With 131 characters the line is one over the default length. The file reports the overflow
// itself, and no statement is echoed, because execute returns before it has a line to interpret.
TEST(FactorParserTest, OverlongLineRefusesTheList) {
  ParseResult run = parse("POLE -1\r\n" + std::string(131, 'x') + "\r\nINPUT r\r\n");
  EXPECT_EQ(run.result, nullptr);
  EXPECT_EQ(run.output, "getLine overflow\n");
}

// The seven characters of "POLE -1" and 123 blanks make exactly 130, the longest line accepted by
// default; the line end is not counted.
TEST(FactorParserTest, LineOf130CharactersIsRead) {
  std::string line = "POLE -1" + std::string(123, ' ');
  ASSERT_EQ(line.size(), 130u);
  ParseResult run = parse(line + "\r\n");
  ASSERT_NE(run.result, nullptr);
  EXPECT_EQ(run.result->entries(), 1u);
}

// Calls doLine directly, since execute never passes it such keys: it returns on an unknown keyword
// and stops at INPUT, which is 10. The keys tried are one below the table and the first and last
// block statements. The output holds no statement echo, because that is added by execute.
TEST(FactorParserTest, KeyOutsideFactorKeywordsIsASwitchProblem) {
  std::ostringstream out;
  FactorParser parser(nFactorKeys, factorKeys, out);
  for (int key : {-1, 10, 13}) {
    // doLine works on the interpreter's current line, so a line is set before each call.
    parser.setLine("1 2");
    out.str("");
    EXPECT_EQ(parser.doLine(key), nullptr);
    EXPECT_EQ(out.str(), "  switch problem in doLine\n");
  }
}

// An accepted line with the text its reader writes when debugging is on.
struct TraceCase {
  const char* what;
  const char* line;
  const char* trace;
};

class FactorLineTraceTest : public testing::TestWithParam<TraceCase> {};

// The expected output has three parts in order: the reader's own trace, the insertion into the
// list, and the end of the file. A reader that traced nothing, or traced after the insertion,
// would fail here.
TEST_P(FactorLineTraceTest, EchoesTheAcceptedLine) {
  const TraceCase& c = GetParam();
  ParseResult run = parse(std::string(c.line) + "\r\n", true);
  ASSERT_NE(run.result, nullptr);
  EXPECT_EQ(run.output, std::string(c.trace) + "\nFACTOR inserted in Factors list\n" +
                            "end of file found in FACTORS\n");
}

// The readers trace the values before Factor stores them, so "NUMPOLY 1 2 3" is shown in the order
// written and not reversed. Numbers use the stream's default of six significant digits, which
// turns 3.14159265 into 3.14159.
INSTANTIATE_TEST_SUITE_P(
    Lines, FactorLineTraceTest,
    testing::Values(TraceCase{"real_zero", "ZERO -1", "REAL ZERO: -1"},
                    TraceCase{"complex_zeros", "ZERO 1 2", "COMPLEX ZEROS: 1 +-j 2"},
                    TraceCase{"real_pole", "POLE -0.5", "REAL POLE: -0.5"},
                    TraceCase{"complex_poles", "POLE -1 3", "COMPLEX POLES: -1 +-j 3"},
                    TraceCase{"num_poly", "NUMPOLY 1 2 3", "NUMPOLY: 1  2  3  "},
                    TraceCase{"den_poly", "DENPOLY 0.5 1", "DENPOLY: 0.5  1  "},
                    TraceCase{"constant", "CONSTANT 3.14159265", "CONSTANT: 3.14159"},
                    TraceCase{"num_tau", "NUMTAU 2", "NUMTAU: 2"},
                    TraceCase{"den_tau", "DENTAU 0.1", "DENTAU: 0.1"},
                    TraceCase{"num_quad", "NUMQUAD 0.7 10", "NUMQUAD: 0.7  10"},
                    TraceCase{"den_quad", "DENQUAD 0.2 5", "DENQUAD: 0.2  5"},
                    TraceCase{"integrator", "INTEGRATOR", "INTEGRATOR"}),
    [](const testing::TestParamInfo<TraceCase>& info) { return info.param.what; });

// Takes execute through its exits other than the plain end of file, with debugging on. On a
// rejected line the reader's message comes first, then the trace from execute, and the echoed
// statement last.
TEST(FactorParserTest, TracesTheStepsOfExecute) {
  ParseResult block = parse("* note\r\nINTEGRATOR\r\nINPUT r\r\n", true);
  ASSERT_NE(block.result, nullptr);
  EXPECT_EQ(block.output,
            "Empty or commented line found\nINTEGRATOR\nFACTOR inserted in Factors list\n"
            "end of factors; block statement found\n");

  ParseResult invalid = parse("GAIN 5\r\n", true);
  EXPECT_EQ(invalid.result, nullptr);
  EXPECT_EQ(invalid.output, "// Invalid FACTOR keyword\n  STATEMENT: GAIN 5\n");

  ParseResult rejected = parse("CONSTANT 2 3\r\n", true);
  EXPECT_EQ(rejected.result, nullptr);
  EXPECT_EQ(rejected.output,
            "// Too many fields for CONSTANT\n???doLine did not return a valid factor\n"
            "  STATEMENT: CONSTANT 2 3\n");

  // The overflow message comes from the file and would appear without debugging too; the second
  // line is the parser's trace.
  ParseResult overflow = parse(std::string(140, 'x') + "\r\n", true);
  EXPECT_EQ(overflow.result, nullptr);
  EXPECT_EQ(overflow.output, "getLine overflow\n??? Problem in factor parser EXECUTE\n");
}

// The same kinds of step as in the traced run, a comment, a factor and a block statement, must
// leave the stream empty when setDebugOn is not called.
TEST(FactorParserTest, TracesStayOffByDefault) {
  ParseResult run = parse("* note\r\nZERO 1 2\r\nINPUT r\r\n");
  ASSERT_NE(run.result, nullptr);
  EXPECT_EQ(run.output, "");
}

}  // namespace

namespace {

// The counterpart of parse with every limit lifted. The line length has to be given to the file
// separately, since the parser's limits cover factors and coefficients only; otherwise a
// polynomial of 500 numbers would overflow as a line before it was parsed.
ParseResult parseFree(const std::string& bytes) {
  std::ostringstream out;
  const DiagramLimits none = DiagramLimits::none();
  ASCIIFile file(bytes, out, none.lineLength);
  FactorParser parser(nFactorKeys, factorKeys, out, none);
  ParseResult run;
  run.result = parser.execute(file);
  run.output = out.str();
  run.nextRead = file.getLine(run.nextLine);
  return run;
}

// Writes each number with a blank before it, so the text can be put straight behind a keyword:
// numbers(3, 1, 1) gives " 1.000000 2.000000 3.000000". std::to_string keeps six decimals, so
// steps such as 0.25 survive the round trip unchanged, while finer ones would not.
std::string numbers(int count, double first, double step) {
  std::string text;
  for (int k = 0; k < count; ++k) text += " " + std::to_string(first + k * step);
  return text;
}

// Without limits a block has any number of factors, a polynomial any number
// of coefficients, each kept in the order written.
TEST(FactorParserNoLimits, TakesAnyNumberOfFactorsAndCoefficients) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t factors;
    size_t lastValues;  // values of the last factor
  };
  std::string manyPoles;
  // The poles are numbered from 1 to 250, which lets a shorter list be cut off by searching for a
  // number.
  for (int k = 0; k < 250; ++k) manyPoles += "POLE -" + std::to_string(k + 1) + "\r\n";
  // The search for "POLE -12" first matches the twelfth line, well before 120, so the text in
  // front of it holds exactly eleven factors, one more than the default limit. The 2 in the pole
  // cases is the real part plus the added imaginary 0.
  const Case cases[] = {
      {"eleven factors", manyPoles.substr(0, manyPoles.find("POLE -12")), 11, 2},
      {"250 factors", manyPoles, 250, 2},
      {"NUMPOLY of 11", "NUMPOLY" + numbers(11, 1, 1) + "\r\n", 1, 11},
      {"DENPOLY of 500", "DENPOLY" + numbers(500, 0.5, 0.25) + "\r\n", 1, 500},
      {"NUMPOLY of 500 then a factor", "NUMPOLY" + numbers(500, 1, 0) + "\r\nPOLE -1\r\n", 2, 2},
  };
  for (const Case& c : cases) {
    // The block statement behind the factors shows that lifting the limits does not make the
    // parser read past the end of the list.
    ParseResult run = parseFree(c.bytes + "INPUT r\r\n");
    ASSERT_NE(run.result, nullptr) << c.what << run.output;
    EXPECT_EQ(run.output, "") << c.what;
    ASSERT_EQ(run.result->entries(), c.factors) << c.what;
    EXPECT_EQ(run.result->factors().back().values.size(), c.lastValues) << c.what;
    EXPECT_EQ(run.nextLine, "INPUT r") << c.what << ": the block statement is given back";
  }
}

// The coefficients run from 0.5 in steps of 0.25, so the last one written is 0.5 + 499 * 0.25 =
// 125.25. It is the constant term and must be stored first. All 500 coefficients give degree 499,
// one less than their number.
TEST(FactorParserNoLimits, DenominatorOf500CoefficientsIsStoredAscending) {
  ParseResult run = parseFree("DENPOLY" + numbers(500, 0.5, 0.25) + "\r\n");
  ASSERT_NE(run.result, nullptr);
  const std::vector<double>& stored = run.result->factors()[0].values;
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(stored.back(), 0.5) << "the first written is the highest power";
  EXPECT_EQ(stored.front(), 0.5 + 499 * 0.25);
  std::ostringstream out;
  run.result->calcPoly(denominator, out);
  EXPECT_EQ(run.result->denDegree, 499u);
}

// Every other rule stays, but no message about a limit is given.
TEST(FactorParserNoLimits, OtherRejectionsStayWithoutTheLimitsMessages) {
  struct Case {
    std::string line;
    std::string messages;
  };
  // The rules on fields do not depend on the limits: a root or quadratic still takes two numbers
  // at most and a constant one. In the first case twelve coefficients are fine and only x refuses
  // the line, so the interpreter's report stands alone, without the sentence that would name a
  // maximum.
  const Case cases[] = {
      {"NUMPOLY" + numbers(12, 1, 1) + " x", "//ERROR: error in double: x\n"},
      {"DENPOLY 1 2 y", "//ERROR: error in double: y\n"},
      {"ZERO" + numbers(12, 1, 1), "// Too many fields for ZERO\n"},
      {"POLE 1 2 3", "// Too many fields for POLE\n"},
      {"NUMQUAD" + numbers(11, 1, 1), "// Too many fields for NUMQUAD\n"},
      {"CONSTANT 1 2", "// Too many fields for CONSTANT\n"},
      {"NUMPOLY", ""},
  };
  // The good pole in front makes sure that the refusal drops a list that already holds a factor.
  for (const Case& c : cases) {
    ParseResult run = parseFree("POLE -1\r\n" + c.line + "\r\n");
    EXPECT_EQ(run.result, nullptr) << c.line;
    EXPECT_EQ(run.output, c.messages + "  STATEMENT: " + c.line + "\n") << c.line;
  }
}

// The first line has 100007 characters. The second pole must be counted as well, which shows that
// reading went on correctly behind the long line.
TEST(FactorParserNoLimits, ALineOfAnyLengthIsOneLine) {
  const std::string line = "POLE -1" + std::string(100000, ' ');
  ParseResult run = parseFree(line + "\r\nPOLE -2\r\n");
  ASSERT_NE(run.result, nullptr) << run.output;
  EXPECT_EQ(run.result->entries(), 2u);
}

}  // namespace
