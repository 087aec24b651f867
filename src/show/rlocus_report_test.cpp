/*
 * Checks both forms of the root locus report on two small loops whose locus can be worked out by
 * hand. Each loop is built as a state space, run through the real rootLocusFacts by reportOf and
 * then written, so a failure may come from the analysis as well as from the formatting.
 */
#include "show/rlocus_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "format/number_text.h"
#include "show/mat_printer.h"

namespace {

// k num(s) / den(s) for a first- or second-order den, ascending coefficients.
StateSpace secondOrder(double k, double d0, double d1) {
  StateSpace s{Eigen::MatrixXd(2, 2), Eigen::MatrixXd(2, 1), Eigen::MatrixXd(1, 2),
               Eigen::MatrixXd::Zero(1, 1)};
  // Companion form: x1' = x2 and x2' = -d0 x1 - d1 x2 + u with y = k x1, which gives k / (s^2 + d1
  // s + d0).
  s.a << 0, 1, -d0, -d1;
  s.b << 0, 1;
  s.c << k, 0;
  return s;
}

StateSpace firstOrderBiproper() {
  // -0.5 (s + 1)/(s + 2) = -0.5 + 0.5/(s + 2).
  return {Eigen::MatrixXd::Constant(1, 1, -2.0), Eigen::MatrixXd::Constant(1, 1, 1.0),
          Eigen::MatrixXd::Constant(1, 1, 0.5), Eigen::MatrixXd::Constant(1, 1, -0.5)};
}

RlocusReport reportOf(const StateSpace& loop) {
  Result<RootLocusFacts> facts = rootLocusFacts(loop);
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
  // after a failure the test goes on with empty facts.
  EXPECT_TRUE(facts.ok()) << facts.error();
  return {"P", facts.ok() ? *facts : RootLocusFacts{}};
}

TEST(RlocusReport, SaysEachFigure) {
  std::ostringstream out;
  // The loop is 1 / (s^2 + s), so the closed poles solve s^2 + s + k = 0: a double root at -0.5
  // for k = 0.25, and stable for every k > 0.
  writeRlocusReport(out, reportOf(secondOrder(1, 0, 1)), kShortDigits);
  const std::string text = out.str();
  for (const char* line :
       {"Root locus of the loop at P", "   stable for:       0 < k < infinity\n",
        "   axis crossings:   none\n", "   break points:     k = 0.25 at s = -0.5\n",
        "   asymptotes:       2 from -0.5 at 90, 270 deg\n", "   singular gain:    none\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  out.str("");
  // The closed pole is s = -(2 - 0.5k) / (1 - 0.5k). It is negative below k = 2, passes through
  // infinity there, is positive up to k = 4, where it is 0, and is negative again beyond. This
  // also checks the indent of a second line.
  writeRlocusReport(out, reportOf(firstOrderBiproper()), kShortDigits);
  for (const char* line :
       {"   stable for:       0 < k < 2\n                     4 < k < infinity\n",
        "   axis crossings:   k = 4 at s = 0\n",
        "   singular gain:    k = 2: 1 + k L(infinity) = 0"}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line << "\nin\n" << out.str();
  }
}

TEST(RlocusReport, JsonReadsBackEveryNumber) {
  const nlohmann::json doc =
      nlohmann::json::parse(rlocusJsonDocument(reportOf(firstOrderBiproper())));
  const nlohmann::json& r = doc.at("rlocus");
  EXPECT_EQ(r.at("block"), "P");
  ASSERT_EQ(r.at("stable").size(), 2u);
  EXPECT_EQ(r.at("stable")[0].at("low"), 0.0);
  EXPECT_NEAR(r.at("stable")[0].at("high").get<double>(), 2.0, 1e-15);
  EXPECT_TRUE(r.at("stable")[1].at("high").is_null());
  EXPECT_NEAR(r.at("crossings")[0].at("gain").get<double>(), 4.0, 1e-12);
  EXPECT_EQ(r.at("crossings")[0].at("w"), 0.0);
  EXPECT_NEAR(r.at("singular_gain").get<double>(), 2.0, 1e-15);
  // At k = 1 the pole is -1.5 / 0.5 = -3.
  EXPECT_NEAR(r.at("poles_at_unit_gain")[0][0].get<double>(), -3.0, 1e-12);
  EXPECT_NEAR(r.at("zeros")[0][0].get<double>(), -1.0, 1e-12);
  EXPECT_TRUE(r.at("asymptotes").at("degrees").empty());
}

}  // namespace
