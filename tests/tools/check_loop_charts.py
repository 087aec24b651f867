#!/usr/bin/env python3
"""Checks zorvante-plot's charts of a loop opened at a block (--loop X with
--nyquist, --nichols, --bode --margins and --bode --sensitivity) against the
loop transfer worked out in mpmath from the factors the diagram is written
with, not from any matrix of the tool's:

  - loops of type 0 to 3, a lightly damped one, a pair of poles on the
    imaginary axis, a non-minimum-phase one and one of three gain crossovers, opened at each of their
    FUNCTION blocks (a single loop has the same L wherever it is opened):
    every sample of --data within the promise of a vouched sample (1e-4 of
    |L|, 0.01 dB, 0.05 degrees); S = 1/(1 + L) and T = L/(1 + L) as well;
    the phase continuous; the largest sample of a resonance within 0.1 dB of
    the true peak;
  - the pictures in PNG, SVG and PDF: their sizes, the title, the axes, the
    -1 point, the M-circles and the margins shown in each; the default
    names from the diagram or the MAT-file;
  - a block that is not there, an INPUT block, a block on no loop, and a
    sample that cannot be vouched for (on a zero on the axis): a message
    and status 1, no picture and no numbers.

usage: check_loop_charts.py --plot PROGRAM
"""

import argparse
import csv
import functools
import io
import os
import sys

import mpmath as mp

import check_plot_pictures as pictures
from zorvante_testing import programs
from zorvante_testing.loop_exact import golden_peak
from zorvante_testing.programs import scratch

mp.mp.dps = 40
run = functools.partial(programs.run, timeout=120)
RELATIVE = 1e-4
DB_TOLERANCE = 0.01
DEGREE_TOLERANCE = 0.05
PEAK_TOLERANCE = 0.1


class CheckError(Exception):
    pass


# name: (factors of C, factors of G); the loop R -> (+)E(-) -> C -> G -> Y, G fed back.
LOOPS = {
    "textbook": (["CONSTANT 1"], ["POLE 0", "POLE -1", "POLE -2"]),
    "resonant": (["CONSTANT 0.5"], ["DENQUAD 0.02 3", "DENTAU 0.2"]),
    "type2": (["CONSTANT 2"], ["NUMTAU 2", "INTEGRATOR", "INTEGRATOR", "DENTAU 0.1"]),
    "type3": (["CONSTANT 1", "DENTAU 0.05"],
              ["NUMTAU 1", "NUMTAU 1", "INTEGRATOR", "INTEGRATOR", "INTEGRATOR", "DENTAU 0.05"]),
    "axis_pair": (["CONSTANT 1", "DENTAU 0.5"], ["ZERO -1", "POLE 0 2"]),
    "non_minimum_phase": (["CONSTANT 2"], ["ZERO 1", "POLE -2", "POLE -3"]),
    # |L| falls through 1 near 1.6 rad/s, then crosses it twice more around the
    # resonance at 5.
    "three_crossovers": (["CONSTANT 1.5"], ["INTEGRATOR", "DENQUAD 0.05 5"]),
}


def diagram_text(c, g):
    return ("INPUT R\nSUMMER E + R - G\nFUNCTION C E\n" + "\n".join(c) +
            "\nFUNCTION G C\n" + "\n".join(g) + "\nOUTPUT Y G\n")


def factor_value(line, s):
    words = line.split()
    key, v = words[0], [mp.mpf(w) for w in words[1:]]
    if key == "CONSTANT":
        return v[0]
    if key == "INTEGRATOR":
        return 1 / s
    if key in ("ZERO", "POLE"):
        value = s - v[0] if len(v) == 1 else s * s - 2 * v[0] * s + v[0] ** 2 + v[1] ** 2
        return value if key == "ZERO" else 1 / value
    if key in ("NUMTAU", "DENTAU"):
        value = 1 + v[0] * s
        return value if key == "NUMTAU" else 1 / value
    if key in ("NUMQUAD", "DENQUAD"):
        value = 1 + 2 * v[0] / v[1] * s + s * s / v[1] ** 2
        return value if key == "NUMQUAD" else 1 / value
    raise CheckError("no factor %r" % line)


def loop_value(factors, w):
    s = mp.mpc(0, w)
    value = mp.mpc(1)
    for line in factors:
        value *= factor_value(line, s)
    return value


def db(value):
    return 20 * mp.log10(abs(value))


def rows_of(result, what):
    if result.returncode != 0 or result.stderr:
        raise CheckError("%s: status %d, %r" % (what, result.returncode, result.stderr))
    rows = list(csv.reader(io.StringIO(result.stdout.decode())))
    return rows[0], [[float(x) for x in row] for row in rows[1:]]


def same_phase(drawn, exact):
    return abs((drawn - exact + 180) % 360 - 180) <= DEGREE_TOLERANCE


