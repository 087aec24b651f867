#!/usr/bin/env python3
"""Checks what zorvante-show --json --tf --diagram says about a system against
an independent solution computed here with NumPy from the MAT-file itself.

For every bundled example and for a set of generated diagrams (each also
written with its statements in another order), zorvante writes the MAT-file
and zorvante-show describes it. Then:

  - the names are the diagram's INPUT and OUTPUT blocks in statement order and
    BLOCK.x1, BLOCK.x2, ... for the FUNCTION blocks, and the matrices in the
    document are the MAT-file's, bit for bit;
  - each channel's gain * prod(s - zero) / prod(s - pole) agrees with
    c (sI - a)^-1 b + d at a few complex s (relative 1e-8 where sI - a is
    well-conditioned);
  - the poles are the eigenvalues of a, the DC gain is d - c a^-1 b (or
    infinite where the channel grows without bound towards s = 0), and the
    stability follows from the eigenvalues;
  - a diagram and its reordered twin give the same channels, name by name;
  - for a few diagrams whose roots are hard to bound (a double pole at 0
    beside a zero and poles near it, 50 real poles in one block), each
    channel's form agrees with the diagram's own factor lines, worked out in
    mpmath, over five decades, or the form is refused with status 1, quoting
    the diagram's response and a form that is not it.

A system counts as ill-conditioned, and only its names, matrices and poles are
checked, when |a| is very large or sI - a is ill-conditioned at most points;
at most a tenth of the generated ones may be.

usage: check_show_numerics.py --zorvante PROGRAM --show PROGRAM [--examples DIR]
                              [--generated N] [--seed S]
"""

import argparse
import glob
import json
import os
import random
import re
import sys

import numpy as np

from zorvante_testing.diagrams import generated_diagram, text_of
from zorvante_testing.loop_exact import ExactDiagram
from zorvante_testing.matfile import MatFileError, read_matrices
from zorvante_testing.programs import convert, new_folder, run, scratch
from zorvante_testing.zpk import zpk_value

# Agreement of a channel with the matrices, relative to the response.
REL_TOL = 1e-8
# Points of the complex plane where the channels are compared.
POINTS = [0.3 + 0.7j, -0.45 + 2.1j, 1.9 - 0.25j, 4.3j, -2.2 + 6.5j]
# Only where sI - a is this well-conditioned does the direct solve count, and
# only a system with that many such points counts as well-conditioned.
MAX_CONDITION = 1e8
MIN_POINTS = 3
# A stiff loop (a pole at 1200 rad/s next to one at 0.6) loses digits to the
# zero-pole-gain form itself; above this |a| a system is not well-conditioned.
MAX_NORM = 1e5
# At most this share of the generated diagrams may be ill-conditioned.
MAX_ILL_SHARE = 0.1
# Eigenvalues of a against zorvante-show's poles: each within this much of
# |a| (multiple eigenvalues are only known to about the square root of eps).
EIG_TOL = 1e-6
# The DC gain, relative.
DC_TOL = 1e-8


class CheckError(Exception):
    pass


def statements(diagram_text):
    """(kind, name, factor degree of the denominator) of the block statements."""
    blocks = []
    for line in diagram_text.replace("\r\n", "\n").split("\n"):
        words = line.split()
        if not words or line.startswith("*"):
            continue
        key = words[0].upper()
        if key in ("INPUT", "OUTPUT", "SUMMER", "FUNCTION"):
            blocks.append([key, words[1], 0])
        elif blocks and blocks[-1][0] == "FUNCTION":
            blocks[-1][2] += denominator_degree(key, words[1:])
    return blocks


def denominator_degree(key, values):
    if key == "INTEGRATOR" or key == "DENTAU":
        return 1
    if key == "POLE":
        return 1 if len(values) == 1 else 2
    if key == "DENQUAD":
        return 2
    if key == "DENPOLY":
        coefficients = [float(v) for v in values]
        while coefficients and coefficients[0] == 0.0:
            coefficients.pop(0)
        return max(len(coefficients) - 1, 0)
    return 0


def expected_names(diagram_text):
    blocks = statements(diagram_text)
    return ([n for k, n, _ in blocks if k == "INPUT"], [n for k, n, _ in blocks if k == "OUTPUT"],
            ["%s.x%d" % (n, i + 1) for k, n, deg in blocks if k == "FUNCTION" for i in range(deg)])


