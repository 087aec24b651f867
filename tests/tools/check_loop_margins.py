#!/usr/bin/env python3
"""zorvante-show --loop against the loop worked out from the diagram's own
factor lines in mpmath (zorvante_testing.loop_exact), none of zorvante's
matrices used: every gain margin against the crossings of the negative real
axis, every phase and delay margin against the crossings of the unit
circle, the peaks of |S| and |T|, the bandwidth and the disk margin against
the same L. The crossings of the reference come from a log grid refined by
bisection; each crossing the tool reports beyond them (a close pair the
grid steps over) must be a crossing of the reference L too.

Diagrams: the bundled examples opened at every FUNCTION and SUMMER block;
a textbook loop with known margins; three gain crossovers; a close pair; a
non-minimum-phase loop; loops of type 0 to 3; a negative DC gain; generated
loops, also with their statements in another order; badly scaled loops of
fast filters beside slow plants; and the blocks that open no loop.

usage: check_loop_margins.py --zorvante PROGRAM --show PROGRAM [--generated N]
"""

import argparse
import json
import math
import os
import random
import re
import sys

import mpmath

from zorvante_testing.diagrams import (example_paths, generated_diagram, stiff_diagram,
                                       text_of)
from zorvante_testing.loop_exact import ExactDiagram, crossings, golden_peak
from zorvante_testing.programs import convert, run, scratch

REL = 1e-8      # frequencies, gains, peaks: relative
DEGREES = 1e-6  # phase margins


class CheckError(Exception):
    pass


def close(a, b, rel=REL):
    return abs(a - b) <= rel * max(abs(a), abs(b), 1e-300)


def textbook():
    return ("INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nPOLE -2\n"
            "OUTPUT Y P\n")


def unity(*factors):
    return "INPUT R\nSUMMER E + R - P\nFUNCTION P E\n" + "".join(f + "\n" for f in factors) + \
        "OUTPUT Y P\n"


# name, diagram, block, what else must hold of the document
SPECIAL = [
    ("textbook 1/(s (s + 1) (s + 2))", textbook(), "P", "textbook"),
    ("three gain crossovers", unity("CONSTANT 2", "POLE -1", "DENQUAD 0.01 10"), "P", 3),
    ("a close pair of crossings", unity("CONSTANT 2.002e-4", "DENQUAD 1e-4 1"), "P", 2),
    ("non-minimum phase", unity("CONSTANT 4", "NUMTAU -1", "POLE -1", "POLE -2"), "P", None),
    ("type 0", unity("CONSTANT 20", "POLE -1", "POLE -2", "POLE -3"), "P", None),
    ("type 1", textbook(), "E", None),
    ("type 2", unity("CONSTANT 2", "NUMTAU 1", "INTEGRATOR", "INTEGRATOR", "DENTAU 0.1"), "P",
     None),
    ("type 3", unity("CONSTANT 0.5", "NUMTAU 2", "NUMTAU 2", "INTEGRATOR", "INTEGRATOR",
                     "INTEGRATOR", "DENTAU 0.05"), "P", None),
    ("negative DC gain", unity("CONSTANT -0.5", "POLE -1"), "P", "dc"),
    ("fast filters beside a slow plant",
     "INPUT R\nSUMMER E + R - S\nFUNCTION C E\nCONSTANT 3\nZERO -0.2\nINTEGRATOR\n"
     "FUNCTION F C\nDENQUAD 0.7 1000\nDENQUAD 0.7 1000\nFUNCTION P F\nDENTAU 5\nPOLE -0.1\n"
     "FUNCTION S P\nDENQUAD 0.7 1000\nOUTPUT Y P\n", "F", None),
]


def scales(diagram):
    """The sizes of the numbers in the diagram's factors: where its dynamics lie."""
    found = []
    for b in diagram.blocks:
        for key, values in b.factors:
            if key in ("NUMTAU", "DENTAU") and values[0] != 0:
                found.append(1 / abs(values[0]))
            elif key in ("NUMQUAD", "DENQUAD"):
                found.append(abs(values[1]))
            elif key in ("ZERO", "POLE"):
                size = math.hypot(*(values + [0.0])[:2])
                if size:
                    found.append(size)
    return found or [1.0]


class Reference:
    """The reference figures of L_X."""

    def __init__(self, diagram, x, tool_ws):
        self.d, self.x = diagram, x
        sizes = scales(diagram) + [w for w in tool_ws if 0 < w < math.inf]
        self.low, self.high = min(sizes) / 1e4, max(sizes) * 1e4
        self.cache = {}

    def l(self, w):
        key = mpmath.mpf(w)
        if key not in self.cache:
            self.cache[key] = self.d.loop(self.x, mpmath.mpc(0, w))
        return self.cache[key]

    def phase_crossovers(self):
        found = []
        for w in crossings(lambda w: self.l(w).imag, self.low, self.high, 60):
            v = self.l(w)
            # A pole or a zero on the axis turns the sign too.
            if v.real < 0 and 1e-10 < abs(v) < 1e10:
                found.append((w, v))
        return found

    def gain_crossovers(self):
        return [(w, self.l(w)) for w in
                crossings(lambda w: abs(self.l(w)) - 1, self.low, self.high, 60)]

    def dc(self):
        try:
            return self.d.loop(self.x, mpmath.mpc(0))
        except ZeroDivisionError:
            return None


