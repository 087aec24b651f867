#!/usr/bin/env python3
"""Checks the numbers of zorvante-plot --data against an independent reference.

For the bundled examples, a few hand-made diagrams (unstable, integrating,
undamped) and the random diagrams of zorvante-show's check, the diagram goes through zorvante
and the MAT-file through zorvante-plot --step --data and --bode --data; the
MAT-file is also read by SciPy and:

  - every step-response sample equals the exact response at that time,
    y(t) = c * integral_0^t exp(a s) ds * b + d, taken from one matrix
    exponential of [[a, b], [0, 0]] * t per time (SciPy's expm; no
    recurrence), within 1e-8 relative to the response's peak;
  - every Bode sample equals c (jwI - a)^-1 b + d solved directly at that
    frequency (NumPy), within 1e-8 dB and 1e-6 degrees (phase modulo 360)
    where the value is well-conditioned; where it is the difference of much
    larger terms (far down a steep slope, near a zero), the two agree to
    1e-12 of those terms, which is all either evaluation can promise;
  - a channel that is exactly 0 (an output an input never reaches) is -inf dB;
  - the phase is continuous: it jumps by more than 180 degrees only between
    two frequencies on either side of a zero or pole of the channel on the
    imaginary axis, and there by 180 and what the phase turns on either side;
  - the default grids: 500 samples of the step response, more only so that
    every oscillation that outlives a sample gets 8 a period, and no more
    than that needs; the 400 frequencies of a log axis, and more only around
    lightly damped poles and zeros;
  - the headers name the columns OUTPUT/INPUT by input, then by output;
  - a generated diagram with its statements in another order gives the same
    step responses, name by name.

usage: check_plot_numbers.py --zorvante PROGRAM --plot PROGRAM [--generated N] [--seed N]
"""

import argparse
import functools
import math
import os
import random
import sys

import numpy as np
import scipy.io
import scipy.linalg
import scipy.signal

from zorvante_testing import programs
# The diagrams that zorvante-show's check generates: loops of up to three
# FUNCTION blocks, stable and unstable, with integrators, disturbances, sensors.
from zorvante_testing.diagrams import example_paths, generated_diagram, signal_names, text_of
from zorvante_testing.programs import new_folder, scratch

STEP_TOLERANCE = 1e-8  # relative to the peak of the response
DB_TOLERANCE = 1e-8
DEGREE_TOLERANCE = 1e-6
# Every Bode value, as a complex number, within this of the direct one
# relative to its size, or within the second tolerance relative to the size
# of the terms it is the sum of, where those cancel.
VALUE_TOLERANCE = 1e-9
CANCELLATION_TOLERANCE = 1e-12
# Values at least this large against their terms get the dB and degree test.
WELL_CONDITIONED = 1e-3

HAND_MADE = {
    # An unstable loop: positive feedback around 1/(s + 1) with gain 2: pole at +1.
    "unstable": "INPUT R\nSUMMER E + R + P\nFUNCTION P E\nCONSTANT 2\nPOLE -1\nOUTPUT Y P\n",
    # An integrator alone, and a double integrator: the responses are t and t^2/2.
    "integrator": "INPUT R\nFUNCTION G R\nINTEGRATOR\nOUTPUT Y G\n",
    "double_integrator": "INPUT U\nFUNCTION G U\nINTEGRATOR\nINTEGRATOR\nOUTPUT X G\n",
    # An integrating plant in a loop with a second output: type-1, marginal parts.
    "integrating_loop": ("INPUT R\nSUMMER E + R - Y1\nFUNCTION C E\nCONSTANT 3\nFUNCTION G C\n"
                         "INTEGRATOR\nPOLE -2\nOUTPUT Y G\nFUNCTION Y1 G\nCONSTANT 1\n"
                         "OUTPUT U C\n"),
    # An undamped oscillator s/(s^2 + 4): poles on the imaginary axis.
    "undamped": "INPUT R\nFUNCTION G R\nZERO 0\nPOLE 0 2\nOUTPUT Y G\n",
    # Unstable with complex poles 0.2 +- 3j and a direct feedthrough.
    "unstable_pair": "INPUT R\nFUNCTION G R\nNUMPOLY 1 0 1\nPOLE 0.2 3\nOUTPUT Y G\n",
    # A resonance at 37 rad/s, damping 0.002, over 80 s: 3770 samples, not 500
    # that would alias it into an oscillation of 2.9 s.
    "resonance": "INPUT R\nFUNCTION G R\nCONSTANT 2\nDENQUAD 0.002 37\nOUTPUT Y G\n",
}


