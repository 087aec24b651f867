#!/usr/bin/env python3
"""Stiff and badly scaled diagrams through zorvante and the tools, judged
against exact answers.

Each generated diagram (fast filter stages of 1e2 to 1e4 rad/s, sensors of
1e-4 s beside plants of 10 s, integrators, lightly damped modes, loops, one or
two inputs and outputs: diagrams.stiff_diagram) goes through the real
zorvante; the MAT-file it writes is read back, and its doubles, taken as
exact, are worked on in mpmath at 80 digits (zorvante_testing.exact). Then:

  poles     every eigenvalue of zorvante-show --json --tf is within POLE_TOL of
            an exact one, relative to its size (an m-fold eigenvalue to
            CLUSTER_TOL ** (1/m), as far as rounding lets anyone know it);
  verdict   "stable", "marginal" or "unstable" is the exact one;
  dc gain   each channel's DC gain is the exact G(0) within DC_TOL relative, or
            null where a pole at 0 makes it infinite;
  zpk       each channel's gain * prod(s - z) / prod(s - p) at points s on the
            imaginary axis near the dynamics (at |p| and Im p of every exact
            pole, at |z| of every zero) is the exact G(s) within ZPK_TOL relative;
  bode      zorvante-plot --bode --data over the dynamics and closely round
            every lightly damped pole is within DB_TOL and DEG_TOL of the exact
            response; the tool may refuse (status 1) only where the exact
            response is not known to that accuracy from the doubles themselves.

Wherever the doubles of the MAT-file themselves leave a value uncertain (a
point beside a zero, where relative changes of eps in the elements of a, b, c
and d change G(s) by far more than eps |G(s)|), the tolerance grows by
SPREAD_FACTOR times that uncertainty (ExactSystem.response).

A further check is one more function in CHECKS: it gets the Case and raises
CheckError. The worst error of each check, as a share of its tolerance, is
printed at the end.

usage: stiff_systems.py --zorvante PROGRAM --show PROGRAM --plot PROGRAM
                        [--count N] [--seed S] [--keep-going]
"""

import argparse
import cmath
import concurrent.futures
import json
import math
import os
import random
import sys

from zorvante_testing.diagrams import stiff_diagram, text_of
from zorvante_testing.exact import ExactSystem, db_and_degrees
from zorvante_testing.matfile import read_matrices
from zorvante_testing.programs import convert, new_folder, run, scratch
from zorvante_testing.zpk import zpk_value

EPS = 2.0 ** -52
POLE_TOL = 1e-9
# Times eps |a_bal|, the smallest tolerance of a pole (an m-fold one: its m-th
# root, in units of the spectral radius).
POLE_FLOOR = 1e3
# An m-fold eigenvalue splits by the m-th root of the rounding.
CLUSTER_TOL = 1e-13
DC_TOL = 1e-9
ZPK_TOL = 1e-8
DB_TOL = 0.01
DEG_TOL = 0.05
# The part of the tolerance for what the doubles leave uncertain, in units of
# that uncertainty.
SPREAD_FACTOR = 1e3
# A Bode sample whose exact value the doubles know to less than this
# (relative) may be refused.
UNKNOWN = 1e-4
# Eigenvalues this close, relative to their size, count as one multiple one
# when the tolerance of the poles is chosen.
NEAR = 1e-5
# Lightly damped poles get a Bode run of their own round the peak.
LIGHT = 0.05
# The exact answers take most of the time, in Python: a few processes share them.
WORKERS = 3


class CheckError(Exception):
    pass


class Case:
    """One diagram run through zorvante and zorvante-show, with its exact answers."""

    def __init__(self, args, label, text, folder):
        self.args, self.label, self.text, self.folder = args, label, text, folder
        made = convert(args.zorvante, folder, text, "d.mat")
        self.mat = os.path.join(folder, "d.mat")
        if made.returncode != 1 or not os.path.exists(self.mat):
            raise CheckError("zorvante wrote no MAT-file:\n" + made.stdout.decode())
        self.matrices = read_matrices(self.mat)
        self.exact = ExactSystem(self.matrices)
        shown = run([args.show, "--json", "--tf", "d.mat"], folder)
        if shown.returncode != 0 or shown.stderr:
            raise CheckError("zorvante-show failed (%d): %s" % (shown.returncode, shown.stderr))
        self.doc = json.loads(shown.stdout)
        self.worst = {}

    def note(self, check, share):
        """Records an error as a share of its tolerance; above 1 it fails."""
        self.worst[check] = max(self.worst.get(check, 0.0), share)


def channel_index(case, channel):
    return case.doc["outputs"].index(channel["output"]), case.doc["inputs"].index(channel["input"])


