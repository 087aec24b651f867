#!/usr/bin/env python3
"""The factors realisation against the exact response of the factors.

Diagrams of fast filter stages, widely spread poles and lightly damped modes,
some of them drawn at random, each a FUNCTION block alone or in a unity
feedback loop, go through zorvante under both realisations. The response
d + c*(sI - a)^-1*b of each file, evaluated as a user's script would (numpy's
LU, in double precision) over the whole frequency range of its factors, is
compared with the exact response worked out in mpmath from the factors
themselves: with --realisation factors it must be within 1e-9 relative
everywhere, and for the fixed diagrams the companion form's must not be. For
twenty poles -1 .. -20 in one block (with --no-limits) the eigenvalues of a
must be those poles within 1e-12 relative. The norm of a and the condition
of its eigenvector matrix are printed for both realisations.

With --show, a diagram of two blocks written with --names under both
realisations must hold the same state names, and zorvante-show must label
the factors' file alike from the names it holds and from --diagram.

Usage: factor_sections.py --zorvante PATH [--show PATH] [--count N] [--seed S]
"""

import argparse
import os
import random
import sys

import mpmath
import numpy as np
import scipy.io

from zorvante_testing.matfile import read_matrices
from zorvante_testing.programs import run, scratch

mpmath.mp.dps = 60
RESPONSE_TOL = 1e-9
POLE_TOL = 1e-12
POINTS = 400


class Case:
    """A FUNCTION block's factor lines, alone (R -> P -> Y) or in a loop."""

    def __init__(self, name, lines, loop=False, must_beat=True):
        self.name, self.lines, self.loop, self.must_beat = name, lines, loop, must_beat

    def diagram(self):
        if self.loop:
            head = "INPUT R\r\nSUMMER S + R - P\r\nFUNCTION P S\r\n"
        else:
            head = "INPUT R\r\nFUNCTION P R\r\n"
        return head + "".join(line + "\r\n" for line in self.lines) + "OUTPUT Y P\r\n"

    def factors(self):
        """(keyword, values as the doubles zorvante reads)."""
        return [(line.split()[0], [float(v) for v in line.split()[1:]]) for line in self.lines]


def factor_value(keyword, v, s):
    """One factor at s, as the diagram language defines it; (value, side)."""
    if keyword in ("ZERO", "POLE"):
        a, b = (mpmath.mpf(v[0]), mpmath.mpf(v[1]) if len(v) > 1 else mpmath.mpf(0))
        value = (s - a) if b == 0 else (s - mpmath.mpc(a, b)) * (s - mpmath.mpc(a, -b))
    elif keyword in ("NUMPOLY", "DENPOLY"):
        value = mpmath.polyval([mpmath.mpf(c) for c in v], s)
    elif keyword == "CONSTANT":
        value = mpmath.mpf(v[0])
    elif keyword in ("NUMTAU", "DENTAU"):
        value = 1 + mpmath.mpf(v[0]) * s
    elif keyword in ("NUMQUAD", "DENQUAD"):
        zeta, omega = mpmath.mpf(v[0]), mpmath.mpf(v[1])
        value = 1 + 2 * zeta * s / omega + (s / omega) ** 2
    elif keyword == "INTEGRATOR":
        value = s
    else:
        raise ValueError(keyword)
    numerator = keyword in ("ZERO", "NUMPOLY", "CONSTANT", "NUMTAU", "NUMQUAD")
    return value, numerator


def exact_response(case, s):
    g = mpmath.mpc(1)
    for keyword, values in case.factors():
        value, numerator = factor_value(keyword, values, s)
        g = g * value if numerator else g / value
    return g / (1 + g) if case.loop else g


def frequency_range(case):
    """Three decades either side of the factors' frequencies."""
    sizes = []
    for keyword, v in case.factors():
        if keyword in ("ZERO", "POLE"):
            sizes.append(abs(complex(v[0], v[1] if len(v) > 1 else 0)))
        elif keyword in ("NUMQUAD", "DENQUAD"):
            sizes.append(v[1])
        elif keyword in ("NUMTAU", "DENTAU"):
            sizes.append(1 / v[0])
    sizes = [x for x in sizes if x > 0] or [1.0]
    return np.logspace(np.log10(min(sizes)) - 3, np.log10(max(sizes)) + 3, POINTS)


