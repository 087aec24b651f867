#!/usr/bin/env python3
"""zorvante-show --step-info and --modes, end to end from a diagram.

--step-info against references of its own: the step response of the
diagram's single FUNCTION chain written in closed form from its poles and
zeros in mpmath at 40 digits (partial fractions of G(s)/s), every figure
found on it by a fine grid and mpmath's root-finder; second-order systems
also against the textbook forms (overshoot exp(-pi zeta/sqrt(1 - zeta^2)),
peak time pi/(wn sqrt(1 - zeta^2))); a non-minimum-phase system, whose
undershoot only the exact response gives.

--modes: a zero of one block cancelling a pole of another, in both orders,
named by both blocks (the pole's block cannot be steered, or cannot be
seen), also without the diagram (the states named), and a system with
nothing to drop.

usage: check_design_views.py --zorvante PROGRAM --show PROGRAM
"""

import argparse
import json
import sys

import mpmath

from zorvante_testing.programs import convert, run, scratch

mpmath.mp.dps = 40

# Figures within this much of the reference (relative to the figure, or to
# 1 for a figure near 0).
TOLERANCE = 1e-9


class Failed(Exception):
    pass


def exact_step(gain, zeros, poles):
    """y(t) and y'(t) for gain * prod(s - z) / prod(s - p), distinct stable
    poles, by residues of G(s)/s."""
    def g(s):
        value = mpmath.mpf(gain)
        for z in zeros:
            value *= s - z
        for p in poles:
            value /= s - p
        return value

    final = mpmath.re(g(mpmath.mpf(0)))
    residues = []
    for k, p in enumerate(poles):
        value = mpmath.mpf(gain)
        for z in zeros:
            value *= p - z
        for j, q in enumerate(poles):
            if j != k:
                value /= p - q
        residues.append((value / p, p))

    def y(t):
        return mpmath.re(final + sum(r * mpmath.exp(p * t) for r, p in residues))

    def dy(t):
        return mpmath.re(sum(r * p * mpmath.exp(p * t) for r, p in residues))

    return final, y, dy


def root(f, lo, hi):
    return mpmath.findroot(f, (lo, hi), solver="illinois", tol=mpmath.mpf(10) ** -30)


def reference_figures(final, y, dy, span, samples=20000):
    t = [span * k / samples for k in range(samples + 1)]
    v = [y(x) for x in t]
    sign = 1 if final > 0 else -1

    def first(level):
        for k in range(1, len(t)):
            if sign * v[k] >= sign * level:
                return root(lambda x: y(x) - level, t[k - 1], t[k])
        raise Failed("the reference never reaches %s" % level)

    def extreme(direction):
        best = max(range(len(t)), key=lambda k: direction * v[k])
        if best in (0, len(t) - 1):
            return t[best], v[best]
        at = root(dy, t[best - 1], t[best + 1])
        return at, y(at)

    band = 0.02 * abs(final)
    last = max(k for k in range(len(t)) if abs(v[k] - final) > band)
    side = 1 if v[last] > final else -1
    settling = root(lambda x: y(x) - final - side * band, t[last], t[last + 1])
    top_t, top = extreme(sign)
    low_t, low = extreme(-sign)
    far = (top, top_t) if abs(top) >= abs(low) else (low, low_t)
    if far[0] == top and sign * top <= abs(final):
        # Approached from below, never passed: the peak is the final value,
        # at no finite time.
        far = (final, "infinite")
    return {
        "final_value": final,
        "rise_time": first(0.9 * final) - first(0.1 * final),
        "settling_time": settling,
        "overshoot": max(0, 100 * (top - final) / final),
        "undershoot": max(0, -100 * low / final),
        "peak": far[0],
        "peak_time": far[1],
    }


def factor_lines(gain, zeros, poles):
    lines = ["CONSTANT %r" % gain] + ["ZERO %r" % z for z in zeros]
    real = [p for p in poles if mpmath.im(p) == 0]
    lines += ["POLE %r" % float(p) for p in real]
    for p in poles:
        if mpmath.im(p) > 0:
            # s^2 - 2 Re(p) s + |p|^2
            lines.append("DENPOLY 1 %r %r" % (float(-2 * mpmath.re(p)), float(abs(p) ** 2)))
    return lines