class CheckError(Exception):
    pass


# A run may take two minutes here before it counts as hung.
run = functools.partial(programs.run, timeout=120)
convert = functools.partial(programs.convert, timeout=120)


def read_csv(text):
    lines = text.splitlines()
    header = lines[0].split(",")
    rows = np.array([[float(v) for v in line.split(",")] for line in lines[1:]])
    return header, rows


def exact_step(a, b, c, d, t):
    n, m = b.shape
    aug = np.zeros((n + m, n + m))
    aug[:n, :n] = a
    aug[:n, n:] = b
    # exp([[a, b], [0, 0]] t) holds integral_0^t exp(a s) ds b in its top right block.
    return c @ scipy.linalg.expm(aug * t)[:n, n:] + d if n else d.copy()


def plot_data(label, plot, kind, mat, diagram_path, extra=()):
    """The header and the rows of what zorvante-plot KIND --data prints."""
    result = run([plot, kind, "--data", "--diagram", diagram_path] + list(extra) + [mat])
    if result.returncode != 0 or result.stderr:
        raise CheckError("%s: zorvante-plot %s failed: %r" % (label, kind, result.stderr))
    return read_csv(result.stdout.decode())


def check_step(label, plot, mat, diagram_path, system, inputs, outputs, extra):
    a, b, c, d = system
    header, rows = plot_data(label, plot, "--step", mat, diagram_path, extra)
    want = ["t"] + ["%s/%s" % (o, i) for i in inputs for o in outputs]
    if header != want:
        raise CheckError("%s: step header %s, expected %s" % (label, header, want))
    exact = np.array([exact_step(a, b, c, d, t).flatten(order="F") for t in rows[:, 0]])
    peak = max(np.abs(exact).max(), 1e-300)
    error = np.abs(rows[:, 1:] - exact).max() / peak
    if not error <= STEP_TOLERANCE:
        raise CheckError("%s: step response off by %.3g of its peak" % (label, error))
    return rows


def exactly_zero_channels(a, b, c, d):
    """The channels whose Markov parameters d, c b, c a b, ... are all exactly 0."""
    n = a.shape[0]
    zero = []
    for j in range(b.shape[1]):
        for i in range(c.shape[0]):
            x, nonzero = b[:, j], d[i, j] != 0
            for _ in range(n):
                nonzero = nonzero or c[i] @ x != 0
                x = a @ x
            zero.append(not nonzero)
    return zero


RATIOS = []


