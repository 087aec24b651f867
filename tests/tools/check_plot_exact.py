#!/usr/bin/env python3
"""Judges the numbers of zorvante-plot --step --data and --bode --data on
stiff and badly scaled systems against mpmath at 50 digits, computed from the
very doubles of the MAT-file that zorvante wrote.

The diagrams: generated loops of two inputs (a reference R, a disturbance D)
and two outputs (Y, the plant's, and U, the controller's) with fast filter
stages of 1e2 to 1e4 rad/s, sensor and actuator time constants of 1e-4 s
beside plants of 10 s, integrators and lightly damped modes; and the cases
that once went wrong, each with its right answer:

  - every step sample within 1e-6 of the largest value of its channel, at the
    default span and grid, and the grid 8 samples a period of every
    oscillation that outlives a sample (or the most, and a note saying so);
  - a run that is refused says why, status 1; a run that is not refused is
    right;
  - near every lightly damped pole or zero, every Bode sample within 0.01 dB
    and 0.05 degrees (the phase modulo 360), and the largest sample drawn
    within 0.1 dB of the true peak; the phase continuous but for a root on the
    imaginary axis, and the same at a frequency whatever range is asked for.

The exact step response: y(k h) = c x(k h) + d with x from exp([[a, b], [0,
0]] h g) over gaps of g samples, h the sample step the CSV shows (t(1)); a
and b are first balanced by exact powers of 2. The exact frequency response:
c (jwI - a)^-1 b + d by an LU solve. Both at 50 digits, and each reference
checked against itself at 60.

usage: check_plot_exact.py --zorvante PROGRAM --plot PROGRAM [--generated N] [--seed N]
"""

import argparse
import functools
import math
import os
import random
import sys

import mpmath as mp
import numpy as np
import scipy.io
import scipy.signal

from zorvante_testing import programs
from zorvante_testing.programs import new_folder, scratch

DIGITS = 50
STEP_TOLERANCE = 1e-6  # of the largest value of the channel
DB_TOLERANCE = 0.01
DEGREE_TOLERANCE = 0.05
PEAK_TOLERANCE = 0.1  # dB, the largest sample drawn below the true peak
# Samples checked one by one from t = 0, then every STRIDE-th to the end.
FIRST_SAMPLES = 40
STRIDED_SAMPLES = 150
# A pole or zero this lightly damped, or less, makes a sharp peak or notch.
LIGHT_DAMPING = 0.1

run = functools.partial(programs.run, timeout=120)


class CheckError(Exception):
    pass


# The cases that went wrong once, with what is right about them beyond the
# numbers mpmath checks: (name, diagram, extra arguments, what to check).
DENQUAD_PAIR = ("INPUT U\nFUNCTION F U\nDENQUAD 0.7 10000\nDENQUAD 0.7 10000\nOUTPUT Y F\n")
LOWPASS6 = ("INPUT U\nFUNCTION F U\nDENQUAD 0.7 1000\nDENQUAD 0.7 1000\nDENQUAD 0.7 1000\n"
            "OUTPUT Y F\n")
RESONANCE = "INPUT U\nFUNCTION F U\nCONSTANT 2\nDENQUAD 0.002 37\nOUTPUT Y F\n"
UNDAMPED = "INPUT R\nFUNCTION G R\nZERO 0\nPOLE 0 2\nOUTPUT Y G\n"
# Eight blocks: a lead controller with a fast roll-off, a plant of 10 s with
# three flexible modes, a fast sensor in the loop.
FLEXIBLE_LOOP = ("INPUT R\nINPUT D\nSUMMER E + R - S\nFUNCTION C E\nCONSTANT 3\nNUMTAU 0.5\n"
                 "DENQUAD 0.7 2000\nSUMMER V + C + D\nFUNCTION P V\nDENTAU 10\n"
                 "DENQUAD 0.005 12\nDENQUAD 0.01 31\nDENQUAD 0.02 77\nFUNCTION S P\n"
                 "DENQUAD 0.7 5000\nOUTPUT Y P\n")


