#!/usr/bin/env python3
"""Random diagrams through zorvante, judged exactly and solved independently.

Each diagram has loops through summers and through blocks with direct
feedthrough, one or two inputs and outputs, and for many of them an exact
singularity planted by construction (a unit feedthrough fed by itself, a
summer that adds its own output, summers passing a signal round, two
feedthroughs in a loop whose gains multiply to 1, directly or through a summer
that divides by 3) or a near miss beside one.
Every number is a small binary fraction, so the doubles the program computes
with are exactly the rationals judged here.

Verdict: with the summer equations z = Kz*(y; r) + Kzz*z, the diagram cannot
be solved when M = I - Kzz or I - D*E is singular, decided with fractions
(E the FUNCTION inputs in terms of their outputs once the summers are solved
out, D the blocks' feedthroughs). Then zorvante must end with the fatal error
and write nothing; otherwise it must write a MAT-file whose
d + c*(sI - a)^-1*b matches the signal equations of the blocks solved
directly at a few complex s. Every diagram is run again with its statements
shuffled. With --realisation the runs take that option: the verdicts and
the transfer matrices must not depend on it.

Usage: interconnection.py --zorvante PATH [--count N] [--seed S] [--realisation NAME]
"""

import argparse
import concurrent.futures
import os
import random
import sys
from fractions import Fraction

import numpy as np

from zorvante_testing.matfile import read_matrices
from zorvante_testing.programs import convert, scratch

FATAL = ("** Can't solve system of equations, matrix not successfully factored.\n"
         "** Processing terminated.\n")
# Points where the transfer matrices are compared.
TEST_POINTS = (0.31 + 0.77j, -0.43 + 2.1j, 1.3 - 0.6j)
# Agreement asked of the written system and the direct solution, relative to
# the size of the transfer matrix.
REL_TOL = 1e-7
MAX_BLOCKS = 8
# The options of every run.
OPTIONS = []


# --- diagrams ---------------------------------------------------------------

class Function:
    """A FUNCTION block: its factor lines and its polynomials (highest power first)."""

    def __init__(self, name, lines, num, den):
        self.name, self.lines, self.num, self.den = name, lines, num, den
        self.source = None

    def feedthrough(self):
        return self.num[0] / self.den[0] if len(self.num) == len(self.den) else Fraction(0)

    def statement(self):
        return ["FUNCTION %s %s" % (self.name, self.source)] + self.lines


class Diagram:
    def __init__(self):
        self.inputs, self.outputs = [], []  # names; outputs as (name, source)
        self.functions = []
        self.summers = []  # (name, [(sign, source), ...])
        self.plant = "none"  # the singularity built in, if any

    def names(self):
        return (self.inputs + [f.name for f in self.functions] + [s for s, _ in self.summers] +
                [o for o, _ in self.outputs])

    def statements(self):
        """One group of lines per block statement, in list order."""
        groups = [["INPUT " + r] for r in self.inputs]
        groups += [f.statement() for f in self.functions]
        groups += [["SUMMER %s %s" % (s, " ".join("%s %s" % (sign, src) for sign, src in pairs))]
                   for s, pairs in self.summers]
        groups += [["OUTPUT %s %s" % o] for o in self.outputs]
        return groups

    def sources(self):
        """Every (fed block, source) connection."""
        links = [(f.name, f.source) for f in self.functions]
        links += [(s, src) for s, pairs in self.summers for _, src in pairs]
        links += list(self.outputs)
        return links


def number(x):
    """A binary fraction as a decimal that reads back as exactly that double."""
    f = Fraction(x)
    assert f.denominator & (f.denominator - 1) == 0, x
    text = repr(float(f))
    return text[:-2] if text.endswith(".0") else text


def poly_mult(a, b):
    out = [Fraction(0)] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        for j, y in enumerate(b):
            out[i + j] += x * y
    return out


def random_value(rng, lo=-3, hi=3):
    """A whole or half number from lo to hi."""
    return Fraction(rng.randint(2 * lo, 2 * hi), 2)


def nonzero(rng, choices=(-2, -1, Fraction(-1, 2), Fraction(1, 2), 1, 2)):
    return Fraction(rng.choice(choices))


