#!/usr/bin/env python3
"""Everyday diagrams with fast filter stages, sensors and integrators, where
the tools once gave wrong answers with status 0, each with its right answer
worked out by hand from the blocks:

  - three filter stages of 1000 rad/s, damping 0.7, in one block: the
    companion form holds 1e18, and the poles are -700 +/- 714.143j three
    times, the DC gain 1, the system stable; at 1e6 rad/s the response is
    -360 dB and -179.76 degrees;
  - the same filter before an unstable plant pole at +0.05: unstable, for
    that pole, and the DC gain -20;
  - an open loop of an unstable pole, two filter stages and zeros at +-0.37j:
    the zero-pole-gain form right next to the zeros and right at them, as
    far as the doubles of the MAT-file place them; a Bode sample right at
    the zero is either refused or within that uncertainty;
  - an integrator, alone and behind the filter, and two in a row: marginal
    with the pole at 0, and unstable for the Jordan block.

Every case goes through the real zorvante, then zorvante-show --tf and
--json and zorvante-plot --bode --data.

usage: check_stiff_examples.py --zorvante PROGRAM --show PROGRAM --plot PROGRAM
"""

import argparse
import cmath
import json
import math
import os
import sys
from fractions import Fraction

from zorvante_testing.programs import convert, new_folder, run, scratch
from zorvante_testing.zpk import zpk_value

EPS = 2.0 ** -52
STAGE = "DENQUAD 0.7 1000"
STAGE_POLE = complex(-700.0, 1000.0 * math.sqrt(1 - 0.49))


class CheckError(Exception):
    pass


def stage(s):
    """One filter stage, 1 / (1 + 0.0014 s + 1e-6 s^2), as its block has it."""
    return 1.0 / (1.0 + 2 * 0.7 / 1000 * s + s * s / 1e6)


def diagram(*factors, plant=()):
    lines = ["INPUT U", "FUNCTION F U"] + list(factors)
    source = "F"
    if plant:
        lines += ["FUNCTION P F"] + list(plant)
        source = "P"
    return "\n".join(lines + ["OUTPUT Y " + source]) + "\n"


# --- what each case must show -------------------------------------------------

def tf_lines(*wanted):
    def check(case):
        for line in wanted:
            if line not in case.tf.splitlines():
                raise CheckError("zorvante-show --tf has no line %r:\n%s" % (line, case.tf))
    return check


def poles_near(pole, count, tolerance):
    """`count` poles at pole and as many at its conjugate, within tolerance."""
    def check(case):
        poles = [complex(re, im) for re, im in case.doc["poles"]]
        near = [p for p in poles if min(abs(p - pole), abs(p - pole.conjugate())) <= tolerance]
        if len(near) != 2 * count:
            raise CheckError("poles %s, expected %d pairs at %s" % (poles, count, pole))
    return check


def stability(verdict):
    def check(case):
        if case.doc["stability"] != verdict:
            raise CheckError("stability %r, expected %r" % (case.doc["stability"], verdict))
    return check


def dc_gain(gain):
    def check(case):
        got = case.doc["channels"][0]["dc_gain"]
        if gain is None or got is None:
            if got is not gain:
                raise CheckError("DC gain %r, expected %r" % (got, gain))
        elif abs(got - gain) > 1e-12 * abs(gain):
            raise CheckError("DC gain %r, expected %r" % (got, gain))
    return check


def zpk_at(points, exact, uncertainty=lambda s: 0.0, relative=1e-9):
    """The channel's zero-pole-gain form at each point against exact(s),
    within `relative` of it plus what the doubles leave uncertain there."""
    def check(case):
        channel = case.doc["channels"][0]
        for s in points:
            got, want = zpk_value(channel, s), exact(s)
            if abs(got - want) > relative * abs(want) + uncertainty(s):
                raise CheckError("zero-pole-gain form at %r is %r, exactly %r" % (s, got, want))
    return check


def bode_at(w, db, degrees):
    def check(case):
        row = case.bode(w)
        if row is None:
            raise CheckError("zorvante-plot --bode refused w = %r" % w)
        off = math.remainder(row[1] - degrees, 360.0)
        if abs(row[0] - db) > 0.01 or abs(off) > 0.05:
            raise CheckError("at w = %r: %r dB %r deg, expected %r dB %r deg" % (
                w, row[0], row[1], db, degrees))
    return check


def bode_refused_or_within(w, exact, uncertainty):
    """Right at a zero: refused, or a magnitude within the uncertainty."""
    def check(case):
        row = case.bode(w)
        if row is None:
            return
        got = 10 ** (row[0] / 20)
        if abs(got - abs(exact(complex(0, w)))) > uncertainty(complex(0, w)):
            raise CheckError("at w = %r: %r dB, exactly %r" % (w, row[0], abs(exact(complex(0, w)))))
    return check


# The open loop with zeros at +-0.37j. The doubles of its MAT-file hold
# 0.1369 and a denominator exact in binary but for 2799.95; right at 0.37j
# the numerator is 0.1369 - 0.37^2 of the doubles, about 1e-18, exactly.
def notch_exact(s):
    den = (s * s + 1400 * s + 1e6) ** 2 * (s - 0.05)
    if s == complex(0, 0.37):
        numerator = float(Fraction(0.1369) - Fraction(0.37) ** 2)
        return 1e12 * numerator / den
    return 1e12 * (s * s + 0.1369) / den