def generated_diagram(rng):
    """A loop R, D -> Y, U of eight blocks: a controller with a fast filter,
    a slow plant with a fast actuator and an integrator or a flexible mode or
    both, a fast sensor in the feedback path, the disturbance D where the
    error is formed; the gain so that it may be stable or not."""
    fast = lambda: "DENQUAD %.3g %.4g" % (rng.uniform(0.3, 0.9), 10 ** rng.uniform(2, 4))
    flexible = lambda: "DENQUAD %.3g %.4g" % (rng.uniform(0.002, 0.03), rng.uniform(1, 60))
    controller = ["CONSTANT %.3g" % (rng.choice([1, -1]) * 10 ** rng.uniform(-1, 1)), fast()]
    if rng.random() < 0.5:
        controller.append("NUMTAU %.3g" % rng.uniform(0.05, 2))
    plant = [rng.choice(["DENTAU %.3g" % rng.uniform(1e-4, 1e-3), fast()]),
             rng.choice(["DENTAU %.3g" % rng.uniform(3, 10), "POLE -%.3g" % rng.uniform(0.1, 1)])]
    plant += rng.sample(["INTEGRATOR", flexible(), flexible()], rng.randint(1, 2))
    sensor = [rng.choice(["DENTAU 1e-4", fast(), "CONSTANT 1"])]
    lines = ["INPUT R", "INPUT D", "SUMMER E + R - M + D", "FUNCTION C E"] + controller
    lines += ["FUNCTION P C"] + plant + ["FUNCTION M P"] + sensor + ["OUTPUT Y P", "OUTPUT U C"]
    return "\n".join(lines) + "\n"


def read_system(mat):
    m = scipy.io.loadmat(mat)
    d = np.atleast_2d(m["d"]).astype(float)
    p, q = d.shape
    a = np.atleast_2d(m["a"]).astype(float)
    n = a.shape[0] if a.size else 0
    b = np.atleast_2d(m["b"]).astype(float).reshape(n, q)
    c = np.atleast_2d(m["c"]).astype(float).reshape(p, n)
    return a.reshape(n, n), b, c, d


def balancing(a):
    """Powers of 2 s with s_j a_ij / s_i of like sizes in each row and column
    (Parlett and Reinsch's iteration): a similarity that changes no digit."""
    n = a.shape[0]
    s = np.ones(n)
    done = False
    while not done:
        done = True
        for i in range(n):
            col = sum(abs(a[k, i] * s[i] / s[k]) for k in range(n) if k != i)
            row = sum(abs(a[i, k] * s[k] / s[i]) for k in range(n) if k != i)
            if col == 0 or row == 0:
                continue
            f = 2.0 ** round(math.log2(row / col) / 2)
            if f != 1 and (col * f + row / f) < 0.95 * (col + row):
                s[i] *= f
                done = False
    return s


class Exact:
    """The system at 50 digits (balanced exactly), its step and frequency responses."""

    def __init__(self, system, digits):
        a, b, c, d = system
        self.n, self.m, self.p = a.shape[0], b.shape[1], c.shape[0]
        self.digits = digits
        s = balancing(a) if self.n else []
        with mp.workdps(digits):
            f = [mp.mpf(x) for x in s]
            self.a = mp.matrix([[mp.mpf(a[i, j]) * f[j] / f[i] for j in range(self.n)]
                                for i in range(self.n)]) if self.n else None
            self.b = mp.matrix([[mp.mpf(b[i, j]) / f[i] for j in range(self.m)]
                                for i in range(self.n)]) if self.n else None
            self.c = mp.matrix([[mp.mpf(c[i, j]) * f[j] for j in range(self.n)]
                                for i in range(self.p)]) if self.n else None
            self.d = mp.matrix(d.tolist())

    def steps(self, h, indices):
        """y at the sample indices (ascending), channel j*p + i in column."""
        out = np.zeros((len(indices), self.m * self.p))
        with mp.workdps(self.digits):
            n, m = self.n, self.m
            x = mp.zeros(n, m) if n else None
            transitions, at = {}, 0
            for row, k in enumerate(indices):
                gap = k - at
                if n and gap:
                    if gap not in transitions:
                        aug = mp.zeros(n + m, n + m)
                        for i in range(n):
                            for j in range(n):
                                aug[i, j] = self.a[i, j]
                            for j in range(m):
                                aug[i, n + j] = self.b[i, j]
                        e = mp.expm(aug * (mp.mpf(h) * gap))
                        transitions[gap] = (e[:n, :n], e[:n, n:])
                    ad, bd = transitions[gap]
                    x = ad * x + bd
                at = k
                y = (self.c * x if n else mp.zeros(self.p, m)) + self.d
                for j in range(m):
                    for i in range(self.p):
                        out[row, j * self.p + i] = float(y[i, j])
        return out

    def value(self, w):
        """G(jw) as a p x m matrix of Python complex numbers."""
        with mp.workdps(self.digits):
            g = mp.matrix(self.d)
            if self.n:
                shifted = mp.matrix(self.n, self.n)
                for i in range(self.n):
                    for j in range(self.n):
                        shifted[i, j] = -self.a[i, j]
                    shifted[i, i] += mp.mpc(0, w)
                for j in range(self.m):
                    x = mp.lu_solve(shifted, self.b[:, j])
                    for i in range(self.p):
                        g[i, j] += sum(self.c[i, k] * x[k] for k in range(self.n))
            return [[complex(g[i, j]) for j in range(self.m)] for i in range(self.p)]


