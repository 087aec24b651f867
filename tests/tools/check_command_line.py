#!/usr/bin/env python3
"""The command line of zorvante-show, zorvante-plot and zorvante-dot, as one
table: --help, --version, a wrong command line (status 2), a file that cannot
be read (status 1), and the grammar they share (--opt=VALUE, --, -).

Every row gives the tool, its arguments and exactly the status, standard
output and standard error expected; every row that fails is printed with
what was expected and what came.

Usage: check_command_line.py --show PROGRAM --plot PROGRAM --dot PROGRAM
                             --version VERSION
"""

import argparse
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile

# The ordinary user a root harness runs the rows about permissions as:
# nobody on Debian. Root may read any file.
ORDINARY_ID = 65534

USAGE = {
    "show": "Usage: zorvante-show [--long] [--diagram DIAGRAM] [--no-limits] [--realisation R] "
            "[--tf] [--json] [--loop BLOCK] [--rlocus] [--step-info] [--modes] FILE.mat\n",
    "plot": "Usage: zorvante-plot (--step | --impulse | --bode) [--diagram DIAGRAM] [--no-limits] "
            "[--realisation R] [--time T] [--freq W1:W2] [--points N] [--channel OUT/IN]... "
            "[-o FILE] [--data] FILE.mat\n"
            "       zorvante-plot (--nyquist | --nichols | --bode [--margins | --sensitivity]) "
            "--loop X --diagram DIAGRAM [--no-limits] [--realisation R] [--freq W1:W2] "
            "[--points N] [-o FILE] [--data] [FILE.mat]\n"
            "       zorvante-plot --rlocus --loop X --diagram DIAGRAM [--no-limits] [--realisation R] "
            "[--gain K1:K2] [-o FILE] [--data] [FILE.mat]\n"
            "       zorvante-plot --pzmap [--diagram DIAGRAM] [--no-limits] [--channel OUT/IN]... "
            "[-o FILE] [--data] FILE.mat\n",
    "dot": "Usage: zorvante-dot [--no-limits] DIAGRAM\n",
}

HELP = {
    "show": USAGE["show"] +
    "Lists the variables of a MAT-file, the system a, b, c, d with its signals named.\n"
    "  --long             15 significant digits instead of 6\n"
    "  --diagram DIAGRAM  names the signals after the diagram's INPUT, OUTPUT and FUNCTION\n"
    "                     blocks (default: u1..., y1..., x1...)\n"
    "  --no-limits        takes a diagram as large as zorvante --no-limits does\n"
    "  --realisation R    the diagram realised as zorvante --realisation R does (companion\n"
    "                     or factors): generates the system for --loop; the states'\n"
    "                     names are the same either way\n"
    "  --tf               instead, every transfer function with its zeros, poles and DC\n"
    "                     gain, the eigenvalues of a and the stability\n"
    "  --json             the system, its eigenvalues and stability (with --tf the\n"
    "                     transfer functions too) as one JSON document\n"
    "  --loop BLOCK       instead, the loop of DIAGRAM opened at BLOCK: its transfer, gain,\n"
    "                     phase, delay and disk margins, sensitivities and bandwidth;\n"
    "                     FILE.mat, if given, holds the whole diagram's system, else it is\n"
    "                     generated from DIAGRAM\n"
    "  --rlocus           with --loop: the root locus of 1 + k L = 0 instead, the gains k\n"
    "                     for which the closed loop is stable and where it crosses the axis\n"
    "  --step-info        instead, every channel's rise and settling time, overshoot,\n"
    "                     undershoot, peak and final value of its step response\n"
    "  --modes            instead (or as well), every eigenvalue, whether each input\n"
    "                     steers it and each output sees it, and the modes a minimal\n"
    "                     realisation drops, named by their blocks with --diagram\n",
    "plot": USAGE["plot"] +
    "Draws the system a, b, c, d of a MAT-file with gnuplot, or a chart of a diagram's loop.\n"
    "  --step             the response of every output to a unit step on each input\n"
    "  --impulse          the response of every output to a unit impulse on each input\n"
    "  --pzmap            the poles (x) and zeros (o), with lines of constant damping and\n"
    "                     natural frequency; with --channel, of each channel alone\n"
    "  --bode             magnitude (dB) and phase (degrees) of every output/input pair\n"
    "  --nyquist          the loop's Nyquist chart, with a panel around -1\n"
    "  --nichols          the loop's gain (dB) against its phase, with M-circles\n"
    "  --rlocus           the root locus of the loop: its closed poles as X's gain is\n"
    "                     multiplied by k from 0 to infinity\n"
    "  --loop X           the loop opened at block X of DIAGRAM (FILE.mat only names the\n"
    "                     picture); with --bode the loop's Bode diagram\n"
    "  --margins          --bode --loop: the gain and phase margins marked\n"
    "  --sensitivity      --bode --loop: |S| and |T| of the loop closed at X\n"
    "  --diagram DIAGRAM  names the signals after the diagram's INPUT and OUTPUT blocks\n"
    "  --no-limits        takes a diagram as large as zorvante --no-limits does\n"
    "  --realisation R    the diagram realised as zorvante --realisation R does (companion\n"
    "                     or factors): generates a loop's system; the states' names are\n"
    "                     the same either way\n"
    "  --time T           --step, --impulse: from 0 to T seconds (default: from the\n"
    "                     slowest pole)\n"
    "  --freq W1:W2       --bode and a loop's charts: from W1 to W2 rad/s (default: two\n"
    "                     decades beyond the poles and zeros)\n"
    "  --gain K1:K2       --rlocus: only the gains from K1 to K2, 0 <= K1 < K2\n"
    "  --points N         times or frequencies (default: 500 for --step, more to give each\n"
    "                     oscillation 8 a period, up to 20000; 400 for --bode, and more\n"
    "                     around each sharp peak or notch)\n"
    "  --channel OUT/IN   only the response of output OUT to input IN; again for more\n"
    "                     (default: all, up to 16 panels in a picture)\n"
    "  -o FILE            the picture, .png, .svg or .pdf (default: FILE.mat's name, or\n"
    "                     for a loop without it DIAGRAM's, with -step.png, -impulse.png,\n"
    "                     -pzmap.png, -bode.png, -nyquist.png, -nichols.png,\n"
    "                     -margins.png, -sensitivity.png or -rlocus.png)\n"
    "  --data             the numbers as CSV on standard output instead of a picture\n",
    "dot": USAGE["dot"] +
    "Prints a diagram as a Graphviz DOT graph: zorvante-dot d.dia | dot -Tpng -o d.png\n"
    "  DIAGRAM            the diagram file, drawn as written; - reads standard input\n"
    "  --no-limits        takes a diagram as large as zorvante --no-limits does\n",
}

