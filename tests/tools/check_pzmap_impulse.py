#!/usr/bin/env python3
"""Checks zorvante-plot --pzmap and --impulse against the system worked out
in mpmath from the factors the diagram is written with, not from any matrix
of the tools':

  - loops R -> (+)E(-) -> C -> G -> Y with G fed back, and a biproper block
    alone: the closed loop's N / D multiplied out from the factors at 40
    digits, its poles and zeros the roots of D and N;
  - --pzmap --data: every pole of the whole system (each state's mode) and
    every invariant zero, a zero cancelled by a pole in the loop both as a
    pole and as a zero; with --channel the transfer function's own poles and
    zeros, the cancelled pair gone;
  - --impulse --data at the default span and grid: every sample within 1e-6
    of the channel's largest value of sum N(p) / D'(p) e^(p t), and a
    feedthrough's impulse at 0 named in the header, not in the rows;
  - the pictures in PNG and SVG: their size, the damping grid's labels, the
    impulse named; a wrong command line refused.

usage: check_pzmap_impulse.py --zorvante PROGRAM --plot PROGRAM
"""

import argparse
import csv
import functools
import io
import os
import re
import sys

import mpmath as mp

import check_plot_pictures as pictures
from zorvante_testing import programs
from zorvante_testing.programs import scratch

mp.mp.dps = 40
run = functools.partial(programs.run, timeout=120)
STEP_TOLERANCE = 1e-6  # of the channel's largest value
ROOT_TOLERANCE = 1e-7  # of max(1, |root|)


class CheckError(Exception):
    pass


# name: (factors of C, factors of G) of the loop, or (factors of F, None) for
# R -> F -> Y alone.
SYSTEMS = {
    "textbook": (["CONSTANT 1"], ["POLE 0", "POLE -1", "POLE -2"]),
    "lightly_damped": (["CONSTANT 0.5"], ["DENQUAD 0.02 3", "DENTAU 0.2"]),
    "non_minimum_phase": (["CONSTANT 2"], ["ZERO 1", "POLE -2", "POLE -3"]),
    "complex_zeros": (["CONSTANT 4", "ZERO -1 3", "POLE -10", "POLE -20"], ["POLE -1", "POLE -2"]),
    # C's zero cancels G's pole at -1: the mode stays in the system, a zero on
    # its pole, and leaves the transfer function.
    "cancelled": (["CONSTANT 3", "ZERO -1", "POLE -6"], ["POLE -1", "POLE -2"]),
    # Time constants from 1e-4 s to 10 s, coefficients from 1 to 1e12 in
    # the companion forms.
    "stiff": (["CONSTANT 20", "NUMTAU 0.5", "DENTAU 1e-4", "DENTAU 2e-4"],
              ["DENTAU 10", "POLE -1000"]),
    # 3 (s + 1)/(s + 5) = 3 - 12/(s + 5): an impulse 3 delta(t) at 0.
    "biproper": (["CONSTANT 3", "ZERO -1", "POLE -5"], None),
}


def diagram_text(c, g):
    if g is None:
        return "INPUT R\nFUNCTION C R\n" + "\n".join(c) + "\nOUTPUT Y C\n"
    return ("INPUT R\nSUMMER E + R - G\nFUNCTION C E\n" + "\n".join(c) +
            "\nFUNCTION G C\n" + "\n".join(g) + "\nOUTPUT Y G\n")


def multiply(p, q):
    """Polynomials as coefficient lists, highest power first."""
    out = [mp.mpf(0)] * (len(p) + len(q) - 1)
    for i, x in enumerate(p):
        for j, y in enumerate(q):
            out[i + j] += x * y
    return out


def add(p, q):
    n = max(len(p), len(q))
    p = [mp.mpf(0)] * (n - len(p)) + p
    q = [mp.mpf(0)] * (n - len(q)) + q
    return [x + y for x, y in zip(p, q)]


