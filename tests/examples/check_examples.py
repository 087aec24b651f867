#!/usr/bin/env python3
"""Runs zorvante on one bundled example and checks the system it writes.

Each example's comment header states what the diagram should come to:

  * expect states = N
  * expect OUT/IN = TEXT
  * expanded OUT/IN = (b_m ... b_0) / (a_n ... a_0)

OUT and IN are the names of an OUTPUT and an INPUT block. An "expect" line
holds, character for character, the line `zorvante-show --tf --diagram`
prints for that channel: its minimal factored form. An "expanded" line gives
the coefficients of the closed-loop transfer function from IN to OUT,
multiplied out and not reduced, highest power first, as NUMPOLY and DENPOLY
take them. Every INPUT/OUTPUT pair must have both. The check reads a, b, c, d
from the MAT-file and compares c (sI - a)^-1 b + d with the expanded transfer
functions at a few complex frequencies s. Inputs and outputs are matched by the order of the INPUT and
OUTPUT statements in the file, which is the order of the columns of b and the
rows of c.

With --show the MAT-file also goes through zorvante-show, which must print
the "expect" lines exactly, and with --dot the
diagram through zorvante-dot and, when Graphviz is installed, through dot.
"""

import argparse
import os
import re
import shutil
import sys

import numpy as np

from zorvante_testing.diagrams import signal_names
from zorvante_testing.matfile import MatFileError, read_matrices
from zorvante_testing.programs import run, scratch

REL_TOL = 1e-9
# Away from every pole and zero of the examples.
FREQUENCIES = [0.3 + 0.7j, -0.45 + 2.1j, 1.9 - 0.25j, 4.3j, -2.2 + 6.5j]
EXPANDED = re.compile(r"^\*\s*expanded\s+(\w+)/(\w+)\s*=\s*\(([^)]*)\)\s*/\s*\(([^)]*)\)\s*$")
# The text is kept as written: it must match the shown line to the character.
SHOWN = re.compile(r"^\*\s*expect\s+((\w+)/(\w+) = .*)$")
# A channel's line in zorvante-show --tf.
TF_LINE = re.compile(r"^(\w+)/(\w+) = ")
STATES = re.compile(r"^\*\s*expect\s+states\s*=\s*(\d+)\s*$")


class CheckError(Exception):
    pass