# The lines every program's help ends with, alike for the four programs: the
# options they all take, and where the manual and the language reference are
# (a built program is not installed, so the source tree's; the installed
# ones are check_install.py's).
for _tool in HELP:
    HELP[_tool] += (
        "  --help, -h         this help, on standard output\n"
        "  --version          the program's name and version\n"
        "Manual: man -l docs/zorvante.1, in the source tree\n"
        "The diagram language: docs/language.md, in the source tree\n")

# gain.mat: y = 2 u without states; loop.dia names its signals U and Y.
DIAGRAM = "INPUT U\nOUTPUT Y U\n"
LISTING = ("a: 0x0 double\n   []\n\nb: 0x1 double\n   []\n\nc: 1x0 double\n   []\n\n"
           "d: 1x1 double\n       U\n   Y   2\n")
CSV = "t,Y/U\n0,2\n1,2\n"
GRAPH = ('digraph diagram {\n  rankdir=LR;\n  "U" [shape=plain];\n  "Y" [shape=plain];\n'
         '  "U" -> "Y";\n}\n')
NO_FILE = "cannot open: No such file or directory"
DENIED = "cannot open: Permission denied"


def wrong(tool, message):
    """A wrong command line: what is wrong, then the usage line."""
    return "zorvante-%s: %s\n%s" % (tool, message, USAGE[tool])


def failed(tool, message):
    return "zorvante-%s: %s\n" % (tool, message)