def factor(line):
    """One factor line as (numerator, denominator)."""
    words = line.split()
    key, v = words[0], [mp.mpf(w) for w in words[1:]]
    one = [mp.mpf(1)]
    if key == "CONSTANT":
        return [v[0]], one
    if key == "INTEGRATOR":
        return one, [mp.mpf(1), mp.mpf(0)]
    if key in ("ZERO", "POLE"):
        poly = ([mp.mpf(1), -v[0]] if len(v) == 1 else
                [mp.mpf(1), -2 * v[0], v[0] ** 2 + v[1] ** 2])
        return (poly, one) if key == "ZERO" else (one, poly)
    if key in ("NUMTAU", "DENTAU"):
        poly = [v[0], mp.mpf(1)]
        return (poly, one) if key == "NUMTAU" else (one, poly)
    if key in ("NUMQUAD", "DENQUAD"):
        poly = [1 / v[1] ** 2, 2 * v[0] / v[1], mp.mpf(1)]
        return (poly, one) if key == "NUMQUAD" else (one, poly)
    raise CheckError("no factor %r" % line)


def block(lines):
    num, den = [mp.mpf(1)], [mp.mpf(1)]
    for line in lines:
        n, d = factor(line)
        num, den = multiply(num, n), multiply(den, d)
    return num, den


def closed_loop(c, g):
    """N and D of Y/R, uncancelled: D has a root for every state."""
    nc, dc = block(c)
    if g is None:
        return nc, dc
    ng, dg = block(g)
    num = multiply(nc, ng)
    return num, add(multiply(dc, dg), num)


def roots(poly):
    while poly and poly[0] == 0:
        poly = poly[1:]
    return [] if len(poly) < 2 else list(mp.polyroots(poly, maxsteps=200, extraprec=200))


def derivative(poly):
    n = len(poly) - 1
    return [x * (n - k) for k, x in enumerate(poly[:-1])]


def impulse_reference(num, den):
    """The feedthrough and t -> c e^(at) b, from the residues at simple poles."""
    direct = num[0] / den[0] if len(num) == len(den) else mp.mpf(0)
    dd = derivative(den)
    terms = [(p, mp.polyval(num, p) / mp.polyval(dd, p)) for p in roots(den)]
    return direct, lambda t: mp.re(sum(r * mp.exp(p * t) for p, r in terms))


def csv_rows(result, what):
    if result.returncode != 0 or result.stderr:
        raise CheckError("%s: status %d, %r" % (what, result.returncode, result.stderr))
    return list(csv.reader(io.StringIO(result.stdout.decode())))


def same_roots(found, exact, what):
    """Each exact root matched by one found root, none left over."""
    left = list(found)
    if len(left) != len(exact):
        raise CheckError("%s: %d roots, %d expected: %r against %r" %
                         (what, len(left), len(exact), left, [complex(x) for x in exact]))
    for x in exact:
        best = min(left, key=lambda f: abs(f - complex(x)))
        if abs(best - complex(x)) > ROOT_TOLERANCE * max(1, abs(complex(x))):
            raise CheckError("%s: no root near %s (nearest %s)" % (what, complex(x), best))
        left.remove(best)


def map_of(rows, panel, kind):
    return [complex(float(r[2]), float(r[3])) for r in rows[1:] if r[0] == panel and r[1] == kind]


def cancelled(num, den):
    """The roots of N and D with the common ones gone."""
    zeros, poles = roots(num), roots(den)
    for z in list(zeros):
        same = [p for p in poles if abs(p - z) < 1e-20]
        if same:
            zeros.remove(z)
            poles.remove(same[0])
    return zeros, poles