def random_function(rng, name, feedthrough=None):
    """A proper transfer function of exact binary coefficients, written with a
    mix of factor kinds. With `feedthrough` given, biproper with exactly that
    feedthrough."""
    if feedthrough is None:
        kind = rng.choice(["strict", "strict", "biproper", "gain"])
    else:
        kind = rng.choice(["biproper", "gain"])
    lines, num, den = [], [Fraction(1)], [Fraction(1)]

    def factor(line, poly, side):
        nonlocal num, den
        lines.append(line)
        if side == "num":
            num = poly_mult(num, poly)
        else:
            den = poly_mult(den, poly)

    if kind == "gain":
        k = feedthrough if feedthrough is not None else nonzero(rng)
        factor("CONSTANT " + number(k), [k], "num")
        return Function(name, lines, num, den)
    order = rng.choice([1, 1, 2])
    for _ in range(order):
        form = rng.choice(["POLE", "DENTAU", "INTEGRATOR", "DENPOLY"])
        if form == "POLE":
            a = random_value(rng, -4, 1)
            factor("POLE " + number(a), [Fraction(1), -a], "den")
        elif form == "DENTAU":
            tau = Fraction(rng.choice([1, 2, 4])) / rng.choice([1, 2, 4, 8])
            factor("DENTAU " + number(tau), [tau, Fraction(1)], "den")
        elif form == "INTEGRATOR":
            factor("INTEGRATOR", [Fraction(1), Fraction(0)], "den")
        else:
            c = [nonzero(rng), random_value(rng, 0, 4)]
            factor("DENPOLY " + " ".join(number(x) for x in c), c, "den")
    degree = len(den) - 1
    if kind == "strict":
        numerator = [random_value(rng) for _ in range(rng.randint(1, degree))]
        if numerator[0] == 0:
            numerator[0] = Fraction(1)
    else:
        numerator = [random_value(rng) for _ in range(degree + 1)]
        # Leading coefficient: the wanted feedthrough times the denominator's.
        numerator[0] = (feedthrough if feedthrough is not None else nonzero(rng)) * den[0]
    if rng.random() < 0.5:
        factor("NUMPOLY " + " ".join(number(x) for x in numerator), numerator, "num")
    else:
        # The same numerator as a constant times a polynomial.
        k = numerator[0] if numerator[0] != 0 else Fraction(1)
        scaled = [x / k for x in numerator]
        if all(x.denominator & (x.denominator - 1) == 0 for x in scaled):
            factor("CONSTANT " + number(k), [k], "num")
            factor("NUMPOLY " + " ".join(number(x) for x in scaled), scaled, "num")
        else:
            factor("NUMPOLY " + " ".join(number(x) for x in numerator), numerator, "num")
    if rng.random() < 0.3:
        rng.shuffle(lines)
    return Function(name, lines, num, den)


PLANTS = ["none", "none", "none", "self_fed", "summer_self", "summer_circle", "feedthrough_pair",
          "unit_gain_through_summer", "near_miss", "loop_through_a_third"]


def generate(rng):
    """A random complete diagram, or None when the draw cannot be completed."""
    d = Diagram()
    nr, nc = rng.randint(1, 2), rng.randint(1, 2)
    d.inputs = ["R%d" % i for i in range(nr)]
    plant = rng.choice(PLANTS)
    need_f = {"self_fed": 1, "feedthrough_pair": 2, "unit_gain_through_summer": 1,
              "near_miss": 2, "loop_through_a_third": 2}.get(plant, 0)
    need_s = {"summer_self": 1, "summer_circle": 2, "unit_gain_through_summer": 1,
              "loop_through_a_third": 1}.get(plant, 0)
    inner = MAX_BLOCKS - nr - nc
    nf = rng.randint(need_f, inner - need_s)
    ns = rng.randint(need_s, inner - nf)
    fnames = ["F%d" % i for i in range(nf)]
    snames = ["S%d" % i for i in range(ns)]
    signals = d.inputs + fnames + snames

    feed = {}
    if plant == "self_fed":
        feed[fnames[0]] = Fraction(1)
    elif plant in ("feedthrough_pair", "near_miss"):
        a = nonzero(rng, (-2, -1, Fraction(1, 2), 2))
        b = 1 / a
        if plant == "near_miss":
            b += Fraction(rng.choice([1, -1]), 2 ** rng.choice([10, 20]))
        feed[fnames[0]], feed[fnames[1]] = a, b
    elif plant == "unit_gain_through_summer":
        feed[fnames[0]] = Fraction(1)
    elif plant == "loop_through_a_third":
        # Gains whose product is 3, around a summer that divides by 3: the
        # doubles of E are rounded, the loop gain is 1 all the same.
        a, b = rng.choice([(Fraction(3, 2), 2), (3, 1), (-3, -1), (Fraction(3, 4), 4)])
        feed[fnames[0]], feed[fnames[1]] = Fraction(a), Fraction(b)
    for name in fnames:
        d.functions.append(random_function(rng, name, feed.get(name)))
        d.functions[-1].source = rng.choice(signals)
    # A summer takes its own output now and then; more often would leave few
    # diagrams solvable.
    summers = {s: [(rng.choice("+-"), rng.choice(signals if rng.random() < 0.15 else
                                                 [x for x in signals if x != s]))
                   for _ in range(rng.randint(1, 3))]
               for s in snames}

    others = d.inputs + fnames[need_f:]
    if plant == "self_fed":
        d.functions[0].source = fnames[0]
    elif plant in ("feedthrough_pair", "near_miss"):
        d.functions[0].source, d.functions[1].source = fnames[1], fnames[0]
    elif plant == "summer_self":
        # S = S + non-summers: its row of I - Kzz is zero.
        summers[snames[0]] = [("+", snames[0])] + [
            (rng.choice("+-"), rng.choice(others)) for _ in range(rng.randint(0, 2))]
    elif plant == "summer_circle":
        sign = rng.choice("+-")
        summers[snames[0]] = [(sign, snames[1])] + [
            (rng.choice("+-"), rng.choice(others)) for _ in range(rng.randint(0, 2))]
        summers[snames[1]] = [(sign, snames[0])] + [
            (rng.choice("+-"), rng.choice(others)) for _ in range(rng.randint(0, 2))]
    elif plant == "unit_gain_through_summer":
        # F0 fed by S0 = F0 + inputs: F0's row of I - D*E is zero.
        d.functions[0].source = snames[0]
        summers[snames[0]] = [("+", fnames[0])] + [
            (rng.choice("+-"), rng.choice(d.inputs)) for _ in range(rng.randint(0, 2))]
    elif plant == "loop_through_a_third":
        # F0 fed by S0 = F1 - 2*S0 = F1/3, F1 fed by F0.
        d.functions[0].source, d.functions[1].source = snames[0], fnames[0]
        summers[snames[0]] = [("+", fnames[1]), ("-", snames[0]), ("-", snames[0])]
    d.summers = list(summers.items())
    d.outputs = [("Y%d" % i, rng.choice(signals)) for i in range(nc)]
    d.plant = plant
    return d if complete(d, rng) else None