def rows(version):
    """(what, tool, arguments, stdin, status, stdout, stderr, as an ordinary user)."""
    table = []

    def row(what, tool, args, status, out="", err="", stdin=None, ordinary=False):
        table.append((what, tool, args, stdin, status, out, err, ordinary))

    for tool in ("show", "plot", "dot"):
        operand = "loop.dia" if tool == "dot" else "gain.mat"
        row("help", tool, ["--help"], 0, HELP[tool])
        row("short help", tool, ["-h"], 0, HELP[tool])
        row("help among other arguments", tool, [operand, "--help", "x"], 0, HELP[tool])
        row("version", tool, ["--version"], 0, "zorvante-%s %s\n" % (tool, version))
        row("unknown option", tool, ["--bogus", operand], 2,
            err=wrong(tool, "unknown option --bogus"))
        row("unknown short option", tool, [operand, "-x"], 2, err=wrong(tool, "unknown option -x"))
        row("unknown option with a value", tool, ["--bogus=1", operand], 2,
            err=wrong(tool, "unknown option --bogus=1"))
        row("value given to a flag", tool, ["--version=1"], 2,
            err=wrong(tool, "--version takes no value"))
        kind = ["--step"] if tool == "plot" else []
        row("help after the options end", tool, kind + ["--", "--help"], 1,
            err=failed(tool, "--help: " + NO_FILE))
    row("no operand", "show", [], 2, err=wrong("show", "no MAT-file named"))
    row("no operand", "plot", ["--step"], 2, err=wrong("plot", "no MAT-file named"))
    row("no operand", "dot", [], 2, err=wrong("dot", "no diagram named"))
    row("no operand but options end", "dot", ["--"], 2, err=wrong("dot", "no diagram named"))
    row("two operands", "show", ["a.mat", "b.mat"], 2, err=wrong("show", "one MAT-file only, got 2"))
    row("two operands", "plot", ["--bode", "a.mat", "b.mat"], 2,
        err=wrong("plot", "one MAT-file only, got 2"))
    row("two operands", "dot", ["a.dia", "b.dia"], 2, err=wrong("dot", "one diagram only, got 2"))
    row("missing value", "show", ["gain.mat", "--diagram"], 2,
        err=wrong("show", "--diagram needs a value"))
    row("empty value", "show", ["--diagram=", "gain.mat"], 2,
        err=wrong("show", "--diagram needs a value"))
    row("missing value", "plot", ["--step", "gain.mat", "--time"], 2,
        err=wrong("plot", "--time needs a value"))
    row("missing short value", "plot", ["--step", "gain.mat", "-o"], 2,
        err=wrong("plot", "-o needs a value"))
    row("flag given a value", "show", ["--tf=yes", "gain.mat"], 2,
        err=wrong("show", "--tf takes no value"))
    row("bad value", "plot", ["--step", "--time", "-1", "gain.mat"], 2,
        err=wrong("plot", "--time: expected a number of seconds above 0, got '-1'"))
    row("bad value after equals", "plot", ["--bode", "--freq=10:1", "gain.mat"], 2,
        err=wrong("plot", "--freq: expected W1:W2 in rad/s with 0 < W1 < W2, got '10:1'"))
    for value in ("YU", "/U", "Y/", ""):
        row("channel without an output and an input", "plot", ["--step", "--channel", value,
                                                               "gain.mat"], 2,
            err=wrong("plot", "--channel: expected OUT/IN, an output and an input, got '%s'"
                      % value))
    row("missing channel", "plot", ["--step", "gain.mat", "--channel"], 2,
        err=wrong("plot", "--channel needs a value"))
    row("conflicting options", "plot", ["--step", "--bode", "gain.mat"], 2,
        err=wrong("plot", "--step and --bode exclude each other"))
    row("no kind of plot", "plot", [], 2,
        err=wrong("plot", "--step, --impulse, --pzmap, --bode, --nyquist, --nichols or --rlocus is needed"))
    row("a loop's chart without the loop", "plot", ["--nyquist", "--diagram", "loop.dia"], 2,
        err=wrong("plot", "--nyquist needs --loop X, the block to open the loop at"))
    row("a loop without its diagram", "plot", ["--nichols", "--loop", "P"], 2,
        err=wrong("plot", "--loop needs --diagram DIAGRAM, the diagram it opens"))

    row("missing MAT-file", "show", ["missing.mat"], 1, err=failed("show", "missing.mat: " + NO_FILE))
    # A channel is looked up among the names the system's signals have.
    row("channel of no output", "plot", ["--step", "--data", "--channel", "Q/U", "--diagram",
                                         "loop.dia", "gain.mat"], 1,
        err=failed("plot", "--channel Q/U: no output Q (the outputs: Y)"))
    row("channel of no input", "plot", ["--bode", "--data", "--channel", "y1/U", "gain.mat"], 1,
        err=failed("plot", "--channel y1/U: no input U (the inputs: u1)"))
    row("missing MAT-file", "plot", ["--step", "missing.mat"], 1,
        err=failed("plot", "missing.mat: " + NO_FILE))
    for tool in ("show", "plot"):
        before = ["--step"] if tool == "plot" else []
        for name, why in (("none.dia", NO_FILE), ("folder", "not a regular file"),
                          ("empty.dia", "empty file")):
            row("diagram " + why, tool, before + ["--diagram", name, "gain.mat"], 1,
                err=failed(tool, name + ": " + why))
        row("unreadable MAT-file", tool, before + ["locked.mat"], 1,
            err=failed(tool, "locked.mat: " + DENIED), ordinary=True)
        row("unreadable diagram", tool, before + ["--diagram", "locked.dia", "gain.mat"], 1,
            err=failed(tool, "locked.dia: " + DENIED), ordinary=True)
    row("MAT-file a folder", "show", ["folder"], 1, err=failed("show", "folder: not a regular file"))
    for name, why in (("none.dia", NO_FILE), ("folder", "not a regular file"),
                      ("empty.dia", "empty file"), ("big.dia", "larger than 16 MiB")):
        row("diagram " + why, "dot", [name], 1, err=failed("dot", name + ": " + why))
    row("unreadable diagram", "dot", ["locked.dia"], 1, err=failed("dot", "locked.dia: " + DENIED),
        ordinary=True)
    row("standard input unreadable", "dot", ["-"], 1,
        err=failed("dot", "-: cannot read: Is a directory"), stdin="folder")

    row("value after equals", "show", ["--diagram=loop.dia", "gain.mat"], 0, LISTING)
    row("values after equals", "plot",
        ["--step", "--data", "--time=1", "--points=2", "--diagram=loop.dia", "gain.mat"], 0, CSV)
    row("channel after equals, twice", "plot",
        ["--step", "--data", "--time=1", "--points=2", "--channel=Y/U", "--diagram=loop.dia",
         "--channel", "Y/U", "gain.mat"], 0, CSV)
    row("options after the operand", "plot",
        ["gain.mat", "--data", "--points", "2", "--step", "--diagram", "loop.dia", "--time", "1"],
        0, CSV)
    row("dash as the diagram", "show", ["--diagram", "-", "gain.mat"], 0, LISTING,
        stdin="loop.dia")
    row("dash as the diagram", "dot", ["-"], 0, GRAPH, stdin="loop.dia")
    row("double dash then a dash name", "dot", ["--", "-x.dia"], 0, GRAPH)
    row("double dash then a missing dash name", "show", ["--", "-x.mat"], 1,
        err=failed("show", "-x.mat: " + NO_FILE))
    return table