def read_csv(text):
    lines = text.splitlines()
    return lines[0].split(","), np.array([[float(v) for v in line.split(",")]
                                          for line in lines[1:]])


def plot_data(plot, kind, mat, extra=()):
    result = run([plot, kind, "--data"] + list(extra) + [mat])
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def checked_indices(count):
    stride = max(1, math.ceil(count / STRIDED_SAMPLES))
    return sorted(set(range(min(count, FIRST_SAMPLES))) | set(range(0, count, stride)) |
                  {count - 1})


WORST = {"step": 0.0, "db": 0.0, "deg": 0.0, "peak": 0.0}
COUNTS = {"steps": 0, "bode": 0, "peaks": 0}


def check_step(label, plot, mat, exact, system, extra=()):
    """The step samples against mpmath; the default grid's samples a period."""
    status, out, err = plot_data(plot, "--step", mat, extra)
    if status != 0:
        raise CheckError("%s: --step %s refused: %s" % (label, " ".join(extra), err.strip()))
    _, rows = read_csv(out)
    t, h = rows[:, 0], rows[1, 0]
    if np.any(t != np.arange(len(t)) * h):
        raise CheckError("%s: the times are not k * %r" % (label, h))
    indices = checked_indices(len(t))
    want = exact.steps(h, indices)
    got = rows[indices, 1:]
    peak = np.abs(want).max(axis=0)
    peak[peak == 0] = 1
    error = (np.abs(got - want) / peak).max()
    WORST["step"] = max(WORST["step"], error)
    COUNTS["steps"] += got.size
    if not error <= STEP_TOLERANCE:
        raise CheckError("%s: step samples off by %.3g of the peak" % (label, error))
    if not extra:
        check_step_grid(label, system, t, err)
    return rows


def check_step_grid(label, system, t, err):
    h = t[1]
    modes = np.linalg.eigvals(system[0]) if system[0].size else []
    periods = [2 * math.pi / abs(p.imag) for p in modes
               if abs(p.imag) > 1e-6 * abs(p) and p.real * h >= math.log(0.01)]
    coarse = [period for period in periods if period < 8 * h * (1 - 1e-9)]
    if coarse and (len(t) != 20000 or "the most by default" not in err):
        raise CheckError("%s: %d samples, %.3g a period, and no note" % (
            label, len(t), min(coarse) / h))
    if not coarse and err:
        raise CheckError("%s: %r" % (label, err))


def lightly_damped(system, zeros):
    roots = list(np.linalg.eigvals(system[0])) if system[0].size else []
    return [r for r in roots + list(zeros)
            if r.imag > 0 and 0 < -r.real < LIGHT_DAMPING * abs(r)]


def channel_zeros(system, j, i):
    a, b, c, d = balanced(system)
    if not a.size:
        return []
    zeros, _, _ = scipy.signal.ss2zpk(a, b[:, j:j + 1], c[i:i + 1], d[i:i + 1, j:j + 1])
    return [z for z in zeros if np.isfinite(z)]


def golden_extremum(f, low, high, largest, steps=48):
    """The largest (or smallest) of f on [low, high], and where."""
    g = (math.sqrt(5) - 1) / 2
    sign = 1 if largest else -1
    x1, x2 = high - g * (high - low), low + g * (high - low)
    f1, f2 = sign * f(x1), sign * f(x2)
    for _ in range(steps):
        if f1 > f2:
            high, x2, f2 = x2, x1, f1
            x1 = high - g * (high - low)
            f1 = sign * f(x1)
        else:
            low, x1, f1 = x1, x2, f2
            x2 = low + g * (high - low)
            f2 = sign * f(x2)
    return (x1, sign * f1) if f1 > f2 else (x2, sign * f2)