def read_diagram(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        raise CheckError("lines must end in CR LF (was the file converted?)")
    text = data.decode("ascii")
    inputs, outputs = signal_names(text)
    expected, shown, states = {}, {}, None
    for line in text.split("\r\n"):
        if EXPANDED.match(line):
            out, inp, num, den = EXPANDED.match(line).groups()
            expected[(out, inp)] = ([float(v) for v in num.split()], [float(v) for v in den.split()])
        elif STATES.match(line):
            states = int(STATES.match(line).group(1))
        elif SHOWN.match(line):
            whole, out, inp = SHOWN.match(line).groups()
            if (out, inp) in shown:
                raise CheckError("two shown lines for %s/%s" % (out, inp))
            shown[(out, inp)] = whole
        elif line.startswith("*") and ("expect" in line or "expanded" in line):
            raise CheckError("unreadable expectation: " + line)
    for kind, given in (("expanded transfer function", expected), ("shown line", shown)):
        missing = [(o, i) for o in outputs for i in inputs if (o, i) not in given]
        if missing or not given:
            raise CheckError("the header gives no %s for %s" % (kind, missing))
        unknown = [k for k in given if k[0] not in outputs or k[1] not in inputs]
        if unknown:
            raise CheckError("the header names blocks that are no OUTPUT/INPUT: %s" % unknown)
    return inputs, outputs, expected, shown, states


def read_mat(path):
    try:
        variables = read_matrices(path)
    except MatFileError as e:
        raise CheckError(str(e))
    if list(variables) != ["a", "b", "c", "d"]:
        raise CheckError("the MAT-file holds %s, expected a, b, c, d" % list(variables))
    return variables


def check_system(m, inputs, outputs, expected, states):
    a, b, c, d = m["a"], m["b"], m["c"], m["d"]
    n = a.shape[0]
    if states is not None and n != states:
        raise CheckError("%d states, expected %d" % (n, states))
    if b.shape != (n, len(inputs)) or c.shape != (len(outputs), n) or \
            d.shape != (len(outputs), len(inputs)):
        raise CheckError("sizes a %s b %s c %s d %s do not fit %d inputs and %d outputs" % (
            a.shape, b.shape, c.shape, d.shape, len(inputs), len(outputs)))
    for s in FREQUENCIES:
        got = c @ np.linalg.solve(s * np.eye(n) - a, b) + d
        want = np.array([[np.polyval(expected[(o, i)][0], s) / np.polyval(expected[(o, i)][1], s)
                          for i in inputs] for o in outputs])
        # A transfer function of 0 is judged against the size of the others.
        scale = np.maximum(np.abs(want), np.max(np.abs(want)))
        error = np.abs(got - want) / scale
        worst = np.unravel_index(np.argmax(error), error.shape)
        if error[worst] > REL_TOL:
            o, i = outputs[worst[0]], inputs[worst[1]]
            raise CheckError("%s/%s at s = %s: system gives %s, header says %s (relative error %.3g)"
                             % (o, i, s, got[worst], want[worst], error[worst]))


def check_show(show, mat, m):
    result = run([show, mat])
    if result.returncode != 0 or result.stderr:
        raise CheckError("zorvante-show failed: %r" % result.stderr)
    heads = [l for l in result.stdout.decode("ascii").splitlines() if re.match(r"^\w+: \d+x\d+", l)]
    want = ["%s: %dx%d double" % (k, v.shape[0], v.shape[1]) for k, v in m.items()]
    if heads != want:
        raise CheckError("zorvante-show shows %s, expected %s" % (heads, want))


def check_transfer_text(show, diagram, mat, shown):
    result = run([show, "--tf", "--diagram", diagram, mat])
    if result.returncode != 0 or result.stderr:
        raise CheckError("zorvante-show --tf failed: %r" % result.stderr)
    lines = [l for l in result.stdout.decode("utf-8").splitlines() if TF_LINE.match(l)]
    printed = {TF_LINE.match(l).groups(): l for l in lines}
    if len(printed) != len(lines):
        raise CheckError("zorvante-show --tf prints a channel twice: %s" % lines)
    for key in sorted(set(printed) | set(shown)):
        if printed.get(key) != shown.get(key):
            raise CheckError("zorvante-show --tf prints\n  %s\nthe header says\n  %s" % (
                printed.get(key), shown.get(key)))


def check_dot(dot_tool, diagram, inputs, outputs):
    result = run([dot_tool, diagram])
    if result.returncode != 0 or result.stderr:
        raise CheckError("zorvante-dot failed: %r" % result.stderr)
    graph = result.stdout.decode("utf-8")
    for name in inputs + outputs:
        if '"%s" [shape=plain]' % name not in graph:
            raise CheckError("zorvante-dot does not draw %s as a terminal" % name)
    graphviz = shutil.which("dot")
    if graphviz:
        drawn = run([graphviz, "-Tsvg"], input=result.stdout)
        if drawn.returncode != 0 or drawn.stderr:
            raise CheckError("dot refuses the graph: %r" % drawn.stderr)


def check(args):
    diagram = os.path.abspath(args.example)
    inputs, outputs, expected, shown, states = read_diagram(diagram)
    with scratch("example") as work:
        mat = os.path.join(work, "example.mat")
        result = run([args.zorvante, diagram, mat], cwd=work)
        last = result.stdout.decode("latin-1").splitlines()[-1:]
        if result.returncode != 1 or last != ["Generated state equations in file " + mat]:
            raise CheckError("zorvante status %d, output:\n%s%s" % (
                result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")))
        m = read_mat(mat)
        check_system(m, inputs, outputs, expected, states)
        if args.show:
            check_show(args.show, mat, m)
            check_transfer_text(args.show, diagram, mat, shown)
    if args.dot:
        check_dot(args.dot, diagram, inputs, outputs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show")
    parser.add_argument("--dot")
    parser.add_argument("example")
    args = parser.parse_args()
    for tool in ("zorvante", "show", "dot"):
        if getattr(args, tool):
            setattr(args, tool, os.path.abspath(getattr(args, tool)))
    try:
        check(args)
    except CheckError as e:
        print("FAIL %s: %s" % (args.example, e))
        return 1
    print("ok %s" % args.example)
    return 0


if __name__ == "__main__":
    sys.exit(main())