def phase_margin(v):
    deg = 180 + float(mpmath.arg(v)) * 180 / math.pi
    return deg - 360 if deg > 180 else deg + 360 if deg <= -180 else deg


def matched(label, what, tool, ref, same):
    """Each reference crossing among the tool's, each of the tool's among the
    reference's or checked by `same` on its own (None for a match)."""
    for w, _ in ref:
        if not any(close(float(w), t["w"], 1e-7) for t in tool):
            raise CheckError("%s: %s at w = %s missing; the tool has %s" %
                             (label, what, mpmath.nstr(w, 12), [t["w"] for t in tool]))
    for t in tool:
        problem = same(t)
        if problem:
            raise CheckError("%s: %s %s: %s" % (label, what, t, problem))


def check_gain_margins(label, ref, doc):
    tool = doc["gain_margins"]
    dc = ref.dc()
    expected = [w for w in ref.phase_crossovers()]

    def same(t):
        if t["w"] == 0:
            if dc is None or not (dc.real < 0 and abs(dc.imag) <= 1e-20 * abs(dc)):
                return "a crossover at w = 0, but L(0) = %s" % dc
            want = 1 / abs(dc)
        else:
            v = ref.l(t["w"])
            if not (v.real < 0):
                return "L(jw) = %s is not on the negative real axis" % mpmath.nstr(v, 8)
            if (ref.l(t["w"] * (1 - 1e-7)).imag > 0) == (ref.l(t["w"] * (1 + 1e-7)).imag > 0):
                return "Im L does not change sign there"
            want = 1 / abs(v)
        if not close(t["gain"], float(want), 1e-7):
            return "gain %r, the factors give %s" % (t["gain"], mpmath.nstr(want, 12))
        if not abs(t["db"] - 20 * math.log10(float(want))) <= 1e-7:
            return "dB %r" % t["db"]
        return None

    matched(label, "gain margin", tool, expected, same)
    if dc is not None and dc.real < 0 and abs(dc.imag) <= 1e-20 * abs(dc) and \
            not any(t["w"] == 0 for t in tool):
        raise CheckError("%s: L(0) = %s real and negative, no margin at w = 0" % (label, dc))
    if tool:
        best = min(tool, key=lambda t: abs(t["db"]))
        if doc["smallest_gain_margin"] != best:
            raise CheckError("%s: smallest gain margin %s, not %s" %
                             (label, doc["smallest_gain_margin"], best))
    elif doc["smallest_gain_margin"] is not None:
        raise CheckError("%s: a smallest gain margin without any" % label)


def check_phase_margins(label, ref, doc):
    tool = doc["phase_margins"]

    def same(t):
        w = t["w"]
        if (abs(ref.l(w * (1 - 1e-7))) > 1) == (abs(ref.l(w * (1 + 1e-7))) > 1):
            return "|L| does not cross 1 there"
        want = phase_margin(ref.l(w))
        if abs(t["degrees"] - want) > DEGREES:
            return "the factors give %.12g degrees" % want
        delay = want * math.pi / 180 / w if want > 0 else None
        if (t["delay"] is None) != (delay is None) or (delay and not close(t["delay"], delay)):
            return "delay %r, the factors give %r" % (t["delay"], delay)
        return None

    matched(label, "phase margin", tool, ref.gain_crossovers(), same)
    if tool:
        best = min(tool, key=lambda t: abs(t["degrees"]))
        if doc["smallest_phase_margin"] != best:
            raise CheckError("%s: smallest phase margin %s, not %s" %
                             (label, doc["smallest_phase_margin"], best))


def grid_peak(f, ref, seed):
    """The largest |f(jw)| over a log grid of the reference's range, refined
    by golden section between the neighbours of the largest sample; and
    around `seed`, where the tool puts the peak, for a resonance narrower
    than the grid's steps."""
    n = int(40 * math.log10(ref.high / ref.low))
    ws = [ref.low * (ref.high / ref.low) ** (k / n) for k in range(n + 1)]
    values = [abs(f(w)) for w in ws]
    k = max(range(len(ws)), key=lambda i: values[i])
    best = max(values[k], golden_peak(lambda w: abs(f(w)), ws[max(k - 1, 0)], ws[min(k + 1, n)]))
    if seed is None:
        # At infinite frequency: far beyond the dynamics.
        return max(best, abs(f(ref.high * 1e6)))
    if seed > 0:
        best = max(best, golden_peak(lambda w: abs(f(w)), seed * (1 - 1e-3), seed * (1 + 1e-3)))
    else:
        try:
            best = max(best, abs(f(0)))
        except ZeroDivisionError:
            pass  # a pole at 0 of L: S and T are 0 and 1 there
    return best