def level4(name, rows, cols, values):
    return (struct.pack("<5i", 0, rows, cols, 0, len(name) + 1) + name.encode() + b"\0" +
            struct.pack("<%dd" % len(values), *values))


def make_files(work):
    def write(name, data, mode=0o644):
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)

    gain = level4("a", 0, 0, []) + level4("b", 0, 1, []) + level4("c", 1, 0, []) + level4(
        "d", 1, 1, [2.0])
    write("gain.mat", gain)
    write("loop.dia", DIAGRAM.encode())
    write("-x.dia", DIAGRAM.encode())
    write("empty.dia", b"")
    write("big.dia", b"*" * (16 * 1024 * 1024 + 1))
    write("locked.mat", gain, 0)
    write("locked.dia", DIAGRAM.encode(), 0)
    os.mkdir(os.path.join(work, "folder"))


def as_ordinary(command, spare):
    """The command run by an ordinary user: as it is for one, through setpriv
    from a copy of the program every user may run for root."""
    if os.geteuid() != 0:
        return command
    copy = os.path.join(spare, os.path.basename(command[0]))
    if not os.path.exists(copy):
        shutil.copy(command[0], copy)
    return ["setpriv", "--reuid=%d" % ORDINARY_ID, "--regid=%d" % ORDINARY_ID,
            "--clear-groups", copy] + command[1:]


def run_row(programs, work, spare, row):
    what, tool, args, stdin, status, out, err, ordinary = row
    command = [programs[tool]] + args
    if ordinary:
        command = as_ordinary(command, spare)
    # A descriptor, since a folder opens so but not as a Python file.
    source = os.open(os.path.join(work, stdin), os.O_RDONLY) if stdin else subprocess.DEVNULL
    try:
        result = subprocess.run(command, cwd=work, stdin=source, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
    finally:
        if stdin:
            os.close(source)
    actual = (result.returncode, result.stdout.decode("latin-1"),
              result.stderr.decode("latin-1"))
    if actual == (status, out, err):
        return None
    lines = ["FAIL zorvante-%s %s (%s)" % (tool, " ".join(args), what)]
    for name, want, got in zip(("status", "stdout", "stderr"), (status, out, err), actual):
        if want != got:
            lines.append("  %s expected %r\n  %s actual   %r" % (name, want, name, got))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    for tool in ("show", "plot", "dot"):
        parser.add_argument("--" + tool, required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    programs = {tool: os.path.abspath(getattr(args, tool)) for tool in ("show", "plot", "dot")}
    table = rows(args.version)
    with tempfile.TemporaryDirectory(prefix="zorvante-cli-") as work, \
            tempfile.TemporaryDirectory(prefix="zorvante-cli-programs-") as spare:
        # An ordinary user reaches the files and the programs' copies.
        for folder in (work, spare):
            os.chmod(folder, os.stat(folder).st_mode | stat.S_IRWXU | 0o055)
        make_files(work)
        failures = [f for f in (run_row(programs, work, spare, r) for r in table) if f]
    for failure in failures:
        print(failure)
    print("%d of %d rows right" % (len(table) - len(failures), len(table)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