def describe(zorvante, show, diagram_text, work, label):
    """The MAT-file's matrices and zorvante-show's document for a diagram."""
    folder = new_folder(work)
    made = convert(zorvante, folder, diagram_text, "d.mat")
    if made.returncode != 1 or not os.path.exists(os.path.join(folder, "d.mat")):
        raise CheckError("%s: zorvante wrote no MAT-file:\n%s" % (label, made.stdout.decode()))
    records = read_matrices(os.path.join(folder, "d.mat"))
    shown = run([show, "--json", "--tf", "--diagram", "d.dia", "d.mat"], folder)
    if shown.returncode != 0 or shown.stderr:
        raise CheckError("%s: zorvante-show failed (%d): %s" % (
            label, shown.returncode, shown.stderr.decode()))
    return records, json.loads(shown.stdout)


def matrix(rows, shape):
    return np.array(rows, dtype=float).reshape(shape)


def check_document(label, m, doc, names):
    if (doc["inputs"], doc["outputs"], doc["states"]) != names:
        raise CheckError("%s: names %s, expected %s" % (
            label, (doc["inputs"], doc["outputs"], doc["states"]), names))
    for k in "abcd":
        shape = tuple(doc["sizes"][k])
        if shape != m[k].shape or not np.array_equal(matrix(doc[k], shape), m[k]):
            raise CheckError("%s: %s in the document is not the MAT-file's" % (label, k))


def check_channels(label, m, doc):
    a, b, c, d = m["a"], m["b"], m["c"], m["d"]
    n = a.shape[0]
    channels = {(ch["output"], ch["input"]): ch for ch in doc["channels"]}
    order = [(ch["output"], ch["input"]) for ch in doc["channels"]]
    if order != [(o, i) for i in doc["inputs"] for o in doc["outputs"]]:
        raise CheckError("%s: channels in the order %s" % (label, order))
    compared = 0
    if np.linalg.norm(a) > MAX_NORM:
        return False
    for s in POINTS:
        shifted = s * np.eye(n) - a
        if n and np.linalg.cond(shifted) > MAX_CONDITION:
            continue
        direct = (c @ np.linalg.solve(shifted, b) if n else np.zeros(d.shape)) + d
        scale = max(np.max(np.abs(direct)), 1e-12)
        for i, out in enumerate(doc["outputs"]):
            for j, inp in enumerate(doc["inputs"]):
                got = zpk_value(channels[(out, inp)], s)
                if abs(got - direct[i, j]) > REL_TOL * max(abs(direct[i, j]), scale):
                    raise CheckError("%s: %s/%s at s = %s is %r, the matrices give %r" % (
                        label, out, inp, s, got, direct[i, j]))
        compared += 1
    return compared >= MIN_POINTS


def check_poles(label, a, doc):
    want = sorted(np.linalg.eigvals(a) if a.size else [], key=lambda z: (z.real, z.imag))
    got = sorted((complex(re, im) for re, im in doc["poles"]), key=lambda z: (z.real, z.imag))
    scale = max(np.linalg.norm(a), 1.0)
    unmatched = list(got)
    for w in want:
        nearest = min(unmatched, key=lambda g: abs(g - w), default=None)
        if nearest is None or abs(nearest - w) > EIG_TOL * scale:
            raise CheckError("%s: poles %s, eig(a) gives %s" % (label, got, want))
        unmatched.remove(nearest)
    if unmatched:
        raise CheckError("%s: poles %s, eig(a) gives %s" % (label, got, want))
    worst = max((w.real for w in want), default=-1.0)
    if worst > EIG_TOL * scale and doc["stability"] != "unstable":
        raise CheckError("%s: eigenvalue %r, but called %s" % (label, worst, doc["stability"]))
    if worst < -EIG_TOL * scale and doc["stability"] != "stable":
        raise CheckError("%s: every eigenvalue left of %r, but called %s" % (
            label, worst, doc["stability"]))