def check_closed_loop(label, ref, doc):
    x, d = ref.x, ref.d
    s_of = lambda w: d.closed(x, mpmath.mpc(0, w))[0]
    t_of = lambda w: d.closed(x, mpmath.mpc(0, w))[1]
    closed = doc["closed_loop"]
    for name, f in (("peak_s", s_of), ("peak_t", t_of)):
        peak = doc[name]
        if peak is None:
            if closed["stability"] != "marginal":
                raise CheckError("%s: no %s for a %s closed loop" % (label, name, closed["stability"]))
            continue
        want = grid_peak(f, ref, peak["w"])
        if not close(peak["gain"], float(want), 1e-7):
            raise CheckError("%s: %s %r, the factors give %s" % (label, name, peak["gain"], want))
        if peak["w"] is not None and peak["w"] > 0 and not close(abs(f(peak["w"])), peak["gain"], 1e-7):
            raise CheckError("%s: %s is not |.| at its own frequency" % (label, name))
    if closed["stability"] == "marginal":
        return
    alpha = doc["disk_margin"]["alpha"]
    if closed["stability"] == "stable":
        want = 2 / grid_peak(lambda w: s_of(w) - t_of(w), ref, doc["disk_margin"]["w"])
        if not close(alpha, float(want), 1e-7):
            raise CheckError("%s: disk margin %r, the factors give %s" % (label, alpha, want))
    elif alpha != 0:
        raise CheckError("%s: disk margin %r for an unstable closed loop" % (label, alpha))
    t0 = abs(t_of(ref.low / 1e6))
    level = t0 * 10 ** (-3 / 20)
    want = crossings(lambda w: abs(t_of(w)) - level, ref.low, ref.high, 60)
    got = doc["bandwidth"]
    if t0 < 1e-12:
        want = []
    if (got is None) != (not want) or (got is not None and not close(got, float(want[0]), 1e-7)):
        raise CheckError("%s: bandwidth %r, the factors give %s" %
                         (label, got, [mpmath.nstr(w, 10) for w in want[:1]]))


def on_no_loop(diagram, x):
    return all(abs(diagram.loop(x, mpmath.mpc(0.3, w))) < 1e-25 for w in (0.7, 3.1))


def check(show, folder, label, text, x, extra=None, mat=None, realisation=None):
    path = os.path.join(folder, "loop.dia")
    with open(path, "w") as f:
        f.write(text)
    args = [show, "--loop", x, "--diagram", path, "--json"] + ([mat] if mat else [])
    if realisation:
        args += ["--realisation", realisation]
    result = run(args)
    diagram = ExactDiagram(text)
    if on_no_loop(diagram, x):
        if result.returncode != 1 or b"is on no loop" not in result.stderr:
            raise CheckError("%s: %s opens no loop, yet status %d: %s" %
                             (label, x, result.returncode, result.stderr.decode()))
        return "no loop"
    if result.returncode == 1 and b"cannot vouch for L at w = " in result.stderr:
        return justified_refusal(label, diagram, x, result.stderr.decode())
    if result.returncode == 1 and b"the form cannot be vouched for" in result.stderr:
        return justified_form_refusal(label, diagram, x, result.stderr.decode())
    if result.returncode != 0:
        raise CheckError("%s: status %d: %s" % (label, result.returncode, result.stderr.decode()))
    doc = json.loads(result.stdout)["loop"]
    tool_ws = [m["w"] for m in doc["gain_margins"] + doc["phase_margins"]]
    ref = Reference(diagram, x, tool_ws)
    check_gain_margins(label, ref, doc)
    check_phase_margins(label, ref, doc)
    check_closed_loop(label, ref, doc)
    if extra == "textbook":
        gm, pm = doc["smallest_gain_margin"], doc["smallest_phase_margin"]
        if not (close(gm["gain"], 6, 1e-12) and close(gm["w"], math.sqrt(2), 1e-12)):
            raise CheckError("%s: gain margin %s, not 6 at sqrt(2) rad/s" % (label, gm))
        if not (abs(pm["degrees"] - 53.4) < 0.05 and abs(pm["w"] - 0.446) < 0.0005):
            raise CheckError("%s: phase margin %s, not 53.4 degrees at 0.446 rad/s" % (label, pm))
    elif extra == "dc":
        if not (doc["gain_margins"] and doc["gain_margins"][0]["w"] == 0 and
                close(doc["gain_margins"][0]["gain"], 2.0, 1e-12)):
            raise CheckError("%s: no gain margin 2 at w = 0: %s" % (label, doc["gain_margins"]))
    elif isinstance(extra, int) and len(doc["phase_margins"]) != extra:
        raise CheckError("%s: %d gain crossovers, not %d" % (label, len(doc["phase_margins"]), extra))
    return "%d gain, %d phase margins" % (len(doc["gain_margins"]), len(doc["phase_margins"]))