def complete(d, rng):
    """Connects every signal that feeds nothing, where a summer has room."""
    for _ in range(MAX_BLOCKS):
        fed = {src for _, src in d.sources()}
        unfed = [n for n in d.inputs + [f.name for f in d.functions] + [s for s, _ in d.summers]
                 if n not in fed]
        if not unfed:
            return True
        room = [i for i, (_, pairs) in enumerate(d.summers) if len(pairs) < 3]
        if not room:
            return False
        i = rng.choice(room)
        d.summers[i][1].append((rng.choice("+-"), unfed[0]))
    return False


# --- the exact verdict ------------------------------------------------------

def exact_inverse(m):
    """The inverse of a square matrix of fractions, or None when it is singular."""
    n = len(m)
    a = [list(row) + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for col in range(n):
        pivot = next((r for r in range(col, n) if a[r][col] != 0), None)
        if pivot is None:
            return None
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[n:] for row in a]


def mat_mult(a, b):
    return [[sum((a[i][k] * b[k][j] for k in range(len(b))), Fraction(0))
             for j in range(len(b[0]) if b else 0)] for i in range(len(a))]


def verdict(d):
    """'M' or 'IDE' for the singular matrix, or None when the diagram is solvable."""
    fnames = [f.name for f in d.functions]
    snames = [s for s, _ in d.summers]
    nb, ns = len(fnames), len(snames)
    # Summer rows over the columns (FUNCTION outputs, then summers); the inputs
    # play no part in either matrix.
    kzy = [[Fraction(0)] * nb for _ in range(ns)]
    kzz = [[Fraction(0)] * ns for _ in range(ns)]
    for i, (_, pairs) in enumerate(d.summers):
        for sign, src in pairs:
            w = Fraction(1 if sign == "+" else -1)
            if src in fnames:
                kzy[i][fnames.index(src)] += w
            elif src in snames:
                kzz[i][snames.index(src)] += w
    m = [[Fraction(int(i == j)) - kzz[i][j] for j in range(ns)] for i in range(ns)]
    minv = exact_inverse(m)
    if minv is None:
        return "M"
    summer_of_y = mat_mult(minv, kzy) if ns else []
    e = [[Fraction(0)] * nb for _ in range(nb)]
    for i, f in enumerate(d.functions):
        if f.source in fnames:
            e[i][fnames.index(f.source)] += 1
        elif f.source in snames:
            e[i] = [x + y for x, y in zip(e[i], summer_of_y[snames.index(f.source)])]
    ide = [[Fraction(int(i == j)) - d.functions[i].feedthrough() * e[i][j] for j in range(nb)]
           for i in range(nb)]
    return "IDE" if nb and exact_inverse(ide) is None else None


# --- the direct solution ------------------------------------------------------

