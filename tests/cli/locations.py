#!/usr/bin/env python3
"""zorvante --locations, as one table: after the messages of a rejected
diagram one line "  at DIAGRAM:LINE" names the line of the statement refused,
counted from 1 (a factor line's own line, not its FUNCTION statement's).

Every row runs with CR LF line ends, with LF, and with a UTF-8 byte-order mark
before each; the line named must not move. Without --locations the output is
the same but for that last line; a diagram that is accepted, complete or not,
gets no such line.

Usage: locations.py --zorvante PATH
"""

import argparse
import os
import sys

from zorvante_testing.programs import run, scratch

# Line ends and starts the rows run with.
ENCODINGS = [("CR LF", b"", b"\r\n"), ("LF", b"", b"\n"),
             ("byte-order mark, CR LF", b"\xef\xbb\xbf", b"\r\n"),
             ("byte-order mark, LF", b"\xef\xbb\xbf", b"\n")]

LOOP = ["* unity feedback", "INPUT R", "SUMMER E + R - G", "FUNCTION G E", "POLE -1",
        "OUTPUT Y G"]

# what, extra options, the diagram's lines, the messages, the line named.
ROWS = [
    ("first line, pass 1", [], ["INPUTS R"] + LOOP[1:],
     '//ERROR: Invalid BLOCK or FACTOR keyword\n  STATEMENT: "INPUTS R"\n', 1),
    ("middle line, pass 2", [], LOOP[:3] + ["", "* the plant", "FUNCTION G Q"] + LOOP[4:],
     '//ERROR: Block named "Q" doesn\'t exist\n//ERROR: No FromBlock named "Q"\n'
     '  STATEMENT: "FUNCTION G Q"\n', 6),
    ("last line, a factor line", [], LOOP[:4] + ["ZERO 1 2 3"],
     '// Too many fields for ZERO\n  STATEMENT: ZERO 1 2 3\n  STATEMENT: "FUNCTION G E"\n', 5),
    ("a factor line in the middle", [],
     LOOP[:4] + ["", "POLE -1", "* damping", "NUMQUAD 0.7"] + LOOP[5:],
     "// Too few fields for NUMQUAD (2 required)\n  STATEMENT: NUMQUAD 0.7\n"
     '  STATEMENT: "FUNCTION G E"\n', 8),
    ("a word that is no keyword, pass 1", [],
     LOOP[:4] + ["", "POLE -1", "* gain", "GAIN 5"] + LOOP[5:],
     '//ERROR: Invalid BLOCK or FACTOR keyword\n  STATEMENT: "GAIN 5"\n', 8),
    ("last line, pass 2 after the whole of pass 1", [], LOOP + ["INPUT W x"],
     '//ERROR: Extra fields in INPUT W statement\n  STATEMENT: "INPUT W x"\n', 7),
    ("a factor line after no FUNCTION", [], LOOP[:2] + ["POLE -2"] + LOOP[2:],
     '  switch problem in pass2Line\n  STATEMENT: "POLE -2"\n', 3),
    ("the ninth block", [], ["INPUT I%d" % k for k in range(8)] + ["", "OUTPUT Y I0"],
     'Maximum number of blocks is 8\n  STATEMENT: "OUTPUT Y I0"\n', 10),
    ("a line too long", [], LOOP[:2] + ["* " + "x" * 129] + LOOP[2:],
     "getLine overflow\n", 3),
    ("a faulty fifth sign, without limits", ["--no-limits"],
     LOOP[:2] + ["*", "SUMMER E + R - G + R - G * R"] + LOOP[3:],
     '//ERROR: Invalid summer sign\n  STATEMENT: "SUMMER E + R - G + R - G * R"\n', 4),
    ("a long line without limits, fault after it", ["--no-limits"],
     LOOP[:2] + ["* " + "x" * 5000, "SUMMER E + R - G", "FUNCTION G E", "POLE -1 2 3"],
     '// Too many fields for POLE\n  STATEMENT: POLE -1 2 3\n  STATEMENT: "FUNCTION G E"\n', 6),
]

# Accepted diagrams: no location, whatever the options.
ACCEPTED = [LOOP, LOOP[:4] + ["OUTPUT Y G"]]


def diagram_bytes(lines, bom, end):
    return bom + b"".join(line.encode("ascii") + end for line in lines)


def check_row(zorvante, what, options, lines, messages, line):
    problems = []
    for encoding, bom, end in ENCODINGS:
        with scratch("locations") as work:
            os.mkdir(os.path.join(work, "sub"))
            data = diagram_bytes(lines, bom, end)
            for name in ("d.dia", "sub/d.dia", "-x.dia"):
                with open(os.path.join(work, name), "wb") as f:
                    f.write(data)
            runs = [(["d.dia"], "d.dia", None), (["sub/d.dia", "o.mat"], "sub/d.dia", None),
                    (["--", "-x.dia"], "-x.dia", None), (["-"], "-", data)]
            for operands, shown, stdin in runs:
                where = "%s, %s, %s" % (what, encoding, " ".join(operands))
                kw = {"input": data} if stdin is not None else {}
                done = run([zorvante, "--locations"] + options + operands, cwd=work, **kw)
                expected = messages + "  at %s:%d\n" % (shown, line)
                got = (done.returncode, done.stdout.decode("latin-1"), done.stderr)
                if got != (0, expected, b""):
                    problems.append("%s: got %r, expected %r" % (where, got, (0, expected, b"")))
                plain = run([zorvante] + options + operands, cwd=work, **kw)
                if plain.stdout.decode("latin-1") != messages:
                    problems.append("%s: without --locations %r" % (where, plain.stdout))
            leftovers = sorted(set(os.listdir(work)) - {"sub", "d.dia", "-x.dia"})
            if leftovers or os.listdir(os.path.join(work, "sub")) != ["d.dia"]:
                problems.append("%s, %s: files written %s" % (what, encoding, leftovers))
    return problems


def check_accepted(zorvante, lines):
    problems = []
    with scratch("locations") as work:
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(diagram_bytes(lines, b"", b"\r\n"))
        plain = run([zorvante, "d.dia"], cwd=work)
        for options in (["--locations"], ["--locations", "--no-limits"]):
            done = run([zorvante] + options + ["d.dia"], cwd=work)
            if (done.returncode, done.stdout, done.stderr) != (
                    plain.returncode, plain.stdout, plain.stderr) or done.returncode != 1:
                problems.append("accepted %r with %s: %r" % (lines, options, done.stdout))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    zorvante = os.path.abspath(parser.parse_args().zorvante)
    problems = []
    for row in ROWS:
        problems += check_row(zorvante, *row)
    for lines in ACCEPTED:
        problems += check_accepted(zorvante, lines)
    for problem in problems:
        print("FAIL:", problem)
    print("%d rows, each in %d encodings and 4 ways of naming the diagram; %d accepted "
          "diagrams: %d problems" % (len(ROWS), len(ENCODINGS), len(ACCEPTED), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