# --- the checks --------------------------------------------------------------

def check_poles(case):
    exact = [complex(e) for e in case.exact.eigenvalues]
    shown = [complex(re, im) for re, im in case.doc["poles"]]
    if len(shown) != len(exact):
        raise CheckError("%d poles shown, a has %d eigenvalues" % (len(shown), len(exact)))
    radius = float(case.exact.radius)
    # Rounding moves an eigenvalue by eps |a| over its condition number: the
    # floor for the small ones.
    floor = POLE_FLOOR * EPS * case.exact.balanced_norm
    tolerances = []
    for e in exact:
        m = sum(1 for f in exact if abs(f - e) <= NEAR * max(abs(e), 1e-9 * radius))
        relative = POLE_TOL if m == 1 else CLUSTER_TOL ** (1.0 / m)
        tolerances.append(max(relative * abs(e), floor ** (1.0 / m) * radius ** (1 - 1.0 / m)))
    unmatched = list(shown)
    for k in sorted(range(len(exact)), key=lambda k: tolerances[k]):
        nearest = min(unmatched, key=lambda z: abs(z - exact[k]))
        share = abs(nearest - exact[k]) / tolerances[k]
        case.note("poles", share)
        if share > 1:
            raise CheckError("pole %r shown for the eigenvalue %r (tolerance %.3g); shown: %s" % (
                nearest, exact[k], tolerances[k], shown))
        unmatched.remove(nearest)


def check_verdict(case):
    want = case.exact.verdict()
    if want is None:
        case.note("verdict left to rounding", 0.0)
        return
    if case.doc["stability"] != want:
        raise CheckError("called %s, exactly %s; eigenvalues %s" % (
            case.doc["stability"], want, [complex(e) for e in case.exact.eigenvalues]))


def check_dc_gains(case):
    want, spread = case.exact.dc_gains()
    for channel in case.doc["channels"]:
        i, j = channel_index(case, channel)
        got, exact = channel["dc_gain"], want[i][j]
        if exact is None or got is None:
            if exact is not got:
                raise CheckError("%s/%s: DC gain %r, exactly %r" % (
                    channel["output"], channel["input"], got, exact))
            continue
        allowed = DC_TOL * abs(exact) + SPREAD_FACTOR * spread[i][j]
        share = abs(got - exact) / allowed if allowed > 0 else (0.0 if got == exact else math.inf)
        case.note("dc gain", share)
        if share > 1:
            raise CheckError("%s/%s: DC gain %r, exactly %r" % (
                channel["output"], channel["input"], got, exact))


def dynamics_frequencies(case):
    """Frequencies on the imaginary axis near the dynamics: |p| and Im p of
    every exact pole, |z| of every zero shown."""
    points = set()
    for e in case.exact.eigenvalues:
        e = complex(e)
        points.update((abs(e), abs(e.imag)))
    for channel in case.doc["channels"]:
        points.update(abs(complex(*z)) for z in channel["zeros"])
    # Not at 0, nor where the size of a root is rounding.
    return sorted(w for w in points if w > 1e-9 * float(case.exact.radius))


def check_zpk(case):
    for w in dynamics_frequencies(case):
        s = complex(0.0, w)
        g, spread = case.exact.response(s)
        for channel in case.doc["channels"]:
            i, j = channel_index(case, channel)
            exact = complex(g[i][j])
            got = zpk_value(channel, s)
            allowed = ZPK_TOL * abs(exact) + SPREAD_FACTOR * spread[i][j]
            if allowed == 0:
                if got != 0:
                    raise CheckError("%s/%s is exactly 0, the zero-pole-gain form gives %r" % (
                        channel["output"], channel["input"], got))
                continue
            share = abs(got - exact) / allowed
            case.note("zpk", share)
            if share > 1:
                raise CheckError("%s/%s at s = %rj: zero-pole-gain form %r, exactly %r" % (
                    channel["output"], channel["input"], w, got, exact))


def bode_ranges(case):
    """(low, high, points) of the Bode runs: across all the dynamics, and
    closely round every lightly damped pole."""
    radius = float(case.exact.radius)
    speeds = [abs(complex(e)) for e in case.exact.eigenvalues if abs(complex(e)) > 1e-9 * radius]
    low, high = (min(speeds) / 5, max(speeds) * 5) if speeds else (0.1, 10.0)
    ranges = [(low, high, 41)]
    for e in case.exact.eigenvalues:
        e = complex(e)
        if e.imag > 1e-9 * radius and -e.real < LIGHT * abs(e):
            width = max(-e.real, 1e-6 * e.imag)
            ranges.append((e.imag - 3 * width, e.imag + 3 * width, 13))
    return ranges


