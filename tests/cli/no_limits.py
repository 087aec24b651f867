#!/usr/bin/env python3
"""Diagrams just past each limit of the original machine, as one table.

Without options each is refused, with exactly the limit's message, status 0
and no MAT-file. With --no-limits each is taken: status 1, and the system
written, d + c*(sI - a)^-1*b, matches the signal equations of the diagram
solved directly at a few complex s. The equations come from the diagram's
text, read here on their own: one unknown per block, an INPUT a unit source,
a SUMMER the signed sum of its inputs, a FUNCTION its input times the
product of its factors, an OUTPUT its input.

zorvante-dot and zorvante-show --diagram take each diagram with --no-limits,
and refuse it without, with the same message.

Usage: no_limits.py --zorvante PATH --show PATH --dot PATH
"""

import argparse
import os
import subprocess
import sys

import numpy as np

from zorvante_testing.matfile import read_matrices
from zorvante_testing.programs import run, scratch

TEST_POINTS = (0.31 + 0.77j, -0.43 + 2.1j, 1.3 - 0.6j)
REL_TOL = 1e-9


# --- the diagrams ---------------------------------------------------------------

def chain(blocks):
    """INPUT R, then summers and first-order blocks in turn, each summer
    closing a loop around the block after it, and OUTPUT Y: `blocks` blocks."""
    lines = ["* a chain of loops", "INPUT R"]
    source = "R"
    for k in range(1, blocks - 1):
        if k % 2 and k < blocks - 2:
            lines += ["SUMMER S%d + %s - F%d" % (k, source, k + 1)]
            source = "S%d" % k
        else:
            lines += ["FUNCTION F%d %s" % (k, source), "POLE -%d" % (k % 5 + 1),
                      "CONSTANT %g" % (0.5 + k % 3)]
            source = "F%d" % k
    return lines + ["OUTPUT Y %s" % source]


def summer_of(n):
    """A summer of n inputs, each with its own sign, some named twice."""
    sources = ["R1", "P", "R2", "Q", "R3", "P"]
    used = [sources[k % len(sources)] for k in range(n)]
    pairs = " ".join("%s %s" % ("+-"[k % 3 == 1], used[k]) for k in range(n))
    inputs = ["INPUT " + r for r in ("R1", "R2", "R3") if r in used]
    return inputs + ["SUMMER S " + pairs,
            "FUNCTION P S", "POLE -1", "CONSTANT 2",
            "FUNCTION Q P", "DENPOLY 1 3 2", "OUTPUT Y P", "OUTPUT Z Q"]


def poly(n, first, step):
    return " ".join("%g" % (first + (k % 7) * step) for k in range(n))


ELEVEN_FACTORS = ["CONSTANT 2", "POLE -1", "POLE -2", "ZERO -3", "POLE -0.5 1", "INTEGRATOR",
                  "ZERO -1.5", "NUMPOLY 1 4", "POLE -4", "DENPOLY 1 1 1", "ZERO 0.25"]

# name, the diagram's lines, the messages without options (the last line's
# echo as the statement line).
CASES = [
    ("nine blocks", chain(9),
     'Maximum number of blocks is 8\n  STATEMENT: "OUTPUT Y F7"\n'),
    ("forty blocks", chain(40),
     'Maximum number of blocks is 8\n  STATEMENT: "FUNCTION F8 S7"\n'),
    ("a summer of four inputs", summer_of(4),
     "// ERROR: extra fields in Summer statement\n"
     '  STATEMENT: "SUMMER S + R1 - P + R2 + Q"\n'),
    ("a summer of twelve inputs", summer_of(12),
     "// ERROR: extra fields in Summer statement\n"
     '  STATEMENT: "SUMMER S + R1 - P + R2 + Q - R3 + P + R1 - P + R2 + Q - R3 + P"\n'),
    ("eleven factors", ["INPUT R", "SUMMER E + R - G", "FUNCTION G E"] + ELEVEN_FACTORS +
     ["OUTPUT Y G"],
     "// To many factors.  Max = 10\n  STATEMENT: ZERO 0.25\n"
     '  STATEMENT: "FUNCTION G E"\n'),
    ("a numerator of eleven coefficients",
     ["INPUT R", "FUNCTION G R", "NUMPOLY " + poly(11, 1, 0.5), "DENPOLY " + poly(12, 2, 0.25),
      "OUTPUT Y G"],
     "// Too many values for NUMPOLY. Max=10\n  STATEMENT: NUMPOLY " + poly(11, 1, 0.5) +
     '\n  STATEMENT: "FUNCTION G R"\n'),
    ("a denominator of eleven coefficients",
     ["INPUT R", "SUMMER E + R - G", "FUNCTION G E", "CONSTANT 3", "DENPOLY " + poly(11, 1, 1),
      "OUTPUT Y G"],
     "// Too many values for DENPOLY. Max=10\n  STATEMENT: DENPOLY " + poly(11, 1, 1) +
     '\n  STATEMENT: "FUNCTION G E"\n'),
    ("a factor line of 500 coefficients",
     ["INPUT R", "SUMMER E + R - G", "FUNCTION G E", "NUMPOLY " + poly(500, 1, 0.125),
      "DENPOLY " + " ".join(["1"] * 500), "OUTPUT Y G"],
     "getLine overflow\n"),
    ("a line of 131 characters",
     ["INPUT R" + "x" * 124, "FUNCTION G R" + "x" * 124, "POLE -1", "OUTPUT Y G"],
     "getLine overflow\n"),
]