def check_system(zorvante, plot, work, name):
    c, g = SYSTEMS[name]
    diagram = os.path.join(work, name + ".dia")
    mat = os.path.join(work, name + ".mat")
    with open(diagram, "w") as f:
        f.write(diagram_text(c, g))
    # zorvante's status is its own (1 after a run that wrote the file too).
    result = run([zorvante, diagram, mat])
    if not os.path.exists(mat):
        raise CheckError("%s: zorvante wrote no MAT-file: %r" % (name, result.stdout))
    num, den = closed_loop(c, g)
    rows = csv_rows(run([plot, "--pzmap", "--data", "--diagram", diagram, mat]), name)
    if rows[0] != ["panel", "kind", "re", "im"]:
        raise CheckError("%s: header %r" % (name, rows[0]))
    same_roots(map_of(rows, "all", "pole"), roots(den), name + " poles")
    same_roots(map_of(rows, "all", "zero"), roots(num), name + " zeros")
    rows = csv_rows(run([plot, "--pzmap", "--data", "--channel", "Y/R", "--diagram", diagram,
                         mat]), name)
    zeros, poles = cancelled(num, den)
    same_roots(map_of(rows, "Y/R", "pole"), poles, name + " Y/R poles")
    same_roots(map_of(rows, "Y/R", "zero"), zeros, name + " Y/R zeros")
    check_impulse(plot, diagram, mat, name, num, den)


def check_impulse(plot, diagram, mat, name, num, den):
    rows = csv_rows(run([plot, "--impulse", "--data", "--diagram", diagram, mat]), name)
    direct, h = impulse_reference(num, den)
    header = rows[0]
    if direct == 0:
        if header != ["t", "Y/R"]:
            raise CheckError("%s: header %r" % (name, header))
    else:
        match = re.fullmatch(r"Y/R \+ (\S+) delta\(t\)", header[1]) if len(header) == 2 else None
        if not match or abs(float(match.group(1)) - float(direct)) > 1e-12 * abs(float(direct)):
            raise CheckError("%s: header %r, the impulse %s at 0" % (name, header, direct))
    samples = [(float(t), float(y)) for t, y in rows[1:]]
    exact = [h(mp.mpf(t)) for t, _ in samples]
    peak = max(abs(x) for x in exact)
    for (t, y), x in zip(samples, exact):
        if abs(y - x) > STEP_TOLERANCE * peak:
            raise CheckError("%s: impulse at t = %r is %r, exactly %s" % (name, t, y, mp.nstr(x, 17)))
    return len(samples)


def check_pictures(plot, work):
    mat, diagram = os.path.join(work, "biproper.mat"), os.path.join(work, "biproper.dia")
    for kind, words in (("--pzmap", ["Pole-zero map", "ζ 0.17", "0.5", "pole", "zero"]),
                        ("--impulse", ["Impulse response",
                                       "Y/R: impulse on R, and 3 δ(t) at t = 0, not drawn"])):
        result = run([plot, kind, "--diagram", diagram, mat], cwd=work)
        picture = os.path.join(work, "biproper-%s.png" % kind[2:])
        if result.returncode != 0 or result.stderr or not os.path.exists(picture):
            raise CheckError("%s: %r" % (kind, result.stderr))
        width, height = pictures.png_size(picture)
        if not (500 <= width <= 700 and 300 <= height <= 1000):
            raise CheckError("%s: %dx%d" % (kind, width, height))
        svg = os.path.join(work, "picture.svg")
        result = run([plot, kind, "--diagram", diagram, "-o", svg, mat])
        if result.returncode != 0 or result.stderr:
            raise CheckError("%s -o %s: %r" % (kind, svg, result.stderr))
        texts = pictures.svg_texts(svg)
        for word in words:
            if not any(word in text for text in texts):
                raise CheckError("%s: the picture does not show %r" % (kind, word))
    result = run([plot, "--pzmap", "--points", "10", mat])
    if result.returncode != 2 or b"--pzmap draws every pole and zero" not in result.stderr:
        raise CheckError("--pzmap --points: status %d, %r" % (result.returncode, result.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--plot", required=True)
    args = parser.parse_args()
    zorvante, plot = os.path.abspath(args.zorvante), os.path.abspath(args.plot)
    with scratch("pzmap-impulse") as work:
        try:
            for name in SYSTEMS:
                check_system(zorvante, plot, work, name)
            check_pictures(plot, work)
        except CheckError as e:
            print("FAIL %s" % e, file=sys.stderr)
            return 1
    print("pole-zero maps and impulse responses checked: %d systems" % len(SYSTEMS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
