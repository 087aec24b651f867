/*
 * Pins down what zorvante-plot accepts on its command line and the exact line it answers when it
 * refuses. The parsing tests go through parsePlotOptions, which first splits the arguments by the
 * program's own option list and then has plotOptions turn them into settings. A Result whose
 * error() is "" stands for success, so comparing that text also prints the message when a test
 * fails. The picture names and formats and the bound on a plot's size are checked by calling their
 * functions directly. The files named are only strings here, and no test creates one.
 */
#include "plot/plot_options.h"

#include <gtest/gtest.h>

namespace {

// The settings of `args`, read as zorvante-plot reads them.
Result<PlotOptions> parsePlotOptions(const std::vector<std::string>& args) {
  // The list comes from plotProgram(), so an option added to the program is known here without a
  // second table to keep in step.
  Result<CommandLine> line = parseCommandLine(args, plotProgram().options);
  // A failure in splitting is handed on unchanged and plotOptions is not reached, so the tables
  // below need not say which of the two stages refused a line.
  if (!line.ok()) return line.failure();
  return plotOptions(*line);
}

// Success in full: each setting is read wherever it stands, and the settings not given keep their
// defaults or stay empty.
TEST(PlotOptions, ReadsEveryOptionInAnyOrder) {
  // The MAT-file stands between options on purpose: the value 50 before it belongs to --points,
  // and only servo.mat is left as the file.
  Result<PlotOptions> p = parsePlotOptions({"--points", "50", "servo.mat", "--step", "--diagram",
                                            "servo.dia", "--time", "2.5e-1", "-o", "out.SVG"});
  // ASSERT rather than EXPECT, because the lines after it reach into the value, which a failed
  // Result does not have.
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->kind, PlotKind::kStep);
  EXPECT_EQ(p->matFile, "servo.mat");
  EXPECT_EQ(p->diagram, "servo.dia");
  // 2.5e-1 is 0.25, a power of two, so it can be compared exactly.
  EXPECT_EQ(p->time, 0.25);
  EXPECT_EQ(p->points, 50);
  // The name keeps its letter case, although the extension is recognised in any case.
  EXPECT_EQ(p->output, "out.SVG");
  EXPECT_FALSE(p->data);
  EXPECT_TRUE(p->channels.empty());