def check_dc_gain(label, m, doc):
    a, b, c, d = m["a"], m["b"], m["c"], m["d"]
    n = a.shape[0]
    well = n == 0 or np.linalg.cond(a) < MAX_CONDITION
    for ch in doc["channels"]:
        i, j = doc["outputs"].index(ch["output"]), doc["inputs"].index(ch["input"])
        if well:
            want = d[i, j] - (c @ np.linalg.solve(a, b))[i, j] if n else d[i, j]
            # A DC gain of 0 is judged against the size of the channel elsewhere.
            scale = max([abs(want), 1e-12] + [abs(zpk_value(ch, s)) for s in POINTS])
            if ch["dc_gain"] is None or abs(ch["dc_gain"] - want) > DC_TOL * scale:
                raise CheckError("%s: %s/%s DC gain %r, d - c a^-1 b is %r" % (
                    label, ch["output"], ch["input"], ch["dc_gain"], want))
        else:
            # a singular: towards s = 0 the channel either settles or grows like 1/s.
            near = [abs(c[i] @ np.linalg.solve(s * np.eye(n) - a, b[:, j]) + d[i, j])
                    for s in (1e-4, 1e-6)]
            grows = near[1] > 10.0 * near[0] and near[1] > 1e3
            if grows != (ch["dc_gain"] is None):
                raise CheckError("%s: %s/%s DC gain %r, but near s = 0 the channel is %s" % (
                    label, ch["output"], ch["input"], ch["dc_gain"], near))


def check_diagram(args, diagram_text, work, label):
    m, doc = describe(args.zorvante, args.show, diagram_text, work, label)
    check_document(label, m, doc, expected_names(diagram_text))
    well = check_channels(label, m, doc)
    check_poles(label, m["a"], doc)
    if well:
        check_dc_gain(label, m, doc)
    return m, doc, well


def same_channels(label, first, second):
    (m1, d1, _), (m2, d2, _) = first, second
    c1 = {(ch["output"], ch["input"]): ch for ch in d1["channels"]}
    c2 = {(ch["output"], ch["input"]): ch for ch in d2["channels"]}
    if sorted(c1) != sorted(c2):
        raise CheckError("%s: the reordered diagram has the channels %s, not %s" % (
            label, sorted(c2), sorted(c1)))
    for key in c1:
        for s in POINTS:
            v1, v2 = zpk_value(c1[key], s), zpk_value(c2[key], s)
            if abs(v1 - v2) > 1e-7 * max(abs(v1), abs(v2), 1e-12):
                raise CheckError("%s: %s/%s at s = %s: %r, reordered %r" % (label, key[0], key[1], s, v1, v2))
    if d1["stability"] != d2["stability"]:
        raise CheckError("%s: %s, reordered %s" % (label, d1["stability"], d2["stability"]))


# Diagrams whose forms are judged against the diagram's own factor lines in
# mpmath: (label, options of both programs, text). A double pole at 0 beside
# a zero at -0.555 and poles at -0.43 and -0.50 must keep them all; 50 real
# poles in one block, whose companion form rounding scatters by 1e3, must
# be shown right or refused, never shown wrong.
FACTOR_CASES = [
    ("two integrators in a loop, opened", [], "\n".join([
        "FUNCTION G3 G2", "INTEGRATOR", "NUMTAU 0.731754", "ZERO -7.43332", "DENTAU 2.32641",
        "CONSTANT -1.24236", "INPUT E", "OUTPUT L H", "FUNCTION G2 G1", "CONSTANT -4.25023",
        "NUMTAU 1.80085", "DENTAU 1.98695", "POLE 1.81165", "FUNCTION H G3",
        "ZERO -1.64732 0.289858", "CONSTANT -4.57032", "DENQUAD 1.15126 9.69465",
        "FUNCTION G1 E", "NUMTAU 0.972073", "CONSTANT -0.822428", "POLE -3.85573 1.54229",
        "INTEGRATOR", ""])),
    ("fifty real poles in one block", ["--no-limits"],
     "INPUT U\nOUTPUT Y G\nFUNCTION G U\n" + "".join("POLE -%d\n" % k for k in range(1, 51))),
]
# Frequencies of that comparison, and the agreement asked there.
FACTOR_FREQUENCIES = [1e-4, 3e-3, 0.03, 0.3, 1.0, 3.0, 30.0, 300.0]
FACTOR_TOL = 1e-6