def written_response(rec, s):
    a, b, c, d = rec["a"], rec["b"], rec["c"], rec["d"]
    return (d + c @ np.linalg.solve(s * np.eye(a.shape[0]) - a, b))[0, 0]


def worst_error(case, rec):
    worst = 0.0
    for w in frequency_range(case):
        s = 1j * w
        exact = complex(exact_response(case, mpmath.mpc(0, w)))
        worst = max(worst, abs(written_response(rec, s) - exact) / abs(exact))
    return worst


def figures(rec):
    a = rec["a"]
    _, vectors = np.linalg.eig(a)
    return np.linalg.norm(a, 2), np.linalg.cond(vectors)


def convert(zorvante, work, case, realisation):
    with open(os.path.join(work, "d.dia"), "w") as f:
        f.write(case.diagram())
    mat = os.path.join(work, realisation + ".mat")
    if os.path.exists(mat):
        os.remove(mat)
    done = run([zorvante, "--no-limits", "--realisation", realisation, "d.dia", mat], cwd=work)
    if done.returncode != 1 or not done.stdout.decode().endswith(
            "Generated state equations in file %s\n" % mat):
        raise AssertionError("%s: zorvante --realisation %s: status %d\n%s" % (
            case.name, realisation, done.returncode, done.stdout.decode()))
    return read_matrices(mat)


FIXED = [
    Case("three fast filter stages", ["DENQUAD 0.7 1000"] * 3),
    Case("fast stages after a slow pole, in a loop",
         ["POLE -0.1", "DENQUAD 0.7 1000", "DENQUAD 0.7 1000", "DENQUAD 0.5 3000",
          "CONSTANT 2"], loop=True),
    Case("ten poles from 0.01 to 1e5",
         ["POLE %r" % -p for p in np.logspace(-2, 5, 10)] + ["CONSTANT 1e20"]),
    Case("widely spread poles and zeros",
         ["POLE -0.01", "POLE -1", "ZERO -10", "POLE -100", "POLE -1e4", "ZERO -3e4",
          "POLE -1e5", "CONSTANT 1e9"]),
    Case("lightly damped modes",
         ["DENQUAD 0.01 1", "DENQUAD 0.02 30", "NUMQUAD 0.05 200", "DENQUAD 0.005 1000",
          "DENQUAD 0.01 5e4", "DENTAU 1e-6"]),
    Case("lightly damped modes in a loop",
         ["DENQUAD 0.05 10", "DENQUAD 0.02 300", "DENQUAD 0.01 1e4", "CONSTANT 0.5"],
         loop=True),
    Case("a numerator of the third degree over first-order poles",
         ["NUMPOLY 1e-12 1e-6 1 3", "POLE -1", "POLE -1e3", "POLE -1e6", "POLE -1e7"],
         must_beat=False),
]


def random_case(rng, k):
    """A strictly proper block over up to eight decades: three to six
    denominator stages, then up to two numerator factors within the span of
    the poles. Strictly proper: where a biproper block's response falls far
    below its feedthrough d, c*x has to cancel d*u, and no state equations in
    double precision give it better than 1e-16 |d| / |response|; the same
    holds for a section whose zeros lie far below all of its poles."""
    lines, sizes = [], []
    for _ in range(rng.randint(3, 6)):
        kind = rng.choice(["POLE", "DENQUAD", "DENQUAD", "DENTAU"])
        w = 10 ** rng.uniform(-2, 6)
        sizes.append(w)
        if kind == "POLE":
            lines.append("POLE %.6g" % -w)
        elif kind == "DENTAU":
            lines.append("DENTAU %.6g" % (1 / w))
        else:
            lines.append("DENQUAD %.3g %.6g" % (rng.choice([0.005, 0.02, 0.1, 0.7]), w))
    room = sum(2 if line.startswith("DENQUAD") else 1 for line in lines) - 1
    low, high = np.log10(min(sizes)), np.log10(max(sizes))
    for _ in range(rng.randint(0, 2)):
        kind = rng.choice(["ZERO", "NUMQUAD"])
        degree = 2 if kind == "NUMQUAD" else 1
        if degree > room:
            continue
        room -= degree
        w = 10 ** rng.uniform(low, high)
        if kind == "ZERO":
            lines.append("ZERO %.6g" % -w)
        else:
            lines.append("NUMQUAD %.3g %.6g" % (rng.choice([0.1, 0.3, 0.7]), w))
    rng.shuffle(lines)
    return Case("random %d" % k, lines, loop=rng.random() < 0.3, must_beat=False)