def check_bode(label, plot, mat, diagram_path, system, inputs, outputs, extra):
    a, b, c, d = system
    header, rows = plot_data(label, plot, "--bode", mat, diagram_path, extra)
    want = ["w"] + ["%s/%s %s" % (o, i, u) for i in inputs for o in outputs for u in ("dB", "deg")]
    if header != want:
        raise CheckError("%s: Bode header %s, expected %s" % (label, header, want))
    n = a.shape[0]
    zero = exactly_zero_channels(a, b, c, d)
    for r, w in enumerate(rows[:, 0]):
        h = 1j * w * np.eye(n) - a
        x = np.linalg.solve(h, b) if n else np.zeros((0, b.shape[1]))
        direct = (c @ x + d).flatten(order="F")
        # How large the value could be for this resolvent: where the value is
        # far smaller (far down a steep slope, near a zero) it is a
        # cancellation, and no evaluation is closer than the rounding errors
        # of the terms cancelling.
        resolvent = np.linalg.norm(np.linalg.inv(h), 2) if n else 0.0
        terms = [np.linalg.norm(c[i]) * resolvent * np.linalg.norm(b[:, j]) + abs(d[i, j])
                 for j in range(b.shape[1]) for i in range(c.shape[0])]
        for k in range(direct.size):
            db, deg = rows[r, 1 + 2 * k], rows[r, 2 + 2 * k]
            if zero[k]:
                if db != -math.inf:
                    raise CheckError("%s: %s is exactly 0, but %r dB at w = %r" % (
                        label, header[1 + 2 * k], db, w))
                continue
            plotted = 0.0 if db == -math.inf else 10 ** (db / 20) * np.exp(1j * math.radians(deg))
            error = abs(plotted - direct[k])
            RATIOS.append(error / terms[k])
            if not error <= VALUE_TOLERANCE * abs(direct[k]) + CANCELLATION_TOLERANCE * terms[k]:
                raise CheckError("%s: %s at w = %r is %r dB %r deg, directly %r (off by %.3g, "
                                 "terms %.3g)" % (label, header[1 + 2 * k], w, db, deg, direct[k],
                                                  error, terms[k]))
            if abs(direct[k]) >= WELL_CONDITIONED * terms[k]:
                # A well-conditioned value: the stated tolerances hold as they stand.
                if abs(db - 20 * math.log10(abs(direct[k]))) > DB_TOLERANCE:
                    raise CheckError("%s: %s at w = %r is %r dB, directly %r" % (
                        label, header[1 + 2 * k], w, db, 20 * math.log10(abs(direct[k]))))
                off = math.remainder(deg - math.degrees(np.angle(direct[k])), 360.0)
                if abs(off) > DEGREE_TOLERANCE:
                    raise CheckError("%s: %s at w = %r is %r deg, off by %g" % (
                        label, header[2 + 2 * k], w, deg, off))
    for k in range(len(header) // 2):
        check_phase_jumps(label, header[2 + 2 * k], rows[:, 0], rows[:, 2 + 2 * k],
                          axis_roots(system, k // c.shape[0], k % c.shape[0]))
    return rows


def axis_roots(system, j, i):
    """The frequencies of the zeros and poles of channel (i, j) on the
    imaginary axis, as SciPy finds them."""
    a, b, c, d = system
    if a.shape[0] == 0:
        return []
    zeros, poles, _ = scipy.signal.ss2zpk(a, b[:, j:j + 1], c[i:i + 1], d[i:i + 1, j:j + 1])
    return [abs(r.imag) for r in np.concatenate([zeros, poles])
            if abs(r.real) <= 1e-6 * abs(r) and abs(r) > 0]


def check_phase_jumps(label, name, w, deg, axis):
    """No jump of more than 180 degrees but across a root on the axis, and
    there by 180 and at most what the phase turns on either side."""
    finite = np.isfinite(deg)
    w, deg = w[finite], deg[finite]
    steps = np.diff(deg)
    for k in np.nonzero(np.abs(steps) > 180)[0]:
        beside = (abs(steps[k - 1]) if k > 0 else 0) + (abs(steps[k + 1]) if k + 1 < steps.size
                                                          else 0)
        across = any(w[k] <= root * (1 + 1e-9) and root * (1 - 1e-9) <= w[k + 1]
                     for root in axis)
        if not across or abs(abs(steps[k]) - 180) > beside + 1e-6:
            raise CheckError("%s: the phase of %s jumps by %g from w = %r to %r" % (
                label, name, steps[k], w[k], w[k + 1]))


def check_step_grid(label, system, rows):
    """500 samples, or as few more as give every oscillation that outlives a
    sample (keeps 1 % of itself over it) 8 samples a period."""
    t = rows[:, 0]
    if len(t) < 500 or t[0] != 0:
        raise CheckError("%s: %d step samples from %g" % (label, len(t), t[0]))
    h = t[1]
    modes = np.linalg.eigvals(system[0]) if system[0].size else []
    periods = [2 * math.pi / abs(p.imag) for p in modes
               if abs(p.imag) > 1e-6 * abs(p) and p.real * h >= math.log(0.01)]
    if any(period < 8 * h * (1 - 1e-9) for period in periods):
        raise CheckError("%s: %d step samples, %g a period of the fastest oscillation" % (
            label, len(t), min(periods) / h))
    if len(t) > 500 and not any(period < 8 * t[-1] / (len(t) - 2) for period in periods):
        raise CheckError("%s: %d step samples, more than 8 a period needs" % (label, len(t)))


def check_bode_grid(label, w, low, high):
    """The 400 frequencies of a log axis from `low` to `high` among them."""
    axis = np.logspace(math.log10(low), math.log10(high), 400)
    if w[0] != low or w[-1] != high or np.any(np.diff(w) <= 0):
        raise CheckError("%s: Bode frequencies from %r to %r" % (label, w[0], w[-1]))
    if len(w) < 400 or np.abs(w[np.searchsorted(w, axis * (1 - 1e-12))] / axis - 1).max() > 1e-12:
        raise CheckError("%s: %d Bode frequencies, not the 400 of the log axis" % (label, len(w)))


def step_data(label, zorvante, plot, diagram, folder):
    convert(zorvante, folder, diagram, "d.mat")
    return plot_data(label, plot, "--step", os.path.join(folder, "d.mat"),
                     os.path.join(folder, "d.dia"))


def check_order(label, stmts, zorvante, plot, work, rng):
    """Another order of the statements gives another realisation, and maybe
    another order of the columns, but the same responses, name by name."""
    shuffled = list(stmts)
    rng.shuffle(shuffled)
    header, rows = step_data(label, zorvante, plot, text_of(stmts), new_folder(work, label + "-a"))
    header2, rows2 = step_data(label + " reordered", zorvante, plot, text_of(shuffled),
                               new_folder(work, label + "-b"))
    if sorted(header) != sorted(header2) or rows.shape != rows2.shape:
        raise CheckError("%s: reordered, the columns are %s, not %s" % (label, header2, header))
    peak = max(np.abs(rows[:, 1:]).max(), 1e-300)
    for k, name in enumerate(header):
        if np.abs(rows[:, k] - rows2[:, header2.index(name)]).max() > STEP_TOLERANCE * peak:
            raise CheckError("%s: reordered, %s is another step response" % (label, name))


def check(label, diagram, zorvante, plot, work):
    folder = new_folder(work, label)
    path, mat = os.path.join(folder, "d.dia"), os.path.join(folder, "d.mat")
    result = convert(zorvante, folder, diagram, "d.mat")
    if not os.path.exists(mat):
        raise CheckError("%s: zorvante wrote no MAT-file: %r" % (label, result.stdout))
    m = scipy.io.loadmat(mat)
    system = tuple(np.atleast_2d(m[k]).astype(float) for k in "abcd")
    n = system[0].shape[0]
    system = (system[0].reshape(n, n), system[1].reshape(n, -1), system[2].reshape(-1, n),
              system[3])
    inputs, outputs = signal_names(diagram)
    rows = check_step(label, plot, mat, path, system, inputs, outputs, [])
    check_step_grid(label, system, rows)
    # Shorter than the default span, which an unstable system may need.
    span = 0.7 * rows[-1, 0]
    rows = check_step(label, plot, mat, path, system, inputs, outputs,
                      ["--time", repr(span), "--points", "71"])
    if len(rows) != 71 or abs(rows[-1, 0] - span) > 1e-12 * span:
        raise CheckError("%s: --time %r --points 71 gave %d samples to %r" % (
            label, span, len(rows), rows[-1, 0]))
    rows = check_bode(label, plot, mat, path, system, inputs, outputs, [])
    check_bode_grid(label, rows[:, 0], rows[0, 0], rows[-1, 0])
    rows = check_bode(label, plot, mat, path, system, inputs, outputs,
                      ["--freq", "0.5:50", "--points", "33"])
    if len(rows) != 33 or rows[0, 0] != 0.5 or rows[-1, 0] != 50:
        raise CheckError("%s: --freq 0.5:50 --points 33 gave %d samples" % (label, len(rows)))


def check_unvouched_bode(zorvante, plot, work):
    """A Bode sample lost in rounding, a hair beside a zero on the axis, is
    refused with its channel and frequency, and no number is printed."""
    folder = new_folder(work, "notch")
    text = "INPUT R\nFUNCTION G R\nZERO 0 2\nPOLE -1\nPOLE -1\nPOLE -1\nOUTPUT Y G\n"
    convert(zorvante, folder, text, "d.mat")
    result = run([plot, "--bode", "--data", "--freq", "2.00000000000001:4", "--points", "2",
                  os.path.join(folder, "d.mat")])
    if (result.returncode != 1 or result.stdout or
            b"cannot vouch for y1/u1 at w = 2 rad/s" not in result.stderr):
        raise CheckError("a Bode sample beside a zero on the axis: status %d, %r, %r" % (
            result.returncode, result.stdout[:200], result.stderr))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--plot", required=True)
    parser.add_argument("--generated", type=int, default=30)
    parser.add_argument("--seed", type=int, default=15)
    args = parser.parse_args()

    diagrams = []
    for path in example_paths():
        with open(path, newline="") as f:
            diagrams.append((os.path.basename(path)[:-4], f.read(), None))
    diagrams += [(label, text, None) for label, text in sorted(HAND_MADE.items())]
    rng = random.Random(args.seed)
    for k in range(args.generated):
        stmts = generated_diagram(rng)
        diagrams.append(("generated%02d" % k, text_of(stmts), stmts))

    failures = 0
    with scratch("plot") as work:
        try:
            check_unvouched_bode(args.zorvante, args.plot, work)
        except CheckError as e:
            failures += 1
            print("FAIL %s" % e, file=sys.stderr)
        for label, diagram, stmts in diagrams:
            try:
                check(label, diagram, args.zorvante, args.plot, work)
                if stmts:
                    check_order(label, stmts, args.zorvante, args.plot, work, rng)
            except CheckError as e:
                failures += 1
                print("FAIL %s\n%s" % (e, diagram), file=sys.stderr)
    print("%d diagrams, %d failed; worst Bode error %.3g of the terms" % (
        len(diagrams), failures, max(RATIOS)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