# --- the signal equations, read from the text --------------------------------

def factor_value(line, s):
    """(numerator, denominator) of one factor line at s."""
    words = line.split()
    key, values = words[0].upper(), [float(w) for w in words[1:]]
    if key in ("ZERO", "POLE"):
        a, b = (values + [0.0])[:2]
        root = (s - a) ** 2 + b * b if b else s - a
        return (root, 1) if key == "ZERO" else (1, root)
    if key == "CONSTANT":
        return values[0], 1
    if key == "INTEGRATOR":
        return 1, s
    if key == "NUMPOLY":
        return np.polyval(values, s), 1
    if key == "DENPOLY":
        return 1, np.polyval(values, s)
    raise ValueError("no factor the test reads: " + line)


def direct_transfer(lines, s):
    """The OUTPUT signals for each unit INPUT, from one equation per block."""
    blocks, gains, current = [], {}, None
    for line in lines:
        words = line.split()
        if not words or words[0].startswith("*"):
            continue
        if words[0] in ("INPUT", "OUTPUT", "SUMMER", "FUNCTION"):
            blocks.append(words)
            current = words[1] if words[0] == "FUNCTION" else None
            gains[words[1]] = 1
        else:
            num, den = factor_value(line, s)
            gains[current] = gains[current] * num / den
    at = {b[1]: i for i, b in enumerate(blocks)}
    m = np.eye(len(blocks), dtype=complex)
    inputs = [b[1] for b in blocks if b[0] == "INPUT"]
    outputs = [b[1] for b in blocks if b[0] == "OUTPUT"]
    for b in blocks:
        if b[0] in ("OUTPUT", "FUNCTION"):
            m[at[b[1]], at[b[2]]] -= gains[b[1]]
        elif b[0] == "SUMMER":
            for sign, src in zip(b[2::2], b[3::2]):
                m[at[b[1]], at[src]] -= 1.0 if sign == "+" else -1.0
    rhs = np.zeros((len(blocks), len(inputs)), dtype=complex)
    for j, r in enumerate(inputs):
        rhs[at[r], j] = 1.0
    signals = np.linalg.solve(m, rhs)
    return np.array([signals[at[o]] for o in outputs])


def written_transfer(rec, s):
    a, b, c, d = rec["a"], rec["b"], rec["c"], rec["d"]
    if a.shape[0] == 0:
        return d.astype(complex)
    return d + c @ np.linalg.solve(s * np.eye(a.shape[0]) - a, b)


# --- the runs -------------------------------------------------------------------

def check(programs, name, lines, refused):
    """What is wrong with the case, or None."""
    text = "".join(line + "\r\n" for line in lines).encode("ascii")
    problems = []
    with scratch("no-limits") as work:
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(text)

        plain = run([programs.zorvante, "d.dia", "out.mat"], cwd=work, text=True)
        if (plain.returncode, plain.stdout, plain.stderr) != (0, refused, ""):
            problems.append("without options: status %d, stdout %r, stderr %r; expected 0, %r" % (
                plain.returncode, plain.stdout, plain.stderr, refused))
        if os.path.exists(os.path.join(work, "out.mat")):
            problems.append("without options a MAT-file was written")

        free = run([programs.zorvante, "--no-limits", "d.dia", "out.mat"], cwd=work, text=True)
        if free.returncode != 1 or not free.stdout.endswith(
                "Generated state equations in file out.mat\n") or free.stderr:
            problems.append("with --no-limits: status %d, stdout %r, stderr %r" % (
                free.returncode, free.stdout, free.stderr))
            return problems
        rec = read_matrices(os.path.join(work, "out.mat"))
        for s in TEST_POINTS:
            direct = direct_transfer(lines, s)
            written = written_transfer(rec, s)
            scale = max(1.0, np.linalg.norm(direct))
            if written.shape != direct.shape or np.linalg.norm(written - direct) > REL_TOL * scale:
                problems.append("at s = %s written\n%s\ndirect\n%s" % (s, written, direct))

        problems += check_tools(programs, work, refused)
    return problems


def check_tools(programs, work, refused):
    """The tools take the diagram with --no-limits and refuse it without."""
    problems = []
    runs = [("zorvante-dot", [programs.dot], ["d.dia"]),
            ("zorvante-show", [programs.show], ["--diagram", "d.dia", "out.mat"])]
    for tool, command, operands in runs:
        taken = run(command + ["--no-limits"] + operands, cwd=work, text=True)
        if taken.returncode != 0 or taken.stderr:
            problems.append("%s --no-limits: status %d, stderr %r" % (
                tool, taken.returncode, taken.stderr))
        limited = run(command + operands, cwd=work, text=True)
        if (limited.returncode, limited.stdout, limited.stderr) != (1, "", refused):
            problems.append("%s without --no-limits: status %d, stdout %r, stderr %r" % (
                tool, limited.returncode, limited.stdout[:200], limited.stderr))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--dot", required=True)
    programs = parser.parse_args()
    for name in ("zorvante", "show", "dot"):
        setattr(programs, name, os.path.abspath(getattr(programs, name)))
    failed = 0
    for name, lines, refused in CASES:
        problems = check(programs, name, lines, refused)
        print("%s: %s" % (name, "ok" if not problems else "FAIL"))
        for problem in problems:
            print("  " + problem.replace("\n", "\n  "))
        failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
