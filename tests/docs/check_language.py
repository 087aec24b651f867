#!/usr/bin/env python3
"""Checks that docs/language.md names every message the program can print.

Every string literal of the program's sources that starts with "//" is an
error message (or a piece of one) and must appear in the reference. The
messages that do not start with "//" are listed below; each must still be in
the sources, so that the list cannot go stale, and in the reference.
Usage: check_language.py SOURCE_DIR
"""

import glob
import os
import re
import sys

FOLDERS = ["text", "transfer", "diagram", "statespace", "driver"]
LITERAL = re.compile(r'"((?:[^"\\]|\\.)*)"')
# Printed only with a parser's debug trace switched on, never in a run.
TRACES = {"// Invalid FACTOR keyword"}
OTHER_MESSAGES = [
    "File name describing block diagram is missing",
    "getLine overflow",
    "Maximum number of blocks is ",
    "  switch problem in pass1Line",
    "  switch problem in pass2Line",
    "  switch problem in doLine",
    "SeekToBegin failure (Pass1)",
    "SeekToBegin failure (Pass2)",
    "error in Block::inputFrom",
    "  STATEMENT: ",
    " rational polynomial problem in StateEqns",
    " leading coefficient is zero in StateEqns::installBlock",
    " omega is <= 0 in quad factor. ignored",
    "Can't solve system of equations, matrix not successfully factored",
    "[OPERR] Could not open file ",
    " is larger than 16 MiB",
    "Out of memory",
    "zorvante: unknown option ",
    "** Processing terminated.",
    "ZORVANTE - Block diagram input for MATLAB",
    "Generated state equations in file ",
    "State equations could not be generated",
    "  shucks!",
]


def unescape(text):
    return text.replace('\\"', '"').replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "docs", "language.md"), encoding="utf-8") as f:
        doc = f.read()
    literals = set()
    for folder in FOLDERS:
        for path in glob.glob(os.path.join(root, "src", folder, "*.cpp")):
            if path.endswith("_test.cpp"):
                continue
            with open(path, encoding="utf-8") as f:
                literals.update(unescape(m) for m in LITERAL.findall(f.read()))
    problems = []
    for literal in sorted(l for l in literals if l.startswith("//") and l not in TRACES):
        # A tab cannot stand in a table; the reference spells it out.
        for part in literal.strip("\n").split("\t"):
            if part and part not in doc:
                problems.append("message not in docs/language.md: %r" % literal)
    sources = "\n".join(literals)
    for message in OTHER_MESSAGES:
        if message not in sources:
            problems.append("listed message no longer in the sources: %r" % message)
        if message not in doc:
            problems.append("message not in docs/language.md: %r" % message)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