  // "--" ends the options, so "--odd.mat" after it is a file name and not an unknown option.
  p = parsePlotOptions({"--bode", "--freq", "0.1:1e3", "--data", "--", "--odd.mat"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->kind, PlotKind::kBode);
  // 0.1 has no exact binary form; the equality asks that the text be read to the same nearest
  // double as the compiler's literal.
  EXPECT_EQ(p->freqLow, 0.1);
  EXPECT_EQ(p->freqHigh, 1000);
  EXPECT_TRUE(p->data);
  EXPECT_EQ(p->matFile, "--odd.mat");
  // Settings left out stay empty instead of being filled with a default, so later code can tell
  // "not given" from any value.
  EXPECT_FALSE(p->time || p->points || p->output || p->diagram);
  EXPECT_EQ(p->realisation, Realisation::kCompanion);

  // A loop needs no MAT-file, and --realisation is read beside it; the line before showed
  // kCompanion as the default.
  p = parsePlotOptions({"--nichols", "--realisation", "factors", "--loop", "P", "--diagram=d.dia"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->realisation, Realisation::kFactors);
}

// The impulse response takes the step response's options; the pole-zero
// map takes only the system's and its channels.
TEST(PlotOptions, ReadsTheImpulseResponseAndThePoleZeroMap) {
  Result<PlotOptions> p = parsePlotOptions(
      {"--impulse", "--time", "3", "--points", "9", "--channel", "Y/R", "servo.mat"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->kind, PlotKind::kImpulse);
  EXPECT_EQ(p->time, 3);
  EXPECT_EQ(p->points, 9);
  EXPECT_EQ(p->channels, std::vector<std::string>{"Y/R"});

  // A second --channel adds to the list and does not replace the first, hence the two entries
  // expected below.
  p = parsePlotOptions({"--pzmap", "--diagram", "servo.dia", "--channel", "Y/R", "--channel", "U/R",
                        "--data", "servo.mat"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->kind, PlotKind::kPzmap);
  EXPECT_EQ(p->channels.size(), 2u);
  EXPECT_TRUE(p->data);
  // An absent time, point count or frequency must stay absent for a map, which is not computed
  // over a range.
  EXPECT_FALSE(p->time || p->points || p->freqLow);
}

// Every value also as --name=VALUE; -o only as -o FILE.
TEST(PlotOptions, TakesValuesAfterAnEqualsSign) {
  // A lone "-" is an ordinary value for --diagram and an ordinary file name, and "-.png" after -o
  // is its value despite the leading dash.
  Result<PlotOptions> p =
      parsePlotOptions({"--step", "--time=2", "--points=3", "--diagram=-", "-o", "-.png", "-"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->time, 2);
  EXPECT_EQ(p->points, 3);
  EXPECT_EQ(p->diagram, "-");
  EXPECT_EQ(p->output, "-.png");
  EXPECT_EQ(p->matFile, "-");

  // Only the first "=" separates name and value; the value "1:10" is then split at its colon into
  // 1 and 10.
  p = parsePlotOptions({"--bode", "--freq=1:10", "x.mat"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->freqLow, 1);
  EXPECT_EQ(p->freqHigh, 10);
}

// --channel again and again, each kept as given and in order, checked
// against the system's names only later.
TEST(PlotOptions, KeepsEveryChannelAsGiven) {
  // "Y/R" comes twice and must not be merged, and "a/b/c" has two slashes, which is still
  // accepted: at this stage only a missing slash or an empty side is refused.
  Result<PlotOptions> p = parsePlotOptions({"--channel", "Y/R", "--step", "--channel=U/D", "x.mat",
                                            "--channel", "Y/R", "--channel", "a/b/c"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->channels, (std::vector<std::string>{"Y/R", "U/D", "Y/R", "a/b/c"}));
}

// Each row gives a refused command line and its whole message. Where a line has more than one
// fault, the row also fixes which is reported: "--nichols x.mat" lacks both --loop and --diagram,
// and --loop is the one named. Changing the order of the checks can therefore break rows whose
// wording was not touched.
TEST(PlotOptions, SaysWhatIsWrongInOneLine) {
  struct Case {
    // The arguments as the program gets them, without its own name; {} is a call with none.
    std::vector<std::string> args;
    const char* error;
  };
  // Two kinds are named in a fixed order, not the order typed: "--impulse --step" still says
  // "--step and --impulse". The number rows cover what a lenient conversion would let through:
  // "2s" has a tail, " 2" a leading blank, "1e999" is beyond a double, and 99999999999 is beyond a
  // 32-bit int. The bounds are tried just outside, with 1 and 100001 for 2 to 100000.
  const Case cases[] = {
      {{}, "--step, --impulse, --pzmap, --bode, --nyquist, --nichols or --rlocus is needed"},
      {{"x.mat"}, "--step, --impulse, --pzmap, --bode, --nyquist, --nichols or --rlocus is needed"},
      {{"--step", "--bode", "x.mat"}, "--step and --bode exclude each other"},
      {{"--step"}, "no MAT-file named"},
      {{"--step", "a.mat", "b.mat"}, "one MAT-file only, got 2"},
      {{"--step", "--colour", "x.mat"}, "unknown option --colour"},
      {{"--step", "-o=x.png", "x.mat"}, "unknown option -o=x.png"},
      {{"--step", "x.mat", "--time"}, "--time needs a value"},
      {{"--step=1", "x.mat"}, "--step takes no value"},
      {{"--step", "--diagram=", "x.mat"}, "--diagram needs a value"},
      {{"--nyquist", "--loop=P", "--diagram=d.dia", "--realisation=modal"},
       "--realisation: unknown realisation modal (companion or factors)"},
      {{"--step", ""}, "empty MAT-file name"},
      {{"--step", "--time=-1", "x.mat"}, "--time: expected a number of seconds above 0, got '-1'"},
      {{"--step", "--time", "0", "x.mat"}, "--time: expected a number of seconds above 0, got '0'"},
      {{"--step", "--time", "-1", "x.mat"},
       "--time: expected a number of seconds above 0, got '-1'"},
      {{"--step", "--time", "inf", "x.mat"},
       "--time: expected a number of seconds above 0, got 'inf'"},
      {{"--step", "--time", "1e999", "x.mat"},
       "--time: expected a number of seconds above 0, got '1e999'"},
      {{"--step", "--time", "2s", "x.mat"},
       "--time: expected a number of seconds above 0, got '2s'"},
      {{"--step", "--time", " 2", "x.mat"},
       "--time: expected a number of seconds above 0, got ' 2'"},
      {{"--bode", "--freq", "10:1", "x.mat"},
       "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '10:1'"},
      {{"--bode", "--freq", "1:1", "x.mat"},
       "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '1:1'"},
      {{"--bode", "--freq", "0:10", "x.mat"},
       "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '0:10'"},
      {{"--bode", "--freq", "10", "x.mat"},
       "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '10'"},
      {{"--bode", "--freq", "1:2:3", "x.mat"},
       "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '1:2:3'"},
      {{"--step", "--points", "1", "x.mat"},
       "--points: expected a whole number from 2 to 100000, got '1'"},
      {{"--step", "--points", "100001", "x.mat"},
       "--points: expected a whole number from 2 to 100000, got '100001'"},
      {{"--step", "--points", "2.5", "x.mat"},
       "--points: expected a whole number from 2 to 100000, got '2.5'"},
      {{"--step", "--points", "99999999999", "x.mat"},
       "--points: expected a whole number from 2 to 100000, got '99999999999'"},
      {{"--step", "-o", "x.jpg", "x.mat"},
       "-o: the picture's name must end in .png, .svg or .pdf, got 'x.jpg'"},
      {{"--step", "-o", ".png", "x.mat"},
       "-o: the picture's name must end in .png, .svg or .pdf, got '.png'"},
      {{"--bode", "--time", "1", "x.mat"},
       "--time is for --step and --impulse; --bode takes --freq"},
      {{"--step", "--freq", "1:2", "x.mat"}, "--freq is for --bode; --step takes --time"},
      {{"--step", "--data", "-o", "x.png", "x.mat"},
       "--data writes to standard output; it takes no -o"},
      {{"--step", "--channel", "YR", "x.mat"},
       "--channel: expected OUT/IN, an output and an input, got 'YR'"},
      {{"--step", "--channel", "/R", "x.mat"},
       "--channel: expected OUT/IN, an output and an input, got '/R'"},
      {{"--step", "--channel", "Y/", "x.mat"},
       "--channel: expected OUT/IN, an output and an input, got 'Y/'"},
      {{"--step", "--channel=", "x.mat"},
       "--channel: expected OUT/IN, an output and an input, got ''"},
      {{"--step", "x.mat", "--channel"}, "--channel needs a value"},
      // The impulse response and the pole-zero map.
      {{"--impulse", "--freq", "1:2", "x.mat"}, "--freq is for --bode; --impulse takes --time"},
      {{"--impulse", "--step", "x.mat"}, "--step and --impulse exclude each other"},
      {{"--pzmap", "--bode", "x.mat"}, "--pzmap and --bode exclude each other"},
      {{"--pzmap", "--time", "1", "x.mat"},
       "--time is for a response; --pzmap draws every pole and zero"},
      {{"--pzmap", "--freq", "1:2", "x.mat"},
       "--freq is for a response; --pzmap draws every pole and zero"},
      {{"--pzmap", "--points", "20", "x.mat"},
       "--points is for a response; --pzmap draws every pole and zero"},
      {{"--pzmap", "--loop", "P", "--diagram", "d.dia"},
       "--loop is for --bode, --nyquist, --nichols and --rlocus"},
      {{"--impulse", "--loop", "P", "--diagram", "d.dia"},
       "--loop is for --bode, --nyquist, --nichols and --rlocus"},
      {{"--pzmap"}, "no MAT-file named"},
      // A loop's charts.
      {{"--nyquist", "--nichols", "--loop", "P", "--diagram", "d.dia"},
       "--nyquist and --nichols exclude each other"},
      {{"--bode", "--nyquist", "--loop", "P", "--diagram", "d.dia"},
       "--bode and --nyquist exclude each other"},
      {{"--nyquist", "--diagram", "d.dia", "x.mat"},
       "--nyquist needs --loop X, the block to open the loop at"},
      {{"--nichols", "x.mat"}, "--nichols needs --loop X, the block to open the loop at"},
      {{"--nyquist", "--loop", "P"}, "--loop needs --diagram DIAGRAM, the diagram it opens"},
      {{"--bode", "--loop", "P", "x.mat"}, "--loop needs --diagram DIAGRAM, the diagram it opens"},
      {{"--step", "--loop", "P", "--diagram", "d.dia"},
       "--loop is for --bode, --nyquist, --nichols and --rlocus"},
      {{"--nyquist", "--loop=", "--diagram", "d.dia"}, "--loop needs a block's name"},
      {{"--bode", "--margins", "x.mat"}, "--margins is for --bode --loop X"},
      {{"--nyquist", "--margins", "--loop", "P", "--diagram", "d.dia"},
       "--margins is for --bode --loop X"},
      {{"--step", "--sensitivity", "x.mat"}, "--sensitivity is for --bode --loop X"},
      {{"--bode", "--margins", "--sensitivity", "--loop", "P", "--diagram", "d.dia"},
       "--margins and --sensitivity exclude each other"},
      {{"--nyquist", "--time", "2", "--loop", "P", "--diagram", "d.dia"},
       "--time is for --step and --impulse; --nyquist takes --freq"},
      {{"--nichols", "--loop", "P", "--diagram", "d.dia", "--channel", "Y/R"},
       "--channel is for a MAT-file's system; a loop has one"},
      {{"--nyquist", "--loop", "P", "--diagram", "d.dia", "a.mat", "b.mat"},
       "one MAT-file only, got 2"},
      {{"--nyquist", "--loop", "P", "--diagram", "d.dia", "--data", "-o", "x.png"},
       "--data writes to standard output; it takes no -o"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run shows each row that differs; the
  // printed arguments tell which row it was.
  for (const Case& c : cases) {
    Result<PlotOptions> p = parsePlotOptions(c.args);
    // Checked apart from the text, so that a line wrongly accepted is reported as such.
    EXPECT_FALSE(p.ok()) << testing::PrintToString(c.args);
    EXPECT_EQ(p.error(), c.error) << testing::PrintToString(c.args);
  }
}

// The help says what every option does, and the usage line names each.
TEST(PlotOptions, HelpNamesEveryOption) {
  // Walks the real option list, so a new option fails here until both the help and the usage line
  // mention it.
  const ProgramInfo& program = plotProgram();
  for (const OptionSpec& option : program.options) {
    // Two blanks before the name and one after ask for an entry of its own: a mention inside
    // another option's sentence, with one blank before it, does not count, nor does a longer
    // option that begins with the same letters.
    EXPECT_NE(program.help.find("  " + option.name + " "), std::string::npos) << option.name;
    // Only the bare name is sought, since a usage line may set brackets or bars right beside it.
    EXPECT_NE(program.usage.find(option.name), std::string::npos) << option.name;
  }
}

// The format depends on the last extension alone, while the default name drops only ".mat" and
// keeps the directory.
TEST(PlotOptions, KnowsThePictureFormatsAndTheDefaultNames) {
  EXPECT_EQ(pictureFormat("a.png"), PictureFormat::kPng);
  EXPECT_EQ(pictureFormat("dir.svg/a.Svg"), PictureFormat::kSvg);
  EXPECT_EQ(pictureFormat("a.PDF"), PictureFormat::kPdf);
  // ".txt" is the extension here; the ".png" before it does not count.
  EXPECT_EQ(pictureFormat("a.png.txt"), std::nullopt);
  // Without a dot the name has no extension, even though it spells one.
  EXPECT_EQ(pictureFormat("png"), std::nullopt);

  EXPECT_EQ(defaultPictureName("servo.mat", PlotKind::kStep), "servo-step.png");
  // ".MAT" is removed like ".mat", and "build/" stays, so the picture lands beside its MAT-file.
  EXPECT_EQ(defaultPictureName("build/servo.MAT", PlotKind::kBode), "build/servo-bode.png");
  // With no ".mat" to remove, the whole name is kept and the suffix is added to it.
  EXPECT_EQ(defaultPictureName("result", PlotKind::kStep), "result-step.png");
  EXPECT_EQ(defaultPictureName("servo.mat", PlotKind::kImpulse), "servo-impulse.png");
  EXPECT_EQ(defaultPictureName("a/servo.Mat", PlotKind::kPzmap), "a/servo-pzmap.png");
}

// The numbers a plot may compute, points times channels, with what would fit.
TEST(PlotOptions, BoundsThePointsTimesTheChannels) {
  // The limit is 2^24 = 16777216 numbers. 4096 x 4096 meets it exactly and passes; 4097 x 4096 is
  // 16781312 and fails. For 4000 channels 16777216 / 4000 is 4194.3, so 4194 points are offered.
  // With 8388609 channels even the least count of 2 points is too much, so the message speaks of
  // channels instead.
  const struct {
    int points;
    // Wide enough for outputs times inputs, each up to 2147483647. Multiplying the last row's
    // product by its 100000 points would overflow even this type, and the row still expects the
    // right message.
    long long channels;
    const char* error;
  } cases[] = {
      {kMaxPoints, 167, ""},
      {2, kMaxPlotNumbers / 2, ""},
      {4096, 4096, ""},
      {4097, 4096,
       "4097 points for each of 4096 channels are more numbers than a plot may have (16777216); "
       "--points 4096 at most"},
      {kMaxPoints, 4000,
       "100000 points for each of 4000 channels are more numbers than a plot may have (16777216); "
       "--points 4194 at most"},
      {500, 8388609,
       "8388609 channels (output/input pairs) are more than a plot may have (8388608)"},
      {kMaxPoints, 2147483647LL * 2147483647LL,
       "4611686014132420609 channels (output/input pairs) are more than a plot may have (8388608)"},
  };
  for (const auto& c : cases) {
    // The empty text in the first three rows means that the size is accepted.
    EXPECT_EQ(plotSize(c.points, c.channels).error(), c.error) << c.points << " x " << c.channels;
  }
}

// A loop's charts: the diagram is enough, a MAT-file beside it names the
// picture; each kind its own default name.
TEST(PlotOptions, ReadsALoopsChartWithOrWithoutItsMatFile) {
  // The picture is named after the MAT-file when there is one: "out/s.mat" gives
  // "out/s-margins.png" although the diagram is servo.dia. Otherwise the diagram's name is used,
  // less ".dia" in any letter case. A diagram "-" has no name to borrow, so "loop" takes its
  // place.
  const struct {
    std::vector<std::string> args;
    PlotKind kind;
    LoopBode bode;
    std::string matFile, picture;
  } cases[] = {
      {{"--nyquist", "--loop", "P", "--diagram", "servo.dia"},
       PlotKind::kNyquist,
       LoopBode::kPlain,
       "",
       "servo-nyquist.png"},
      {{"--nichols", "--loop=P", "--diagram", "dir/servo.DIA", "--no-limits"},
       PlotKind::kNichols,
       LoopBode::kPlain,
       "",
       "dir/servo-nichols.png"},
      {{"--bode", "--margins", "--loop", "P", "--diagram", "servo.dia", "out/s.mat"},
       PlotKind::kBode,
       LoopBode::kMargins,
       "out/s.mat",
       "out/s-margins.png"},
      {{"--bode", "--sensitivity", "--loop", "P", "--diagram", "servo"},
       PlotKind::kBode,
       LoopBode::kSensitivity,
       "",
       "servo-sensitivity.png"},
      {{"--bode", "--loop", "P", "--diagram", "-"},
       PlotKind::kBode,
       LoopBode::kPlain,
       "",
       "loop-bode.png"},
  };
  for (const auto& c : cases) {
    Result<PlotOptions> p = parsePlotOptions(c.args);
    // This ends the whole test at the first row refused, since the checks below read the value.
    ASSERT_EQ(p.error(), "") << testing::PrintToString(c.args);
    EXPECT_EQ(p->kind, c.kind) << testing::PrintToString(c.args);
    // Each row opens its loop at P, so the block is no column of the table.
    EXPECT_EQ(p->loop, "P");
    EXPECT_EQ(p->loopBode, c.bode) << testing::PrintToString(c.args);
    EXPECT_EQ(p->matFile, c.matFile);
    EXPECT_EQ(defaultPictureName(*p), c.picture);
  }
  // The flags not given stay off: one row above passes --no-limits, but this line does not.
  Result<PlotOptions> p = parsePlotOptions({"--nichols", "--loop", "P", "--diagram", "d.dia"});
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->noLimits == false && !p->data && !p->output);
}

}  // namespace

namespace {

// The root locus has its own range, --gain, and refuses the ranges of the other kinds.
TEST(PlotOptions, ReadsTheRootLocus) {
  Result<PlotOptions> p =
      parsePlotOptions({"--rlocus", "--loop", "P", "--diagram", "d.dia", "--gain", "0:50"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->kind, PlotKind::kRlocus);
  // A low gain of 0 is allowed, unlike a low frequency of 0, which is refused above.
  EXPECT_EQ(p->gainLow, 0.0);
  EXPECT_EQ(p->gainHigh, 50.0);
  EXPECT_EQ(defaultPictureName(*p), "d-rlocus.png");
  p = parsePlotOptions({"--rlocus", "--loop=P", "--diagram=d.dia", "--gain=0.5:2", "s.mat"});
  ASSERT_EQ(p.error(), "");
  EXPECT_EQ(p->gainLow, 0.5);
  // s.mat decides the name here, while the line before, without a MAT-file, took it from d.dia.
  EXPECT_EQ(defaultPictureName(*p), "s-rlocus.png");
  // Without --gain no range is made up; the setting stays empty.
  EXPECT_FALSE(parsePlotOptions({"--rlocus", "--loop", "P", "--diagram", "d.dia"})->gainLow);

  // --freq and --points share one message, and --time has another that ends with what --rlocus
  // does take.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--rlocus", "x.mat"}, "--rlocus needs --loop X, the block to open the loop at"},
      {{"--rlocus", "--loop", "P"}, "--loop needs --diagram DIAGRAM, the diagram it opens"},
      {{"--rlocus", "--nyquist", "--loop", "P", "--diagram", "d.dia"},
       "--nyquist and --rlocus exclude each other"},
      {{"--bode", "--gain", "1:2", "x.mat"}, "--gain is for --rlocus"},
      {{"--rlocus", "--loop", "P", "--diagram", "d.dia", "--freq", "1:2"},
       "--rlocus takes --gain; its gains follow the branches"},
      {{"--rlocus", "--loop", "P", "--diagram", "d.dia", "--points", "20"},
       "--rlocus takes --gain; its gains follow the branches"},
      {{"--rlocus", "--loop", "P", "--diagram", "d.dia", "--time", "2"},
       "--time is for --step and --impulse; --rlocus takes --gain"},
  };
  for (const auto& c : cases) {
    Result<PlotOptions> wrong = parsePlotOptions(c.args);
    EXPECT_EQ(wrong.error(), c.error) << testing::PrintToString(c.args);
  }
  // Covers a falling range, equal ends, a negative low end, a missing colon, an empty side, an
  // infinite end and text that is no number. "00:1" is refused as well, though "0:50" is accepted
  // above.
  for (const char* gains : {"2:1", "1:1", "-1:2", "0:0", "1", ":2", "0:inf", "a:b", "00:1"}) {
    Result<PlotOptions> wrong =
        parsePlotOptions({"--rlocus", "--loop", "P", "--diagram", "d.dia", "--gain", gains});
    // The std::string starts the sum because two plain character pointers cannot be added.
    EXPECT_EQ(wrong.error(),
              std::string("--gain: expected K1:K2 with 0 <= K1 < K2, got '") + gains + "'");
  }
}

}  // namespace