def exact_channel(diagram, source, sink, s):
    """The diagram's transfer function from INPUT `source` to OUTPUT `sink` at
    s, every block's signal solved from its factor lines."""
    y = diagram.signals(source, s)
    read = diagram.by_name[sink].inputs[0][1]
    return y[read] if read in y else diagram.ctx.mpc(1 if read == source else 0)


def check_against_factors(args, work, label, options, text):
    """Shown, every channel's form is the diagram's; refused, the refusal
    quotes the diagram's response and a form that is not it."""
    folder = new_folder(work)
    made = convert(args.zorvante, folder, text, "d.mat", options)
    if made.returncode != 1 or not os.path.exists(os.path.join(folder, "d.mat")):
        raise CheckError("%s: zorvante wrote no MAT-file:\n%s" % (label, made.stdout.decode()))
    shown = run([args.show, *options, "--json", "--tf", "--diagram", "d.dia", "d.mat"], folder)
    diagram = ExactDiagram(text)
    if shown.returncode == 1:
        message = shown.stderr.decode()
        found = re.search(r"input (\d+) to output (\d+): its zero-pole-gain form is (\S+) at "
                          r"(\S+) rad/s, its response (\S+): the form cannot be vouched for",
                          message)
        if not found:
            raise CheckError("%s: status 1 without a refused form: %s" % (label, message))
        j, i = int(found.group(1)) - 1, int(found.group(2)) - 1
        form, w, response = (float(v) for v in found.groups()[2:])
        names = expected_names(text)
        want = float(abs(exact_channel(diagram, names[0][j], names[1][i], 1j * w)))
        if abs(response - want) > 1e-4 * want or abs(form - want) <= 1e-3 * want:
            raise CheckError("%s: refused with form %g and response %g at %g rad/s, the diagram's "
                             "response %g: %s" % (label, form, response, w, want, message))
        return "refused, rightly"
    if shown.returncode != 0:
        raise CheckError("%s: zorvante-show failed (%d): %s" % (
            label, shown.returncode, shown.stderr.decode()))
    doc = json.loads(shown.stdout)
    for ch in doc["channels"]:
        for w in FACTOR_FREQUENCIES:
            want = complex(exact_channel(diagram, ch["input"], ch["output"], 1j * w))
            got = zpk_value(ch, 1j * w)
            if abs(got - want) > FACTOR_TOL * abs(want):
                raise CheckError("%s: %s/%s is %g at %g rad/s, the diagram's factors give %g" % (
                    label, ch["output"], ch["input"], abs(got), w, abs(want)))
    return "shown, right"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--examples")
    parser.add_argument("--generated", type=int, default=0)
    parser.add_argument("--seed", type=int, default=14)
    args = parser.parse_args()
    args.zorvante, args.show = os.path.abspath(args.zorvante), os.path.abspath(args.show)
    checked, ill = 0, 0
    try:
        with scratch("numerics") as work:
            for path in sorted(glob.glob(os.path.join(args.examples, "*.dia"))) if args.examples else []:
                with open(path, "rb") as f:
                    label = os.path.basename(path)
                    if not check_diagram(args, f.read().decode("ascii"), work, label)[2]:
                        raise CheckError("%s: sI - a is ill-conditioned at the points" % label)
                checked += 1
            for label, options, text in FACTOR_CASES:
                print("ok   %s: %s" % (label, check_against_factors(args, work, label, options, text)))
                checked += 1
            rng = random.Random(args.seed)
            for k in range(args.generated):
                stmts = generated_diagram(rng)
                label = "generated %d:\n%s" % (k, text_of(stmts))
                first = check_diagram(args, text_of(stmts), work, label)
                shuffled = list(stmts)
                rng.shuffle(shuffled)
                second = check_diagram(args, text_of(shuffled), work, label + "reordered:\n" + text_of(shuffled))
                if first[2] and second[2]:
                    same_channels(label, first, second)
                else:
                    ill += 1
                checked += 1
            if ill > MAX_ILL_SHARE * max(args.generated, 1):
                raise CheckError("%d of %d generated diagrams ill-conditioned: too few compared" % (
                    ill, args.generated))
    except (CheckError, MatFileError) as e:
        print("FAIL %s" % e)
        return 1
    print("ok: %d diagrams; of %d ill-conditioned ones only the names, matrices and poles"
          % (checked, ill))
    return 0


if __name__ == "__main__":
    sys.exit(main())