def check_nyquist(plot, diagram, block, factors):
    header, rows = rows_of(run([plot, "--nyquist", "--loop", block, "--diagram", diagram,
                                "--data"]), "nyquist " + block)
    if header != ["w", "re", "im"] or len(rows) < 100:
        raise CheckError("nyquist %s: header %r, %d rows" % (block, header, len(rows)))
    for w, re, im in rows:
        exact = loop_value(factors, w)
        if abs(mp.mpc(re, im) - exact) > RELATIVE * abs(exact):
            raise CheckError("nyquist %s at w = %g: %r + %rj, exactly %s" % (block, w, re, im,
                                                                             mp.nstr(exact, 10)))
    return [row[0] for row in rows]


def check_gain_phase(plot, diagram, block, factors, args, header_wanted, columns):
    header, rows = rows_of(run([plot] + args + ["--loop", block, "--diagram", diagram, "--data"]),
                           " ".join(args) + " " + block)
    if header != header_wanted:
        raise CheckError("%s %s: header %r" % (args, block, header))
    phase_col, db_col = columns
    for k, row in enumerate(rows):
        exact = loop_value(factors, row[0])
        if abs(row[db_col] - float(db(exact))) > DB_TOLERANCE or \
                not same_phase(row[phase_col], float(mp.degrees(mp.arg(exact)))):
            raise CheckError("%s %s at w = %g: %g dB %g deg, exactly %s dB %s deg" % (
                args, block, row[0], row[db_col], row[phase_col], mp.nstr(db(exact), 8),
                mp.nstr(mp.degrees(mp.arg(exact)), 8)))
        if k > 0 and abs(row[phase_col] - rows[k - 1][phase_col]) >= 180:
            raise CheckError("%s %s: the phase jumps at w = %g" % (args, block, row[0]))
    return rows


def check_sensitivities(plot, diagram, block, factors):
    header, rows = rows_of(run([plot, "--bode", "--sensitivity", "--loop", block, "--diagram",
                                diagram, "--data"]), "sensitivity " + block)
    if header != ["w", "S dB", "T dB"]:
        raise CheckError("sensitivity %s: header %r" % (block, header))
    for w, s_db, t_db in rows:
        loop = loop_value(factors, w)
        s, t = 1 / (1 + loop), loop / (1 + loop)
        if abs(s_db - float(db(s))) > DB_TOLERANCE or abs(t_db - float(db(t))) > DB_TOLERANCE:
            raise CheckError("sensitivity %s at w = %g: %g, %g dB, exactly %s, %s" % (
                block, w, s_db, t_db, mp.nstr(db(s), 8), mp.nstr(db(t), 8)))
    return rows


def true_peak(f, low, high):
    """The largest of f over [low, high] on a log axis, by a scan and a
    golden-section search around its best point."""
    grid = [low * (high / low) ** (k / 2000.0) for k in range(2001)]
    best = max(range(len(grid)), key=lambda k: f(grid[k]))
    return golden_peak(f, grid[max(best - 1, 0)], grid[min(best + 1, len(grid) - 1)])


def check_loop(plot, work, name):
    c, g = LOOPS[name]
    diagram = os.path.join(work, name + ".dia")
    with open(diagram, "w") as f:
        f.write(diagram_text(c, g))
    factors = c + g
    for block in ("C", "G"):
        grid = check_nyquist(plot, diagram, block, factors)
        nichols = check_gain_phase(plot, diagram, block, factors, ["--nichols"],
                                   ["w", "phase deg", "gain dB"], (1, 2))
        bode = check_gain_phase(plot, diagram, block, factors, ["--bode", "--margins"],
                                ["w", "L dB", "L deg"], (2, 1))
        if [row[0] for row in nichols] != grid or [row[0] for row in bode] != grid:
            raise CheckError("%s %s: the charts' frequencies differ" % (name, block))
        sensitivities = check_sensitivities(plot, diagram, block, factors)
    if name == "resonant":
        peak = float(true_peak(lambda w: db(loop_value(factors, w)), 2.5, 3.5))
        drawn = max(row[2] for row in nichols)
        if drawn < peak - PEAK_TOLERANCE:
            raise CheckError("resonant: largest sample %g dB, the peak %g dB" % (drawn, peak))
        peak = float(true_peak(lambda w: db(1 / (1 + loop_value(factors, w))), 2.5, 3.5))
        drawn = max(row[1] for row in sensitivities)
        if drawn < peak - PEAK_TOLERANCE:
            raise CheckError("resonant: largest |S| %g dB, the peak %g dB" % (drawn, peak))