def check_bode(label, plot, mat, exact, system, extra=()):
    """Near every lightly damped root of a channel: the samples and the peak."""
    status, out, err = plot_data(plot, "--bode", mat, extra)
    if status != 0:
        raise CheckError("%s: --bode refused: %s" % (label, err.strip()))
    header, rows = read_csv(out)
    w = rows[:, 0]
    right = right_samples(system, w, rows[:, 1::2], rows[:, 2::2])
    values = {}

    def g(x):
        if x not in values:
            values[x] = exact.value(x)
        return values[x]

    for j in range(exact.m):
        for i in range(exact.p):
            k = j * exact.p + i
            db, deg = rows[:, 1 + 2 * k], rows[:, 2 + 2 * k]
            check_phase_jumps(label, header[2 + 2 * k], w, deg, right[:, k])
            for root in lightly_damped(system, channel_zeros(system, j, i)):
                centre, decay = root.imag, -root.real
                near = np.nonzero(np.abs(w - centre) <= 3 * decay)[0]
                if centre < w[0] or centre > w[-1] or not near.size:
                    continue
                # 200 dB below the channel's largest value a notch is on no
                # picture's scale, and SciPy's zeros there are rounding.
                if db[near].max() < np.nanmax(db[np.isfinite(db)]) - 200:
                    continue
                for r in near:
                    value = g(w[r])[i][j]
                    if value == 0:
                        continue
                    off_db = abs(db[r] - 20 * math.log10(abs(value)))
                    off_deg = abs(math.remainder(deg[r] - math.degrees(np.angle(value)), 360))
                    WORST["db"], WORST["deg"] = max(WORST["db"], off_db), max(WORST["deg"], off_deg)
                    COUNTS["bode"] += 1
                    if off_db > DB_TOLERANCE or off_deg > DEGREE_TOLERANCE:
                        raise CheckError("%s: %s at w = %r: %r dB %r deg, exactly %r" % (
                            label, header[1 + 2 * k], w[r], db[r], deg[r], value))
                check_peak(label, header[1 + 2 * k], w, db, system, (i, j),
                           lambda x: abs(g(x)[i][j]), centre, decay)


def check_peak(label, name, w, db, system, channel, size, centre, decay):
    """The true peak (or notch) near `centre`, where it is one, against the
    largest (or smallest) sample drawn near it: found on a fine grid in
    double precision, then refined at 50 digits."""
    a, b, c, d = system
    i, j = channel
    low, high = centre - 3 * decay, centre + 3 * decay
    fine = np.linspace(low, high, 2001)
    sizes = np.array([abs(c[i] @ np.linalg.solve(1j * x * np.eye(a.shape[0]) - a, b[:, j]) +
                          d[i, j]) for x in fine])
    near = (w >= low) & (w <= high)
    for largest in (True, False):
        r = int(np.argmax(sizes) if largest else np.argmin(sizes))
        if r in (0, len(fine) - 1) or sizes[r] == 0:
            continue  # no peak (or notch) of its own here
        _, extreme = golden_extremum(size, fine[r - 1], fine[r + 1], largest, steps=30)
        true_db = 20 * math.log10(extreme)
        drawn = db[near].max() if largest else db[near].min()
        off = true_db - drawn if largest else drawn - true_db
        WORST["peak"] = max(WORST["peak"], off)
        COUNTS["peaks"] += 1
        if not -DB_TOLERANCE <= off <= PEAK_TOLERANCE:
            raise CheckError("%s: %s's %s near %.6g rad/s drawn at %.4f dB, truly %.4f dB" % (
                label, name, "peak" if largest else "notch", centre, drawn, true_db))


def balanced(system):
    """The system under the exact balancing of `balancing`."""
    a, b, c, d = system
    if not a.size:
        return system
    s = balancing(a)
    return a * s[None, :] / s[:, None], b / s[:, None], c * s[None, :], d