def justified_refusal(label, diagram, x, message):
    """A refusal to vouch for L at a frequency stands when one of the two
    evaluations it quotes is off the reference there by more than what a
    vouched sample is promised to."""
    found = re.search(r"at w = (\S+) rad/s: two evaluations disagree \((\S+) dB and (\S+) dB\)",
                      message)
    if not found:
        raise CheckError("%s: refused without its numbers: %s" % (label, message))
    w, first, second = (float(v) for v in found.groups())
    want = float(20 * mpmath.log10(abs(diagram.loop(x, mpmath.mpc(0, w)))))
    # w has 6 digits: the reference moves by the slope times 5e-7 w.
    slope = abs(float(20 * mpmath.log10(abs(diagram.loop(x, mpmath.mpc(0, w * 1.001))))) - want) / 1e-3
    off = max(abs(first - want), abs(second - want)) - slope * 5e-7
    if off <= 0.01:
        raise CheckError("%s: refused, yet both evaluations are within 0.01 dB: %s" % (label, message))
    return "refused, rightly: %s" % message.strip().split(": ", 1)[1]


def justified_form_refusal(label, diagram, x, message):
    """A zero-pole-gain form refused stands when the response it quotes is
    the reference's and the form's value is not."""
    found = re.search(r"form is (\S+) at (\S+) rad/s, its response (\S+):", message)
    if not found:
        raise CheckError("%s: refused without its numbers: %s" % (label, message))
    form, w, response = (float(v) for v in found.groups())
    want = abs(diagram.loop(x, mpmath.mpc(0, w)))
    # Six digits of w, form and response.
    if not close(response, float(want), 1e-4):
        raise CheckError("%s: refused the form, but the response %r is not |L| = %s: %s" %
                         (label, response, mpmath.nstr(want, 8), message))
    if close(form, float(want), 1e-3):
        raise CheckError("%s: refused a form that agrees with L: %s" % (label, message))
    return "refused, rightly: %s" % message.strip().split(": ", 1)[1]


def loop_blocks(text):
    return [line.split()[1] for line in text.splitlines()
            if line.split() and line.split()[0].upper() in ("FUNCTION", "SUMMER")]


def reordered(stmts, rng):
    shuffled = list(stmts)
    rng.shuffle(shuffled)
    return shuffled


def cases(generated):
    for name, text, x, extra in SPECIAL:
        yield name, text, x, extra
    for path in example_paths():
        with open(path) as f:
            text = f.read()
        for x in loop_blocks(text):
            yield "%s at %s" % (os.path.basename(path), x), text, x, "file"
    rng = random.Random(23)
    for k in range(generated):
        stmts = generated_diagram(rng)
        text = text_of(stmts)
        x = rng.choice(loop_blocks(text))
        yield "generated %d at %s" % (k, x), text, x, None
        yield "generated %d reordered at %s" % (k, x), text_of(reordered(stmts, rng)), x, None
    for k in range(generated // 2):
        stmts = stiff_diagram(rng)
        text = text_of(stmts)
        x = rng.choice(loop_blocks(text))
        yield "badly scaled %d at %s" % (k, x), text, x, None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--generated", type=int, default=20)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    failures = 0
    counted = {}
    with scratch("loop") as folder:
        for label, text, x, extra in cases(args.generated):
            mat = None
            if extra == "file":
                # The whole diagram's system from zorvante's MAT-file.
                # Status 1: the diagram accepted.
                if convert(zorvante, folder, text, "whole.mat").returncode != 1:
                    print("FAIL %s: zorvante failed" % label)
                    failures += 1
                    continue
                mat = os.path.join(folder, "whole.mat")
            # The badly scaled loops and the textbook one once more, the
            # system generated from the diagram's factors as sections.
            realisations = [None]
            if label.startswith("badly scaled") or extra == "textbook":
                realisations.append("factors")
            for realisation in realisations:
                named = label + (" (--realisation factors)" if realisation else "")
                try:
                    what = check(args.show, folder, named, text, x, extra, mat, realisation)
                    kind = what if what == "no loop" else what.split(",")[0] \
                        if what.startswith("refused") else "opened"
                    counted[kind] = counted.get(kind, 0) + 1
                    print("ok   %s: %s" % (named, what))
                except CheckError as e:
                    failures += 1
                    print("FAIL %s" % e)
    print("%s; %d failures" % (counted, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