def check_bode(case):
    for low, high, points in bode_ranges(case):
        result = run([case.args.plot, "--bode", "--data", "--freq", "%r:%r" % (low, high),
                      "--points", str(points), "d.mat"], case.folder)
        rows = [] if result.returncode else [
            [float(v) for v in line.split(",")] for line in result.stdout.decode().splitlines()[1:]]
        if result.returncode:
            judge_refusal(case, result, low, high, points)
            continue
        for row in rows:
            judge_bode_row(case, row)


def judge_refusal(case, result, low, high, points):
    """A refusal is right only where some sample's exact value is not known
    to the accuracy promised."""
    message = result.stderr.decode()
    if result.returncode != 1 or result.stdout or not message:
        raise CheckError("zorvante-plot --bode ended with %d, printed %r, said %r" % (
            result.returncode, result.stdout[:200], message))
    ratio = (high / low) ** (1.0 / (points - 1))
    for k in range(points):
        g, spread = case.exact.response(complex(0.0, low * ratio ** k))
        for i in range(case.exact.p):
            for j in range(case.exact.m):
                if SPREAD_FACTOR * spread[i][j] > UNKNOWN * abs(complex(g[i][j])):
                    return
    raise CheckError("zorvante-plot --bode --freq %r:%r refused a response known exactly: %s" % (
        low, high, message))


def judge_bode_row(case, row):
    w = row[0]
    g, spread = case.exact.response(complex(0.0, w))
    m, p = case.exact.m, case.exact.p
    for j in range(m):
        for i in range(p):
            db, deg = row[1 + 2 * (j * p + i)], row[2 + 2 * (j * p + i)]
            exact = complex(g[i][j])
            if exact == 0:
                if db != -math.inf:
                    raise CheckError("y%d/u%d at w = %r is %r dB, exactly 0" % (i + 1, j + 1, w, db))
                continue
            known = SPREAD_FACTOR * spread[i][j] / abs(exact)
            want_db, want_deg = db_and_degrees(exact)
            # The uncertainty of the doubles, in dB and degrees, adds to the tolerance.
            db_allowed = DB_TOL + 20 * math.log10(1 + known)
            deg_allowed = DEG_TOL + math.degrees(math.asin(min(known, 1.0)))
            off_deg = abs(math.remainder(deg - want_deg, 360.0)) if math.isfinite(deg) else math.inf
            share = max(abs(db - want_db) / db_allowed, off_deg / deg_allowed)
            case.note("bode", share)
            if not share <= 1:
                raise CheckError("y%d/u%d at w = %r: %r dB %r deg, exactly %r dB %r deg" % (
                    i + 1, j + 1, w, db, deg, want_db, want_deg))


CHECKS = [check_poles, check_verdict, check_dc_gains, check_zpk, check_bode]


# --- running -----------------------------------------------------------------

def run_one(args, k, text, work):
    label = "diagram %d:\n%s" % (k, text.replace("\r\n", "\n"))
    failures = []
    try:
        case = Case(args, label, text, new_folder(work))
    except CheckError as e:
        return label, {}, ["setup: %s" % e]
    for check in CHECKS:
        try:
            check(case)
        except CheckError as e:
            failures.append("%s: %s" % (check.__name__, e))
            if not args.keep_going:
                break
    return label, case.worst, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--plot", required=True)
    parser.add_argument("--count", type=int, default=150)
    parser.add_argument("--seed", type=int, default=21)
    parser.add_argument("--keep-going", action="store_true",
                        help="run every check of every diagram, and count the failures")
    args = parser.parse_args()
    for tool in ("zorvante", "show", "plot"):
        setattr(args, tool, os.path.abspath(getattr(args, tool)))
    rng = random.Random(args.seed)
    texts = [text_of(stmts) for stmts in (stiff_diagram(rng) for _ in range(args.count))]
    worst, failed = {}, 0
    count = len(texts)
    with scratch("stiff") as work, concurrent.futures.ProcessPoolExecutor(WORKERS) as pool:
        for label, shares, failures in pool.map(run_one, [args] * count, range(count), texts,
                                                [work] * count):
            for check, share in shares.items():
                worst[check] = max(worst.get(check, 0.0), share)
            if failures:
                failed += 1
                print("FAIL %s%s\n" % (label, "\n".join(failures)))
                if not args.keep_going:
                    return 1
    print("worst error as a share of its tolerance: " +
          ", ".join("%s %.3g" % kv for kv in sorted(worst.items())))
    if failed:
        print("%d of %d diagrams failed" % (failed, args.count))
        return 1
    print("ok: %d diagrams" % args.count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