def direct_transfer(d, s):
    """The OUTPUT signals for each unit INPUT, from one equation per block."""
    names = d.names()
    at = {n: i for i, n in enumerate(names)}
    m = np.eye(len(names), dtype=complex)
    for f in d.functions:
        gain = (np.polyval([float(x) for x in f.num], s) /
                np.polyval([float(x) for x in f.den], s))
        m[at[f.name], at[f.source]] -= gain
    for name, pairs in d.summers:
        for sign, src in pairs:
            m[at[name], at[src]] -= 1.0 if sign == "+" else -1.0
    for name, src in d.outputs:
        m[at[name], at[src]] -= 1.0
    rhs = np.zeros((len(names), len(d.inputs)), dtype=complex)
    for j, r in enumerate(d.inputs):
        rhs[at[r], j] = 1.0
    signals = np.linalg.solve(m, rhs)
    return np.array([signals[at[o]] for o, _ in d.outputs])


def written_transfer(rec, s):
    a, b, c, dd = rec["a"], rec["b"], rec["c"], rec["d"]
    if a.shape[0] == 0:
        return dd.astype(complex)
    return dd + c @ np.linalg.solve(s * np.eye(a.shape[0]) - a, b)


# --- one diagram ---------------------------------------------------------------

def run(zorvante, text):
    with scratch("property") as work:
        done = convert(zorvante, work, text.replace("\n", "\r\n"), options=OPTIONS, text=True)
        mat = os.path.join(work, "out.mat")
        return done, (read_matrices(mat) if os.path.exists(mat) else None)


def check(zorvante, d, order):
    """What is wrong with the run of diagram `d` in `order`, or None."""
    groups = d.statements()
    text = "".join("\n".join(groups[i]) + "\n" for i in order)
    # The inputs and outputs are numbered in the order of their statements.
    shown = Diagram()
    shown.functions, shown.summers = d.functions, d.summers
    listed = [groups[i][0].split()[1] for i in order]
    shown.inputs = [r for r in listed if r in d.inputs]
    shown.outputs = sorted(d.outputs, key=lambda o: listed.index(o[0]))
    done, rec = run(zorvante, text)
    judged = verdict(d)
    where = "\n--- diagram:\n" + text + "--- stdout:\n" + done.stdout + "--- stderr:\n" + done.stderr
    if judged:
        if done.returncode != 2 or done.stderr != FATAL or rec is not None:
            return "I - Kzz or I - D*E is singular (%s), but the run did not fail%s" % (
                judged, where)
        return None
    if done.returncode != 1 or not done.stdout.endswith(
            "Generated state equations in file out.mat\n") or rec is None:
        return "the diagram is solvable, but nothing was generated" + where
    n = sum(len(f.den) - 1 for f in d.functions)
    if rec["a"].shape != (n, n) or rec["d"].shape != (len(d.outputs), len(d.inputs)):
        return "sizes %s" % {k: v.shape for k, v in rec.items()} + where
    if not all(np.isfinite(v).all() for v in rec.values()):
        return "numbers that are not finite" + where
    for s in TEST_POINTS:
        direct = direct_transfer(shown, s)
        written = written_transfer(rec, s)
        scale = max(1.0, np.linalg.norm(direct))
        if np.linalg.norm(written - direct) > REL_TOL * scale:
            return "at s = %s written\n%s\ndirect\n%s%s" % (s, written, direct, where)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--realisation")
    args = parser.parse_args()
    if args.realisation:
        OPTIONS.extend(["--realisation", args.realisation])
    zorvante = os.path.abspath(args.zorvante)

    rng = random.Random(args.seed)
    runs = []
    while len(runs) < 2 * args.count:
        d = generate(rng)
        if d is None:
            continue
        order = list(range(len(d.statements())))
        runs.append((d, list(order)))
        rng.shuffle(order)
        runs.append((d, order))

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        problems = list(pool.map(lambda r: check(zorvante, *r), runs))

    tally = {}
    for d, _ in runs[::2]:
        key = verdict(d) or "solvable"
        tally[key] = tally.get(key, 0) + 1
    plants = {}
    for d, _ in runs[::2]:
        plants[d.plant] = plants.get(d.plant, 0) + 1
    print("%d diagrams, each in two orders: %s; planted %s" % (args.count, tally, plants))
    failed = [p for p in problems if p]
    if failed:
        print("%d of %d runs went wrong; the first ones:" % (len(failed), len(runs)))
    for p in failed[:5]:
        print("FAIL:", p)
    # The draw must keep meeting every verdict, or the test proves little.
    thin = [k for k in ("M", "IDE", "solvable") if tally.get(k, 0) < args.count // 10]
    if thin:
        print("FAIL: too few diagrams judged", thin)
    return 1 if failed or thin else 0


if __name__ == "__main__":
    sys.exit(main())