def notch_uncertainty(s):
    """What eps in the numerator's coefficients makes of the response."""
    den = abs((s * s + 1400 * s + 1e6) ** 2 * (s - 0.05))
    return 1e3 * EPS * 1e12 * (abs(s) ** 2 + 0.1369) / den


CASES = [
    ("six-pole low-pass", diagram(STAGE, STAGE, STAGE), [
        tf_lines("Y/U = 1e+18 / (s^2 + 1400s + 1e+06)^3", "   DC gain: 1",
                 "The system is stable: rightmost poles at -700 +/- 714.143j."),
        poles_near(STAGE_POLE, 3, 0.1),
        stability("stable"),
        dc_gain(1.0),
        zpk_at([complex(0, w) for w in (1, 714.143, 1000, 1e4, 1e6)],
               lambda s: stage(s) ** 3),
        bode_at(1e6, -360.0, math.degrees(cmath.phase(stage(1e6j) ** 3))),
        bode_at(1e3, 20 * math.log10(abs(stage(1e3j) ** 3)), -270.0),
    ]),
    ("unstable plant behind the filter", diagram(STAGE, STAGE, STAGE, plant=["POLE 0.05"]), [
        tf_lines("The system is unstable: pole at +0.05.", "   DC gain: -20"),
        poles_near(STAGE_POLE, 3, 0.1),
        stability("unstable"),
        dc_gain(-20.0),
        zpk_at([0.05j, 1j, 1000j], lambda s: stage(s) ** 3 / (s - 0.05)),
    ]),
    ("unstable pole, filter and zeros at +-0.37j",
     diagram("POLE 0.05", STAGE, STAGE, "ZERO 0 0.37"), [
         tf_lines("Y/U = 1e+12 (s^2 + 0.1369) / ((s - 0.05) (s^2 + 1400s + 1e+06)^2)",
                  "   zeros:   0 +/- 0.37j", "The system is unstable: pole at +0.05."),
         stability("unstable"),
         dc_gain(-2.738),
         zpk_at([0.3j, 0.36j, 0.38j, 0.5j, 3j, 1000j], notch_exact),
         zpk_at([0.37j], notch_exact, notch_uncertainty),
         bode_refused_or_within(0.37, notch_exact, notch_uncertainty),
     ]),
    ("integrator", diagram("CONSTANT 2", "INTEGRATOR", "POLE -1"), [
        tf_lines("Y/U = 2 / (s (s + 1))", "The system is marginally stable: pole at 0."),
        stability("marginal"),
        dc_gain(None),
    ]),
    ("integrator behind the filter", diagram(STAGE, STAGE, STAGE, plant=["INTEGRATOR"]), [
        tf_lines("The system is marginally stable: pole at 0."),
        stability("marginal"),
        dc_gain(None),
        zpk_at([0.01j, 1j, 1000j], lambda s: stage(s) ** 3 / s),
    ]),
    ("two integrators in a row", diagram("INTEGRATOR", "INTEGRATOR"), [
        tf_lines("Y/U = 1 / s^2",
                 "The system is unstable: pole at 0 of multiplicity 2 with 1 eigenvector."),
        stability("unstable"),
        dc_gain(None),
    ]),
]


class Case:
    def __init__(self, args, text, folder):
        self.args, self.folder = args, folder
        made = convert(args.zorvante, folder, text, "d.mat")
        if made.returncode != 1:
            raise CheckError("zorvante failed:\n" + made.stdout.decode())
        self.tf = self.show("--tf")
        self.doc = json.loads(self.show("--json", "--tf"))

    def show(self, *options):
        shown = run([self.args.show, "--diagram", "d.dia"] + list(options) + ["d.mat"],
                    self.folder)
        if shown.returncode != 0 or shown.stderr:
            raise CheckError("zorvante-show %s: %s" % (" ".join(options), shown.stderr.decode()))
        return shown.stdout.decode()

    def bode(self, w):
        """(dB, degrees) of zorvante-plot at w, or None when it refuses with
        a message and status 1."""
        plotted = run([self.args.plot, "--bode", "--data", "--freq", "%r:%r" % (w, 2 * w),
                       "--points", "2", "d.mat"], self.folder)
        if plotted.returncode == 1 and plotted.stderr and not plotted.stdout:
            return None
        if plotted.returncode != 0:
            raise CheckError("zorvante-plot --bode: %d %s" % (plotted.returncode, plotted.stderr))
        values = [float(v) for v in plotted.stdout.decode().splitlines()[1].split(",")]
        return values[1], values[2]


def main():
    parser = argparse.ArgumentParser()
    for tool in ("--zorvante", "--show", "--plot"):
        parser.add_argument(tool, required=True)
    args = parser.parse_args()
    for tool in ("zorvante", "show", "plot"):
        setattr(args, tool, os.path.abspath(getattr(args, tool)))
    failed = 0
    with scratch("stiff-examples") as work:
        for name, text, checks in CASES:
            try:
                case = Case(args, text, new_folder(work))
                for check in checks:
                    check(case)
            except CheckError as e:
                print("FAIL %s: %s" % (name, e))
                failed += 1
    if failed:
        return 1
    print("ok: %d diagrams" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