def right_samples(system, w, db, deg):
    """Which samples (column k for channel k) agree, within the tolerances,
    with a solve of the balanced system in double precision: the phase's
    continuity is judged among those. Far down a steep slope a value can be
    beneath the rounding of its terms, and its phase is then noise, in both;
    so a sample more than 200 dB below its channel's largest is none of them.
    Whether such a sample is drawn is no matter of how the phase is
    unwrapped."""
    a, b, c, d = balanced(system)
    n = a.shape[0]
    right = np.ones(db.shape, dtype=bool)
    for r, x in enumerate(w):
        if not n:
            continue
        value = (c @ np.linalg.solve(1j * x * np.eye(n) - a, b) + d).flatten(order="F")
        with np.errstate(divide="ignore"):
            off_db = np.abs(db[r] - 20 * np.log10(np.abs(value)))
        off_deg = np.abs(np.remainder(deg[r] - np.degrees(np.angle(value)) + 180, 360) - 180)
        right[r] = (off_db <= DB_TOLERANCE) & (off_deg <= DEGREE_TOLERANCE)
    with np.errstate(invalid="ignore"):
        loud = db >= np.nanmax(np.where(np.isfinite(db), db, np.nan), axis=0) - 200
    return right & loud


def check_phase_jumps(label, name, w, deg, right):
    """No jump of more than 180 degrees from a right sample to the next, if
    that is right too."""
    both = right[:-1] & right[1:] & np.isfinite(deg[:-1]) & np.isfinite(deg[1:])
    steps = np.where(both, np.abs(np.diff(deg)), 0)
    if steps.size and steps.max() > 180:
        k = int(np.argmax(steps))
        raise CheckError("%s: the phase of %s jumps by %g from w = %r to %r" % (
            label, name, steps[k], w[k], w[k + 1]))