def show_json(show, folder, args):
    result = run([show, *args], cwd=folder)
    if result.returncode != 0:
        raise Failed("zorvante-show %s: status %d: %s" % (" ".join(args), result.returncode,
                                                          result.stderr.decode()))
    return json.loads(result.stdout)


def converted(zorvante, folder, diagram):
    done = convert(zorvante, folder, diagram)
    if done.returncode != 1:
        raise Failed("zorvante: status %d: %s" % (done.returncode, done.stderr.decode()))


def near(got, want):
    return abs(mpmath.mpf(got) - want) <= TOLERANCE * max(1, abs(want))


def check_step(zorvante, show, folder, label, gain, zeros, poles, span, textbook=None):
    diagram = "\n".join(["INPUT R", "FUNCTION G R", *factor_lines(gain, zeros, poles),
                         "OUTPUT Y G", ""])
    converted(zorvante, folder, diagram)
    doc = show_json(show, folder, ["--step-info", "--json", "--diagram", "d.dia", "out.mat"])
    (got,) = doc["step_info"]
    final, y, dy = exact_step(gain, zeros, poles)
    want = reference_figures(final, y, dy, span)
    want.update(textbook or {})
    for name, value in want.items():
        if value == "infinite":
            if got[name].get("value") != "infinite" if isinstance(got[name], dict) else True:
                raise Failed("%s: %s is %s, not infinite" % (label, name, got[name]))
            continue
        if not isinstance(got[name], (int, float)) or not near(got[name], value):
            raise Failed("%s: %s is %s, the exact response gives %s" % (
                label, name, got[name], mpmath.nstr(value, 17)))


def second_order(zeta, wn):
    root_ = mpmath.sqrt(1 - mpmath.mpf(zeta) ** 2)
    p = mpmath.mpc(-zeta * wn, wn * root_)
    textbook = {"overshoot": 100 * mpmath.exp(-mpmath.pi * zeta / root_),
                "peak_time": mpmath.pi / (wn * root_), "final_value": 1}
    return (wn * wn, [], [p, mpmath.conj(p)], 30 / (zeta * wn), textbook)


def step_cases():
    cases = []
    for zeta in (0.1, 0.4, 0.7):
        for wn in (0.5, 20.0):
            cases.append(("second order zeta %g wn %g" % (zeta, wn),) + second_order(zeta, wn))
    # 2 (1 - s)/((s + 1)(s + 2)) = -2 (s - 1)/...: it starts the wrong way.
    cases.append(("non-minimum phase", -2.0, [1.0], [mpmath.mpf(-1), mpmath.mpf(-2)], 20, None))
    # Two right half-plane zeros: it turns twice before it rises.
    cases.append(("two right half-plane zeros", 0.125, [2.0, 4.0],
                  [mpmath.mpf(-1), mpmath.mpf(-0.5), mpmath.mpf(-3)], 40, None))
    cases.append(("a negative first-order lag", -3.0, [], [mpmath.mpf(-0.25)], 80, None))
    return cases


def check_step_reasons(zorvante, show, folder):
    for label, factors, reason in (
            ("unstable", ["POLE 1"], "unstable"),
            ("integrator", ["INTEGRATOR"], "no final value: a pole on the imaginary axis")):
        converted(zorvante, folder, "\n".join(["INPUT R", "FUNCTION G R", *factors,
                                               "OUTPUT Y G", ""]))
        (got,) = show_json(show, folder, ["--step-info", "--json", "out.mat"])["step_info"]
        if got["final_value"] != {"value": "none", "reason": reason}:
            raise Failed("%s: final value %s" % (label, got["final_value"]))
        if got["settling_time"]["value"] != "infinite":
            raise Failed("%s: settling time %s" % (label, got["settling_time"]))