# What each picture of the textbook loop shows, and its size.
PICTURES = [
    (["--nyquist"], "nyquist", (1120, 660),
     ["Nyquist chart of the loop at G of textbook.dia", "Re L(jω)", "Im L(jω)", "around -1",
      "GM 15.6 dB", "PM 53.4°", "closed at G: stable",
      "gain margin 6 (15.6 dB) at 1.41 rad/s; phase margin 53.4° at 0.446 rad/s"]),
    (["--nichols"], "nichols", (800, 720),
     ["Nichols chart of the loop at G of textbook.dia", "open-loop phase (°)",
      "open-loop gain (dB)", "M-circles", "6 dB", "-12 dB", "-1: 0 dB, -180°",
      "phase margins", "gain margins"]),
    (["--bode", "--margins"], "margins", (800, 720),
     ["Bode diagram of the loop at G of textbook.dia", "magnitude (dB)", "phase (°)",
      "ω (rad/s)", "GM 15.6 dB at 1.41 rad/s", "PM 53.4° at 0.446 rad/s"]),
    (["--bode", "--sensitivity"], "sensitivity", (800, 500),
     ["Sensitivities of the loop at G of textbook.dia", "S = 1/(1 + L), T = L/(1 + L)",
      "peak of |S|", "peak of |T|", "ω (rad/s)", "magnitude (dB)"]),
]


def check_pictures(plot, work):
    diagram = os.path.join(work, "textbook.dia")
    for args, suffix, size, words in PICTURES:
        # The default name, from the diagram, then from a MAT-file beside it.
        for operand, picture in ([], "textbook-%s.png" % suffix), (["s.mat"], "s-%s.png" % suffix):
            result = run([plot] + args + ["--loop", "G", "--diagram", "textbook.dia"] + operand,
                         cwd=work)
            if result.returncode != 0 or result.stderr:
                raise CheckError("%s: %r" % (args, result.stderr))
            if not result.stdout.decode().endswith(" drawn in %s\n" % picture):
                raise CheckError("%s: %r" % (args, result.stdout))
            if pictures.png_size(os.path.join(work, picture)) != size:
                raise CheckError("%s: %dx%d" % ((picture,) + pictures.png_size(
                    os.path.join(work, picture))))
            os.remove(os.path.join(work, picture))
        for ext in ("svg", "pdf"):
            out = os.path.join(work, "picture." + ext)
            result = run([plot] + args + ["--loop", "G", "--diagram", diagram, "-o", out])
            if result.returncode != 0 or result.stderr:
                raise CheckError("%s -o %s: %r" % (args, out, result.stderr))
            if ext == "svg":
                texts = "\n".join(pictures.svg_texts(out))
                for word in words:
                    if word not in texts:
                        raise CheckError("%s: %s does not show %r" % (args, out, word))
            else:
                pictures.check_pdf(out)
            os.remove(out)


FAILURES = [
    ("a block not in the diagram", "textbook.dia", ["--nyquist", "--loop", "NOPE"],
     "no block named NOPE"),
    ("an INPUT block", "textbook.dia", ["--nichols", "--loop", "R"], "is an INPUT or OUTPUT block"),
    ("a block on no loop", "open.dia", ["--nyquist", "--loop", "F"], "F is on no loop"),
    ("a sample right beside a zero of the axis", "notch.dia",
     ["--nyquist", "--loop", "G", "--freq", "2.00000000000001:4", "--points", "2"],
     "cannot vouch for L at w = 2 rad/s"),
    ("the same, its numbers", "notch.dia",
     ["--nichols", "--loop", "G", "--freq", "2.00000000000001:4", "--points", "2", "--data"],
     "cannot vouch for L"),
]


def check_failures(plot, work):
    with open(os.path.join(work, "open.dia"), "w") as f:
        f.write("INPUT R\nFUNCTION F R\nCONSTANT 2\nOUTPUT Y F\n")
    with open(os.path.join(work, "notch.dia"), "w") as f:
        f.write(diagram_text(["CONSTANT 1"], ["ZERO 0 2", "POLE -1", "POLE -1", "POLE -1"]))
    for what, diagram, args, message in FAILURES:
        before = set(os.listdir(work))
        result = run([plot] + args + ["--diagram", diagram], cwd=work)
        err = result.stderr.decode()
        if result.returncode != 1 or message not in err or not err.startswith("zorvante-plot: "):
            raise CheckError("%s: status %d, %r" % (what, result.returncode, err))
        if result.stdout or set(os.listdir(work)) != before:
            raise CheckError("%s: wrote %r, left %r" % (what, result.stdout,
                                                        set(os.listdir(work)) - before))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plot", required=True)
    args = parser.parse_args()
    plot = os.path.abspath(args.plot)
    with scratch("loop-charts") as work:
        try:
            for name in LOOPS:
                check_loop(plot, work, name)
            check_pictures(plot, work)
            check_failures(plot, work)
        except CheckError as e:
            print("FAIL %s" % e, file=sys.stderr)
            return 1
    print("loop charts checked: %d loops" % len(LOOPS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