def check_phase_start(label, plot, mat, system, low, high):
    """The phase at a frequency is the same whatever range is asked for: the
    upper half of a range of 100 points a decade against a range of its own."""
    decades = round(math.log10(high / low))
    middle = low * 10 ** (decades // 2)
    _, whole, _ = plot_data(plot, "--bode", mat, ["--freq", "%r:%r" % (low, high),
                                                  "--points", str(100 * decades + 1)])
    _, part, _ = plot_data(plot, "--bode", mat, ["--freq", "%r:%r" % (middle, high),
                                                 "--points", str(100 * (decades - decades // 2) + 1)])
    _, a = read_csv(whole)
    _, b = read_csv(part)
    a = a[-len(b):]
    if np.abs(a[:, 0] / b[:, 0] - 1).max() > 1e-12:
        raise CheckError("%s: the frequencies of the two ranges differ" % label)
    right = right_samples(system, b[:, 0], b[:, 1::2], b[:, 2::2])
    off = np.nanmax(np.where(right, np.abs(a[:, 2::2] - b[:, 2::2]), 0))
    if off > DEGREE_TOLERANCE:
        raise CheckError("%s: the phase from %g rad/s is %g degrees off that from %g rad/s" % (
            label, middle, off, low))


def check_references_agree(exact, other, h):
    """The 50-digit references are those of 60 digits."""
    for indices in ([0, 1, 7], [0, 1000]):
        x, y = exact.steps(h, indices), other.steps(h, indices)
        if np.abs(x - y).max() > 1e-12 * max(np.abs(y).max(), 1e-300):
            raise CheckError("the step reference at 50 digits is not that at 60")
    for w in (0.37, 1234.5):
        x, y = np.array(exact.value(w)), np.array(other.value(w))
        if np.abs(x - y).max() > 1e-12 * np.abs(y).max():
            raise CheckError("the frequency reference at 50 digits is not that at 60")


def prepare(label, diagram, zorvante, work):
    folder = new_folder(work, label)
    result = programs.convert(zorvante, folder, diagram, "d.mat", timeout=120)
    mat = os.path.join(folder, "d.mat")
    if not os.path.exists(mat):
        raise CheckError("%s: zorvante wrote no MAT-file: %r" % (label, result.stdout))
    system = read_system(mat)
    return mat, system, Exact(system, DIGITS)


def check_generated(label, diagram, zorvante, plot, work, self_check):
    mat, system, exact = prepare(label, diagram, zorvante, work)
    rows = check_step(label, plot, mat, exact, system)
    # A span and a count a user may ask for: three times as long, 37 samples,
    # each a long step for the fast modes.
    check_step(label, plot, mat, exact, system, ["--time", repr(3 * rows[-1, 0]), "--points", "37"])
    if self_check:
        check_references_agree(exact, Exact(system, DIGITS + 10), rows[1, 0])
    check_bode(label, plot, mat, exact, system)


def check_cases(zorvante, plot, work):
    """The cases that went wrong once, each with its right answer."""
    # DENQUAD 0.7 10000 twice: 1e29 ... 6e292, then NaN, once; it settles at 1.
    mat, system, exact = prepare("denquad_pair", DENQUAD_PAIR, zorvante, work)
    rows = check_step("denquad_pair", plot, mat, exact, system)
    if abs(rows[-1, 1] - 1) > 0.05 or not 1.06 < rows[:, 1].max() < 1.07:
        raise CheckError("denquad_pair: settles at %r, peaks at %r" % (rows[-1, 1],
                                                                      rows[:, 1].max()))
    check_bode("denquad_pair", plot, mat, exact, system)

    # The sixth-order low-pass: its phase from 1e3 rad/s is the one from 10.
    mat, system, exact = prepare("lowpass6", LOWPASS6, zorvante, work)
    check_step("lowpass6", plot, mat, exact, system)
    check_phase_start("lowpass6", plot, mat, system, 10.0, 1e5)

    # Eight blocks with flexible modes: 13 % off its peak once.
    mat, system, exact = prepare("flexible_loop", FLEXIBLE_LOOP, zorvante, work)
    check_step("flexible_loop", plot, mat, exact, system)
    check_bode("flexible_loop", plot, mat, exact, system)
    check_phase_start("flexible_loop", plot, mat, system, 0.01, 1e4)

    # 37 rad/s, damping 0.002, gain 2: the step samples 8 a period, not every
    # 0.16 s of a 0.17 s oscillation; the peak 53.98 dB, not 51.7.
    mat, system, exact = prepare("resonance", RESONANCE, zorvante, work)
    rows = check_step("resonance", plot, mat, exact, system)
    if rows[1, 0] > 2 * math.pi / 37 / 8:
        raise CheckError("resonance: a step every %g s" % rows[1, 0])
    check_bode("resonance", plot, mat, exact, system)
    _, out, _ = plot_data(plot, "--bode", mat)
    drawn = read_csv(out)[1][:, 1].max()
    if abs(drawn - 20 * math.log10(2 / (2 * 0.002 * math.sqrt(1 - 0.002 ** 2)))) > PEAK_TOLERANCE:
        raise CheckError("resonance: its peak drawn at %r dB" % drawn)
    # A span of 1e20 s: the DC gain 2 after 0, not the value at 0.
    rows = check_step("resonance, 1e20 s", plot, mat, exact, system,
                      ["--time", "1e20", "--points", "3"])
    if rows[:, 1].tolist() != [0, 2, 2] and np.abs(rows[:, 1] - [0, 2, 2]).max() > 1e-9:
        raise CheckError("resonance over 1e20 s: %r" % rows[:, 1].tolist())

    # Undamped over spans no double can follow: refused, status 1, nothing printed.
    mat, system, exact = prepare("undamped", UNDAMPED, zorvante, work)
    check_step("undamped, 1e4 s", plot, mat, exact, system, ["--time", "1e4"])
    for span in ("1e9", "1e20"):
        status, out, err = plot_data(plot, "--step", mat, ["--time", span, "--points", "500"])
        if status != 1 or out or not err.startswith("zorvante-plot: %s: " % mat) or (
                "a shorter --time" not in err):
            raise CheckError("undamped over %s s: status %d, %r, %r" % (span, status, out[:80],
                                                                          err))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--plot", required=True)
    parser.add_argument("--generated", type=int, default=12)
    parser.add_argument("--seed", type=int, default=21)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    failures = 0
    with scratch("plot-exact") as work:
        try:
            check_cases(args.zorvante, args.plot, work)
        except CheckError as e:
            failures += 1
            print("FAIL %s" % e, file=sys.stderr)
        for k in range(args.generated):
            diagram = generated_diagram(rng)
            try:
                check_generated("generated%02d" % k, diagram, args.zorvante, args.plot, work,
                                self_check=k < 2)
            except CheckError as e:
                failures += 1
                print("FAIL %s\n%s" % (e, diagram), file=sys.stderr)
    print("%d generated diagrams and the cases, %d failed; %d step samples, worst %.3g of the "
          "peak; %d Bode samples near peaks, worst %.3g dB %.3g deg; %d peaks and notches, drawn "
          "at worst %.3g dB off" % (args.generated, failures, COUNTS["steps"], WORST["step"],
                                   COUNTS["bode"], WORST["db"], WORST["deg"], COUNTS["peaks"],
                                   WORST["peak"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