# The diagrams of --modes: the diagram, the minimal order, and the sentences
# of what a minimal realisation drops, with and without the diagram.
MODES = [
    ("the zero of C before the pole of G",
     "INPUT R\nFUNCTION C R\nZERO -1\nPOLE -2\nFUNCTION G C\nPOLE -1\nOUTPUT Y G\n", 1,
     ["mode -1 (pole of G, cancelled by the zero of C) cannot be steered from R"],
     ["mode -1 (states x2) cannot be steered from u1"]),
    ("the pole of G before the zero of C",
     "INPUT R\nFUNCTION G R\nPOLE -1\nFUNCTION C G\nZERO -1\nPOLE -2\nOUTPUT Y C\n", 1,
     ["mode -1 (pole of G, cancelled by the zero of C) cannot be seen at Y"],
     ["mode -1 (states x1) cannot be seen at y1"]),
    # A loop: C's zero at -3 cancels G's pole inside it, which feedback
    # leaves where it is.
    ("a cancellation inside a loop",
     "INPUT R\nSUMMER E + R - G\nFUNCTION C E\nZERO -3\nINTEGRATOR\nFUNCTION G C\nPOLE -3\n"
     "OUTPUT Y G\n", 1,
     ["mode -3 (pole of G, cancelled by the zero of C) cannot be steered from R"], None),
    # A lead compensator's zero on the plant's pole, in a loop: every state
    # carries the mode, the block of the pole names it.
    ("a lead compensator in a loop",
     "INPUT R\nSUMMER E + R - G\nFUNCTION C E\nZERO -1\nPOLE -5\nFUNCTION G C\nCONSTANT 10\n"
     "POLE -1\nOUTPUT Y G\n", 1,
     ["mode -1 (pole of G, cancelled by the zero of C) cannot be steered from R"],
     ["mode -1 (states x1, x2) cannot be steered from u1"]),
    # Three stages of a 1000 rad/s filter (coefficients up to 1e18) before a
    # cancellation at -0.1: judged against the balanced system's size, the
    # slow mode is not lost beside the fast ones.
    ("a cancellation behind a stiff filter",
     "INPUT R\nFUNCTION F R\nDENQUAD 0.7 1000\nDENQUAD 0.7 1000\nDENQUAD 0.7 1000\n"
     "FUNCTION C F\nZERO -0.1\nPOLE -5\nFUNCTION G C\nPOLE -0.1\nOUTPUT Y G\n", 7,
     ["mode -0.1 (pole of G, cancelled by the zero of C) cannot be steered from R"], None),
    ("nothing to drop", "INPUT R\nFUNCTION G R\nPOLE -1\nPOLE -2\nOUTPUT Y G\n", 2, [], []),
]


def check_modes(zorvante, show, folder):
    for label, diagram, order, named, unnamed in MODES:
        converted(zorvante, folder, diagram)
        for args, want in ((["--diagram", "d.dia"], named), ([], unnamed)):
            if want is None:
                continue
            doc = show_json(show, folder, ["--modes", "--json", *args, "out.mat"])["modes"]
            if doc["minimal_order"] != order or doc["dropped"] != want:
                raise Failed("%s %s: minimal order %s, dropped %s; expected %s, %s" % (
                    label, args, doc["minimal_order"], doc["dropped"], order, want))
            dropped = sum(m["dropped"] for m in doc["eigenvalues"])
            if doc["order"] - dropped != order:
                raise Failed("%s: %d states less %d dropped is not the minimal order %d" % (
                    label, doc["order"], dropped, order))
        text = run([show, "--modes", "--diagram", "d.dia", "out.mat"], cwd=folder)
        for sentence in named:
            if sentence not in text.stdout.decode():
                raise Failed("%s: the text has no %r:\n%s" % (label, sentence,
                                                               text.stdout.decode()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    args = parser.parse_args()
    failures = []
    with scratch("design") as folder:
        for case in step_cases():
            try:
                check_step(args.zorvante, args.show, folder, *case)
            except Failed as e:
                failures.append(str(e))
        for check in (check_step_reasons, check_modes):
            try:
                check(args.zorvante, args.show, folder)
            except Failed as e:
                failures.append(str(e))
    for failure in failures:
        print(failure, file=sys.stderr)
    print("%d step cases, %d modes diagrams: %s" % (
        len(step_cases()), len(MODES), "%d failed" % len(failures) if failures else "all passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