def twenty_poles(zorvante, work):
    case = Case("twenty poles -1 .. -20", ["POLE -%d" % p for p in range(1, 21)],
                must_beat=False)
    problems = []
    for realisation in ("companion", "factors"):
        rec = convert(zorvante, work, case, realisation)
        got = np.sort(np.linalg.eigvals(rec["a"]).real)
        error = max(abs(g - e) / abs(e) for g, e in zip(got, range(-20, 0)))
        norm, cond = figures(rec)
        print("%-50s %-9s  |a| %8.2e  cond(V) %8.2e  pole error %8.2e" % (
            case.name, realisation, norm, cond, error))
        if realisation == "factors" and error > POLE_TOL:
            problems.append("%s: eigenvalues of a off by %.3g" % (case.name, error))
    return problems


def check(zorvante, work, case):
    problems = []
    errors = {}
    for realisation in ("companion", "factors"):
        rec = convert(zorvante, work, case, realisation)
        errors[realisation] = worst_error(case, rec)
        norm, cond = figures(rec)
        print("%-50s %-9s  |a| %8.2e  cond(V) %8.2e  response error %8.2e" % (
            case.name, realisation, norm, cond, errors[realisation]))
    if errors["factors"] > RESPONSE_TOL:
        problems.append("%s: the factors' response is off by %.3g" % (case.name, errors["factors"]))
    if case.must_beat and errors["companion"] <= RESPONSE_TOL:
        problems.append("%s: the companion form is as good (%.3g): the case tests nothing" % (
            case.name, errors["companion"]))
    return problems


NAMED = ("INPUT R\r\nSUMMER E + R - G\r\nFUNCTION C E\r\nZERO -3\r\nINTEGRATOR\r\n"
         "FUNCTION G C\r\nDENQUAD 0.05 1000\r\nPOLE -1\r\nCONSTANT 1e6\r\nOUTPUT Y G\r\n")


def check_names(zorvante, show, work):
    """What is wrong with the names of the factors realisation, as a list."""
    with open(os.path.join(work, "named.dia"), "w") as f:
        f.write(NAMED)
    states = {}
    for realisation in ("companion", "factors"):
        mat = realisation + "-named.mat"
        done = run([zorvante, "--names", "--realisation", realisation, "named.dia", mat], cwd=work)
        if done.returncode != 1:
            return ["--names --realisation %s: status %d" % (realisation, done.returncode)]
        states[realisation] = [str(x).rstrip() for x in
                               scipy.io.loadmat(os.path.join(work, mat))["states"]]
    problems = []
    if states["factors"] != states["companion"] or states["factors"] != [
            "C.x1", "G.x1", "G.x2", "G.x3"]:
        problems.append("state names %s" % states)
    own = run([show, "factors-named.mat"], cwd=work).stdout
    labelled = run([show, "--diagram", "named.dia", "factors-named.mat"], cwd=work).stdout
    if own != labelled or b"G.x3" not in own:
        problems.append("zorvante-show labels the file's states %r, and from the diagram %r" % (
            own, labelled))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show")
    parser.add_argument("--count", type=int, default=20)
    parser.add_argument("--seed", type=int, default=24)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    rng = random.Random(args.seed)
    cases = FIXED + [random_case(rng, k) for k in range(args.count)]
    problems = []
    with scratch("sections") as work:
        problems += twenty_poles(zorvante, work)
        if args.show:
            problems += check_names(zorvante, os.path.abspath(args.show), work)
        for case in cases:
            problems += check(zorvante, work, case)
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
