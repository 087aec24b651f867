#!/usr/bin/env python3
"""Loads every MAT-file that the end-to-end cases produce with two real
readers, scipy.io.loadmat and GNU Octave, and requires the values each case
expects, the empty 0x0 and 0xN matrices included. Three diagrams of its own
make sure those shapes are always among them, and Octave's control package
must turn the a, b, c, d of two of them into the transfer functions that their
closed loops give when worked out by hand. With --show, zorvante-show --json
--tf must describe the bundled examples as Octave control does: each channel
as zpk(minreal(ss(a, b, c, d))), made minimal, gives it, the poles as pole and
the DC gains as dcgain; and zorvante-show --loop must give the smallest gain
and phase margins, with their frequencies, that Octave control's margin gives
for the same loop transfer, a chain of FUNCTION blocks that zorvante turns
into a MAT-file on its own (this Octave has no allmargin); and zorvante-show
--modes must give the order of a minimal realisation that Octave control's
minreal gives, for the bundled examples and for diagrams in which a zero of
one block cancels a pole of another.

With --names-writer, a program run as PROGRAM [ARG...] DIAGRAM MATFILE (each
ARG given as --names-writer-arg=ARG) that writes the MAT-file with the
signals' names and exits with 1, both readers must find the text matrices
inputs, outputs and states after a, b, c, d: one name a row, padded with
blanks, 0x0 where there is no name, as char arrays.

Stiff blocks written with --realisation factors (SECTIONS): both readers must
find the exact poles of their factors among the eigenvalues of a (scipy's
eigvals, Octave control's pole) within 1e-12 relative, and the exact response
of the factors, Octave control's bode (magnitude within 1e-9 relative, phase
within 1e-7 degrees) and c*(sI - a)^-1*b + d by scipy's LU (within 1e-9
relative). scipy.signal's bode is not asked: it goes through the zeros and
poles of the multiplied-out polynomials, whatever the file holds.

All Octave work happens in one octave-cli process.

usage: real_readers.py --zorvante PROGRAM [--show PROGRAM]
                       [--names-writer PROGRAM [--names-writer-arg=ARG ...]] [--cases DIR]
"""

import argparse
import concurrent.futures
import json
import os
import sys

import mpmath
import numpy
import scipy.io
import scipy.linalg

from zorvante_testing.cases import (CLI_CASES, CaseError, CaseSkipped, close, parse_case,
                                    parse_expected_matrix, run_case)
from zorvante_testing.diagrams import example_paths
from zorvante_testing.programs import convert, new_folder, run, scratch

# Diagrams of this check: the diagram, the records it must give (as in a
# case's '--- mat' section) or None, and the closed-loop transfer function
# (num, den, highest power first) worked out from the block equations, or None.
DIAGRAMS = {
    # y = P (r - y), P = 1/(s + 1): y/r = 1/(s + 2).
    "unity_feedback": (
        "* unity feedback\r\nINPUT R\r\nSUMMER S + R - P\r\nFUNCTION P S\r\nPOLE -1\r\n"
        "OUTPUT Y P\r\n",
        ["a 1x1: -2", "b 1x1: 1", "c 1x1: 1", "d 1x1: 0"],
        ([1.0], [1.0, 2.0])),
    # Inner loop x1 = 1/(s + 1) (e1 - x1) gives x1/e1 = 1/(s + 2); outer loop
    # around 2/s: y/r = 2/(s(s + 2) + 2) = 2/(s^2 + 2s + 2).
    "two_loops": (
        "INPUT R\r\nSUMMER E1 + R - X2\r\nSUMMER E2 + E1 - X1\r\nFUNCTION X1 E2\r\nPOLE -1\r\n"
        "FUNCTION X2 X1\r\nCONSTANT 2\r\nINTEGRATOR\r\nOUTPUT Y X2\r\n",
        None,
        ([2.0], [1.0, 2.0, 2.0])),
    # No FUNCTION block: no states, so a is 0x0, b 0x2 and c 3x0.
    "no_states": (
        "INPUT u\r\nINPUT v\r\nSUMMER s + u - v\r\nOUTPUT x u\r\nOUTPUT y s\r\nOUTPUT z v\r\n",
        ["a 0x0:", "b 0x2:", "c 3x0:", "d 3x2: 1 0; 1 -1; 0 1"],
        None),
}

# Diagrams written with their names: the diagram and the rows of inputs,
# outputs and states, blanks and all.
NAMED = {
    # Statements in an order unlike the signal flow; names of unequal lengths.
    "named_loop": (
        "OUTPUT Speed Motor\r\nINPUT Ref\r\nFUNCTION Motor Err\r\nPOLE -1\r\nPOLE -2\r\n"
        "SUMMER Err + Ref - Speed2\r\nINPUT Load\r\nFUNCTION Speed2 Load\r\nPOLE -3\r\n"
        "OUTPUT Y2 Speed2\r\n",
        (["Ref ", "Load"], ["Speed", "Y2   "], ["Motor.x1 ", "Motor.x2 ", "Speed2.x1"])),
    # No states and no FUNCTION block: states is 0x0.
    "named_no_states": (
        "INPUT u\r\nINPUT v\r\nSUMMER s + u - v\r\nOUTPUT x u\r\nOUTPUT y s\r\n",
        (["u", "v"], ["x", "y"], [])),
}
TEXT_NAMES = ["inputs", "outputs", "states"]

# Blocks R -> P -> Y written with --no-limits --realisation factors: the
# factor lines, and their poles worked out by hand.
SECTIONS = {
    # Resonances from 1000 to 1e4 rad/s after a pole at -0.01: canonical
    # coefficients up to 1e20.
    "sections_filter": (
        ["DENQUAD 0.7 1000", "DENQUAD 0.3 3000", "DENQUAD 0.05 1e4", "POLE -0.01", "ZERO -3",
         "CONSTANT 5"],
        [-0.01] + [complex(-z * w, sign * w * (1 - z * z) ** 0.5)
                   for z, w in ((0.7, 1000), (0.3, 3000), (0.05, 1e4)) for sign in (1, -1)]),
    "sections_twenty_poles": (["POLE -%d" % p for p in range(1, 21)] + ["CONSTANT 1e10"],
                              [-float(p) for p in range(1, 21)]),
}
SECTION_FREQUENCIES = numpy.logspace(-4, 6, 41)
SECTION_POLE_TOL = 1e-12
SECTION_RESPONSE_TOL = 1e-9

# Loops of a chain of FUNCTION blocks, each with its factor lines: closed by a
# summer E + R - (the last block) for zorvante-show --loop, and open from an
# INPUT for Octave's margin. Each has its phase crossovers on one side of
# 0 dB, where Octave's choice of the smallest gain margin and the nearest to
# 0 dB are the same.
MARGIN_LOOPS = {
    "textbook": [("P", ["INTEGRATOR", "POLE -1", "POLE -2"])],
    "lead_compensator": [("C", ["CONSTANT 10", "NUMTAU 1", "DENTAU 0.1"]),
                         ("G", ["INTEGRATOR", "INTEGRATOR"])],
    "type_0": [("P", ["CONSTANT 20", "POLE -1", "POLE -2", "POLE -3"])],
    "non_minimum_phase": [("C", ["CONSTANT 4"]), ("P", ["NUMTAU -1", "POLE -1", "POLE -2"])],
    "sensor_lag": [("G", ["CONSTANT 2", "ZERO -3", "POLE -1 2"]), ("H", ["DENTAU 0.1"])],
}


def margin_loop_texts(chain):
    """The closed diagram and the open one of a chain."""
    def blocks(first):
        lines, source = [], first
        for name, factors in chain:
            lines += ["FUNCTION %s %s" % (name, source)] + factors
            source = name
        return lines
    last = chain[-1][0]
    closed = ["INPUT R", "SUMMER E + R - " + last] + blocks("E") + ["OUTPUT Y " + last]
    opened = ["INPUT U"] + blocks("U") + ["OUTPUT Y " + last]
    return "".join(l + "\r\n" for l in closed), "".join(l + "\r\n" for l in opened)


def margin_loops(zorvante, show, work):
    """(name, open loop's MAT-file, zorvante-show --loop's document) of each loop."""
    loops = []
    for name, chain in sorted(MARGIN_LOOPS.items()):
        closed, opened = margin_loop_texts(chain)
        folder = new_folder(work, "margin-" + name)
        made = convert(zorvante, folder, opened)
        path = os.path.join(folder, "closed.dia")
        with open(path, "w", newline="") as f:
            f.write(closed)
        result = run([show, "--loop", chain[-1][0], "--diagram", path, "--json"], cwd=folder)
        if made.returncode != 1 or result.returncode != 0:
            raise ReaderError("%s: zorvante %d, zorvante-show --loop %d: %s" % (
                name, made.returncode, result.returncode, result.stderr.decode("latin-1")))
        loops.append((name, os.path.join(folder, "out.mat"), json.loads(result.stdout)["loop"]))
    return loops


def octave_margin_script(k, path):
    return [
        "try",
        "  s = load('-mat4-binary', '%s');" % path,
        "  [g, p, wg, wp] = margin(ss(s.a, s.b, s.c, s.d));",
        "  emit('MRG', %d, 'margin', [g, p, wg, wp]);" % k,
        "catch e",
        FAIL_LINE % k,
        "end",
    ]


def check_margins(label, doc, got):
    """The smallest margins of zorvante-show --loop against Octave's margin:
    gain margin, phase margin, and their frequencies (Inf and NaN for none)."""
    if "margin" not in got:
        raise ReaderError("octave control: %s: no margin" % label)
    gain, phase, w_gain, w_phase = got["margin"][1]
    # Octave's phase margins lie in (0, 360], zorvante-show's in (-180, 180].
    if phase > 180:
        phase -= 360
    gm, pm = doc["smallest_gain_margin"], doc["smallest_phase_margin"]
    if numpy.isinf(gain) != (gm is None) or (gm is not None and not (
            abs(gm["gain"] - gain) <= OCTAVE_TOL * gain and
            abs(gm["w"] - w_gain) <= OCTAVE_TOL * w_gain)):
        raise ReaderError("octave control: %s: gain margin %r at %r rad/s, zorvante-show says %s"
                          % (label, gain, w_gain, gm))
    if numpy.isnan(w_phase) != (pm is None) or (pm is not None and not (
            abs(pm["degrees"] - phase) <= 1e-5 and abs(pm["w"] - w_phase) <= OCTAVE_TOL * w_phase)):
        raise ReaderError("octave control: %s: phase margin %r at %r rad/s, zorvante-show says %s"
                          % (label, phase, w_phase, pm))

def rlocus_loops(show, work):
    """(name, open loop's MAT-file, zorvante-show --rlocus's document) of each
    margin loop, whose MAT-files margin_loops has made."""
    loops = []
    for name, chain in sorted(MARGIN_LOOPS.items()):
        folder = os.path.join(work, "margin-" + name)
        result = run([show, "--rlocus", "--loop", chain[-1][0], "--diagram",
                      os.path.join(folder, "closed.dia"), "--json"], cwd=folder)
        if result.returncode != 0:
            raise ReaderError("%s: zorvante-show --rlocus %d: %s" % (
                name, result.returncode, result.stderr.decode("latin-1")))
        loops.append((name, os.path.join(folder, "out.mat"), json.loads(result.stdout)["rlocus"]))
    return loops


def octave_rlocus_script(loops):
    lines = []
    for k, (_, path, _) in enumerate(loops):
        lines += [
            "try",
            "  s = load('-mat4-binary', '%s');" % path,
            "  [r, kb, pol, g] = rlocus(ss(s.a, s.b, s.c, s.d));",
            "  emit('RLB', %d, 'breaks', kb); emit('RLG', %d, 'gains', g);" % (k, k),
            "  emit('RLM', %d, 'maxreal', max(real(pol), [], 1));" % k,
            "catch e",
            FAIL_LINE % k,
            "end",
        ]
    return "\n".join(lines) + "\n"


def check_rlocus(label, doc, octave, k):
    """zorvante-show --rlocus against Octave control's rlocus: each real break
    gain Octave finds is one of zorvante-show's, and at each of Octave's gains
    away from a crossing its closed loop is stable just where zorvante-show's
    stable intervals say."""
    try:
        breaks = octave[("RLB", k)]["breaks"][1]
        gains = octave[("RLG", k)]["gains"][1]
        maxreal = octave[("RLM", k)]["maxreal"][1]
    except KeyError:
        raise ReaderError("octave control: %s: no rlocus" % label)
    ours = [b["gain"] for b in doc["break_points"]]
    for g in breaks:
        if g > 0 and not any(abs(g - o) <= OCTAVE_TOL * max(1.0, g) for o in ours):
            raise ReaderError("octave control: %s: break gain %r, zorvante-show has %s" % (
                label, g, ours))
    ends = [c["gain"] for c in doc["crossings"]]
    checked = 0
    for g, m in zip(gains, maxreal):
        if g <= 0 or abs(m) < 1e-6 or any(abs(g - e) <= 1e-4 * e for e in ends):
            continue
        inside = any(i["low"] < g and (i["high"] is None or g < i["high"]) for i in doc["stable"])
        if inside != (m < 0):
            raise ReaderError("octave control: %s: at k = %r the largest real part is %r, but"
                              " zorvante-show's stable gains are %s" % (label, g, m, doc["stable"]))
        checked += 1
    if checked < 10:
        raise ReaderError("octave control: %s: only %d of rlocus's gains checked" % (label, checked))


NAMES = ["a", "b", "c", "d"]
# How an Octave block reports its error, for the file or example k.
FAIL_LINE = "  printf('FAIL %d %%s\\n', strrep(e.message, char(10), ' '));"


class ReaderError(Exception):
    pass


def converted_and_shown(zorvante, show, work, label, path, options):
    """The MAT-file zorvante writes of the diagram at `path`, in a folder of its
    own, and the JSON document zorvante-show OPTIONS --json gives of it."""
    folder = new_folder(work, label)
    mat = os.path.join(folder, "d.mat")
    made = run([zorvante, path, mat], cwd=folder)
    result = run([show] + options + ["--json", "--diagram", path, mat], cwd=folder)
    if made.returncode != 1 or result.returncode != 0:
        raise ReaderError("%s: zorvante %d, zorvante-show %s %d: %s" % (
            label, made.returncode, " ".join(options), result.returncode,
            result.stderr.decode("latin-1")))
    return mat, json.loads(result.stdout)


def expected_records(body):
    """name -> (rows, cols, values in column order) of a case's '--- mat' section."""
    records = {}
    for line in body:
        if line.strip():
            name, mrows, ncols, rows = parse_expected_matrix(line)
            values = [rows[i][j] for j in range(ncols) for i in range(mrows)] if mrows * ncols else []
            records[name] = (mrows, ncols, values)
    return records


def compare(reader, label, name, actual_shape, actual_values, want):
    mrows, ncols, values = want
    if tuple(actual_shape) != (mrows, ncols):
        raise ReaderError("%s: %s: %s is %s, expected %dx%d" % (
            reader, label, name, "x".join(map(str, actual_shape)), mrows, ncols))
    for k, (v, w) in enumerate(zip(actual_values, values)):
        if not close(v, w):
            raise ReaderError("%s: %s: %s(%d,%d) = %r, expected %r" % (
                reader, label, name, k % max(mrows, 1), k // max(mrows, 1), v, w))


def check_scipy(label, path, want):
    data = scipy.io.loadmat(path)
    names = sorted(k for k in data if not k.startswith("__"))
    if names != sorted(want):
        raise ReaderError("scipy: %s holds %s, expected %s" % (label, names, sorted(want)))
    for name in names:
        m = data[name]
        if m.dtype != numpy.float64:
            raise ReaderError("scipy: %s: %s has type %s" % (label, name, m.dtype))
        compare("scipy", label, name, m.shape, list(m.flatten(order="F")), want[name])


def check_scipy_text(label, path, want):
    """The text matrices of `path` as scipy reads them, as arrays of characters
    and as strings (which keep the blanks that pad the rows), against the rows
    `want` of inputs, outputs and states."""
    for as_strings in (False, True):
        data = scipy.io.loadmat(path, chars_as_strings=as_strings)
        for name, rows in zip(TEXT_NAMES, want):
            if name not in data:
                raise ReaderError("scipy: %s has no %s" % (label, name))
            m = data[name]
            if m.dtype.kind != "U":
                raise ReaderError("scipy: %s: %s has type %s, not text" % (label, name, m.dtype))
            if as_strings:
                got = [str(row) for row in m.flatten()]
            else:
                width = len(rows[0]) if rows else 0
                if m.shape != (len(rows), width):
                    raise ReaderError("scipy: %s: %s is %s, expected %dx%d" % (
                        label, name, "x".join(map(str, m.shape)), len(rows), width))
                got = ["".join(row) for row in m]
            if got != list(rows):
                raise ReaderError("scipy: %s: %s holds %r, expected %r" % (label, name, got, rows))


def named_mat_files(writer, zorvante, work):
    """(name, path) of the MAT-file with names of each diagram of NAMED, written
    by the command `writer` (a list) followed by DIAGRAM MATFILE; it must begin
    with the very bytes zorvante writes without names."""
    files = []
    for name, (diagram, _) in sorted(NAMED.items()):
        folder = new_folder(work, "named-" + name)
        with open(os.path.join(folder, "d.dia"), "wb") as f:
            f.write(diagram.encode("ascii"))
        result = run(writer + ["d.dia", "out.mat"], cwd=folder)
        if result.returncode != 1 or not os.path.exists(os.path.join(folder, "out.mat")):
            raise ReaderError("%s: no MAT-file with names (status %d): %s" % (
                name, result.returncode, result.stdout.decode("latin-1")))
        plain = convert(zorvante, folder, diagram, mat="plain.mat")
        with open(os.path.join(folder, "out.mat"), "rb") as f:
            named = f.read()
        with open(os.path.join(folder, "plain.mat"), "rb") as f:
            without = f.read()
        if plain.returncode != 1 or not without or not named.startswith(without) \
                or len(named) == len(without):
            raise ReaderError("%s: a, b, c, d with names differ from those without" % name)
        files.append((name, os.path.join(folder, "out.mat")))
    return files


def octave_text_script(named_files):
    """Lines that print the text matrices of every named file as TXT lines of
    character codes, and fail for one that Octave does not take for text."""
    lines = []
    for k, path in enumerate(named_files):
        lines += ["try", "  s = load('-mat4-binary', '%s');" % path]
        for name in TEXT_NAMES:
            lines += [
                "  if !ischar(s.%s) error('%s is a %%s array', class(s.%s)); end" % (name, name, name),
                "  emit('TXT', %d, '%s', double(s.%s));" % (k, name, name),
            ]
        lines += ["catch e", FAIL_LINE % k, "end"]
    return lines


def check_octave_text(label, got, want):
    for name, rows in zip(TEXT_NAMES, want):
        if name not in got:
            raise ReaderError("octave: %s has no text %s" % (label, name))
        (mrows, ncols), codes = got[name]
        width = len(rows[0]) if rows else 0
        if (mrows, ncols) != (len(rows), width):
            raise ReaderError("octave: %s: %s is %dx%d, expected %dx%d" % (
                label, name, mrows, ncols, len(rows), width))
        text = ["".join(chr(int(codes[i + j * mrows])) for j in range(ncols)) for i in range(mrows)]
        if text != list(rows):
            raise ReaderError("octave: %s: %s holds %r, expected %r" % (label, name, text, rows))


def section_response(lines, s):
    """The exact response of the factor lines at s, from the doubles zorvante reads."""
    mpmath.mp.dps = 50
    s = mpmath.mpc(s)
    g = mpmath.mpc(1)
    for line in lines:
        keyword, values = line.split()[0], [mpmath.mpf(float(v)) for v in line.split()[1:]]
        if keyword == "POLE":
            g /= s - values[0]
        elif keyword == "ZERO":
            g *= s - values[0]
        elif keyword == "CONSTANT":
            g *= values[0]
        elif keyword == "DENQUAD":
            g /= 1 + 2 * values[0] * s / values[1] + (s / values[1]) ** 2
        else:
            raise ValueError(keyword)
    return complex(g)


def section_files(zorvante, work):
    """(name, path) of the MAT-file of each block of SECTIONS."""
    files = []
    for name, (lines, _) in sorted(SECTIONS.items()):
        folder = new_folder(work, name)
        with open(os.path.join(folder, "d.dia"), "w") as f:
            f.write("INPUT R\r\nFUNCTION P R\r\n" + "".join(l + "\r\n" for l in lines) +
                    "OUTPUT Y P\r\n")
        result = run([zorvante, "--no-limits", "--realisation", "factors", "d.dia", "out.mat"],
                     cwd=folder)
        if result.returncode != 1 or not os.path.exists(os.path.join(folder, "out.mat")):
            raise ReaderError("%s: no MAT-file (status %d): %s" % (
                name, result.returncode, result.stdout.decode("latin-1")))
        files.append((name, os.path.join(folder, "out.mat")))
    return files


def octave_section_script(k, path):
    """Lines that print Octave control's poles and Bode diagram of the file."""
    w = " ".join("%.17g" % x for x in SECTION_FREQUENCIES)
    return [
        "try",
        "  s = load('-mat4-binary', '%s');" % path,
        "  sys = ss(s.a, s.b, s.c, s.d); p = pole(sys);",
        "  emit('SEC', %d, 'pole_re', real(p)); emit('SEC', %d, 'pole_im', imag(p));" % (k, k),
        "  [mag, pha] = bode(sys, [%s]);" % w,
        "  emit('SEC', %d, 'mag', mag(:)); emit('SEC', %d, 'pha', pha(:));" % (k, k),
        "catch e", FAIL_LINE % k, "end",
    ]


def same_poles(reader, label, got, want):
    unmatched = list(got)
    for w in want:
        nearest = min(unmatched, key=lambda g: abs(g - w), default=None)
        if nearest is None or abs(nearest - w) > SECTION_POLE_TOL * abs(w):
            raise ReaderError("%s: %s: poles %s, exact %s" % (reader, label, got, want))
        unmatched.remove(nearest)


def check_section_scipy(name, path):
    lines, poles = SECTIONS[name]
    data = scipy.io.loadmat(path)
    a, b, c, d = (data[k] for k in NAMES)
    same_poles("scipy", name, list(scipy.linalg.eigvals(a)), poles)
    for w in SECTION_FREQUENCIES:
        got = (d + c @ scipy.linalg.solve(1j * w * numpy.eye(a.shape[0]) - a, b))[0, 0]
        exact = section_response(lines, 1j * w)
        if abs(got - exact) > SECTION_RESPONSE_TOL * abs(exact):
            raise ReaderError("scipy: %s: response %r at %g rad/s, exact %r" % (name, got, w, exact))


def check_section_octave(name, got):
    lines, poles = SECTIONS[name]
    if sorted(got) != ["mag", "pha", "pole_im", "pole_re"]:
        raise ReaderError("octave control: %s: got %s" % (name, sorted(got)))
    same_poles("octave control", name,
               [complex(r, i) for r, i in zip(got["pole_re"][1], got["pole_im"][1])], poles)
    for w, mag, pha in zip(SECTION_FREQUENCIES, got["mag"][1], got["pha"][1]):
        exact = section_response(lines, 1j * w)
        turn = (pha - numpy.degrees(numpy.angle(exact)) + 180.0) % 360.0 - 180.0
        if abs(mag - abs(exact)) > SECTION_RESPONSE_TOL * abs(exact) or abs(turn) > 1e-7:
            raise ReaderError("octave control: %s: bode %r, %r degrees at %g rad/s, exact %r" % (
                name, mag, pha, w, exact))


# Diagrams in which a zero of one block cancels a pole of another, in series
# and inside a loop: a minimal realisation has one state fewer.
CANCELLING = {
    "cancel_series": "INPUT R\r\nFUNCTION C R\r\nZERO -1\r\nPOLE -2\r\nFUNCTION G C\r\nPOLE -1\r\n"
                     "OUTPUT Y G\r\n",
    "cancel_loop": "INPUT R\r\nSUMMER E + R - G\r\nFUNCTION C E\r\nZERO -1\r\nPOLE -5\r\n"
                   "FUNCTION G C\r\nCONSTANT 10\r\nPOLE -1\r\nOUTPUT Y G\r\n",
}


def modes_files(zorvante, show, work):
    """(name, MAT-file, zorvante-show --modes --json's "modes") of every
    bundled example and of the cancelling diagrams."""
    diagrams = [(os.path.splitext(os.path.basename(p))[0], p) for p in example_paths()]
    for name, text in sorted(CANCELLING.items()):
        folder = new_folder(work, "dia-" + name)
        path = os.path.join(folder, "d.dia")
        with open(path, "w", newline="") as f:
            f.write(text)
        diagrams.append((name, path))
    shown = []
    for name, path in diagrams:
        mat, document = converted_and_shown(zorvante, show, work, "modes-" + name, path, ["--modes"])
        shown.append((name, mat, document["modes"]))
    return shown


def octave_minreal_script(k, path):
    return [
        "try",
        "  s = load('-mat4-binary', '%s');" % path,
        "  [am, bm, cm, dm] = ssdata(minreal(ss(s.a, s.b, s.c, s.d)));",
        "  emit('MIN', %d, 'order', rows(am));" % k,
        "catch e", FAIL_LINE % k, "end",
    ]


def check_minimal_order(label, doc, got):
    if "order" not in got:
        raise ReaderError("octave control: %s: no minreal" % label)
    order = int(got["order"][1][0])
    if order != doc["minimal_order"]:
        raise ReaderError("octave control: %s: minreal keeps %d states, zorvante-show --modes says %d"
                          % (label, order, doc["minimal_order"]))


def octave_script(files, transfer_files, shown=(), named=(), margins=(), sections=(), modes=()):
    """One script that prints every matrix of every file, and the transfer
    function of each model, as lines: KIND INDEX NAME ROWS COLS VALUES..."""
    lines = [
        "1;",
        "function emit(kind, k, name, m)",
        "  printf('%s %d %s %d %d', kind, k, name, rows(m), columns(m));",
        "  printf(' %.17g', m(:));",
        "  printf('\\n');",
        "end",
    ]
    for k, path in enumerate(files):
        lines += [
            "try",
            "  s = load('-mat4-binary', '%s');" % path,
            "  f = fieldnames(s);",
            "  for i = 1:numel(f) emit('MAT', %d, f{i}, s.(f{i})); end" % k,
            "catch e",
            "  printf('FAIL %d %%s\\n', strrep(e.message, char(10), ' '));" % k,
            "end",
        ]
    lines.append("pkg load control")
    for k, path in enumerate(transfer_files):
        lines += [
            "try",
            "  s = load('-mat4-binary', '%s');" % path,
            "  [num, den] = tfdata(tf(ss(s.a, s.b, s.c, s.d)), 'v');",
            "  emit('NUM', %d, 'num', num); emit('DEN', %d, 'den', den);" % (k, k),
            "catch e",
            "  printf('FAIL %d %%s\\n', strrep(e.message, char(10), ' '));" % k,
            "end",
        ]
    for k, (_, path, doc) in enumerate(shown):
        lines += octave_zpk_script(k, path, len(doc["outputs"]), len(doc["inputs"]))
    for k, (_, path, _) in enumerate(margins):
        lines += octave_margin_script(k, path)
    lines += octave_text_script(named)
    for k, path in enumerate(sections):
        lines += octave_section_script(k, path)
    for k, (_, path, _) in enumerate(modes):
        lines += octave_minreal_script(k, path)
    return "\n".join(lines) + "\n"


# Octave control against zorvante-show: roots within this much of the larger
# of 1 and their size, gains and DC gains relative.
OCTAVE_TOL = 1e-6


def octave_zpk_script(k, path, outputs, inputs):
    """Lines that print what Octave control makes of the system in `path`, as
    ZPK lines for the example k."""
    lines = [
        "try",
        "  s = load('-mat4-binary', '%s');" % path,
        "  sys = ss(s.a, s.b, s.c, s.d); z = zpk(minreal(sys));",
        "  p = pole(sys); emit('ZPK', %d, 'pole_re', real(p)); emit('ZPK', %d, 'pole_im', imag(p));"
        % (k, k),
        "  emit('ZPK', %d, 'dc', dcgain(sys));" % k,
    ]
    for i in range(1, outputs + 1):
        for j in range(1, inputs + 1):
            tag = "%d_%d" % (i, j)
            lines += [
                "  [zr, pr, kk] = zpkdata(minreal(z(%d, %d)), 'v');" % (i, j),
                "  emit('ZPK', %d, 'zre_%s', real(zr)); emit('ZPK', %d, 'zim_%s', imag(zr));"
                % (k, tag, k, tag),
                "  emit('ZPK', %d, 'pre_%s', real(pr)); emit('ZPK', %d, 'pim_%s', imag(pr));"
                % (k, tag, k, tag),
                "  emit('ZPK', %d, 'k_%s', kk);" % (k, tag),
            ]
    lines += ["catch e", FAIL_LINE % k, "end"]
    return lines


def same_roots(label, what, got, want):
    unmatched = list(got)
    for w in want:
        nearest = min(unmatched, key=lambda g: abs(g - w), default=None)
        if nearest is None or abs(nearest - w) > OCTAVE_TOL * max(1.0, abs(w)):
            raise ReaderError("octave control: %s: %s %s, zorvante-show says %s" % (
                label, what, sorted(want, key=abs), sorted(got, key=abs)))
        unmatched.remove(nearest)
    if unmatched:
        raise ReaderError("octave control: %s: %s %s, zorvante-show says %s" % (
            label, what, sorted(want, key=abs), sorted(got, key=abs)))


def roots(pairs):
    return [complex(re, im) for re, im in pairs]


def check_against_octave(label, doc, got):
    """zorvante-show's document against Octave's ZPK lines for one example."""
    def values(name):
        if name not in got:
            raise ReaderError("octave control: %s: no %s" % (label, name))
        return got[name][1]
    same_roots(label, "poles", roots(doc["poles"]),
               [complex(r, i) for r, i in zip(values("pole_re"), values("pole_im"))])
    dc = values("dc")  # column by column
    outputs = len(doc["outputs"])
    for ch in doc["channels"]:
        i, j = doc["outputs"].index(ch["output"]), doc["inputs"].index(ch["input"])
        tag = "%d_%d" % (i + 1, j + 1)
        where = "%s %s/%s" % (label, ch["output"], ch["input"])
        same_roots(where, "zeros", roots(ch["zeros"]),
                   [complex(r, m) for r, m in zip(values("zre_" + tag), values("zim_" + tag))])
        same_roots(where, "poles", roots(ch["poles"]),
                   [complex(r, m) for r, m in zip(values("pre_" + tag), values("pim_" + tag))])
        gain = values("k_" + tag)[0]
        if abs(ch["gain"] - gain) > OCTAVE_TOL * max(abs(gain), 1e-12):
            raise ReaderError("octave control: %s: gain %r, zorvante-show says %r" % (
                where, gain, ch["gain"]))
        want = dc[i + j * outputs]
        infinite = numpy.isinf(want)
        if infinite != (ch["dc_gain"] is None) or (
                not infinite and abs(ch["dc_gain"] - want) > OCTAVE_TOL * max(abs(want), 1.0)):
            raise ReaderError("octave control: %s: dcgain %r, zorvante-show says %r" % (
                where, want, ch["dc_gain"]))


def shown_examples(zorvante, show, work):
    """(name, MAT-file, zorvante-show's document) of every bundled example."""
    shown = []
    for path in example_paths():
        name = os.path.splitext(os.path.basename(path))[0]
        mat, document = converted_and_shown(zorvante, show, work, "show-" + name, path, ["--tf"])
        shown.append((name, mat, document))
    return shown


def run_octave(script_path):
    result = run(["octave-cli", "--norc", "--quiet", "--no-history", script_path], timeout=240)
    if result.returncode != 0:
        raise ReaderError("octave-cli failed (%d): %s" % (result.returncode, result.stderr.decode()))
    out = {}
    for line in result.stdout.decode().splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] == "FAIL":
            raise ReaderError("octave: file %s: %s" % (words[1], " ".join(words[2:])))
        kind, k, name, mrows, ncols = words[0], int(words[1]), words[2], int(words[3]), int(words[4])
        out.setdefault((kind, k), {})[name] = ((mrows, ncols), [float(v) for v in words[5:]])
    return out


def normalised(num, den):
    """num/den with leading zeros dropped and den made monic."""
    def trim(p):
        scale = max((abs(c) for c in p), default=0.0)
        while p and abs(p[0]) <= 1e-9 * scale:
            p = p[1:]
        return p
    num, den = trim(list(num)), trim(list(den))
    if not den:
        raise ReaderError("zero denominator")
    return [c / den[0] for c in num], [c / den[0] for c in den]


def check_transfer(label, num, den, want_num, want_den):
    num, den = normalised(num, den)
    want_num, want_den = normalised(want_num, want_den)
    if len(num) != len(want_num) or len(den) != len(want_den) or not all(
            abs(a - b) <= 1e-9 * max(1.0, abs(b)) for a, b in zip(num + den, want_num + want_den)):
        raise ReaderError("octave control: %s has transfer function %s / %s, expected %s / %s" % (
            label, num, den, want_num, want_den))


def case_mat_files(zorvante, cases_dir):
    """(label, bytes, expected) of every MAT-file the cases check; the cases are
    run as the end-to-end tests run them."""
    paths = []
    for name in sorted(os.listdir(cases_dir)):
        if name.endswith(".case"):
            path = os.path.join(cases_dir, name)
            if any(kind == "mat" for kind, _, _ in parse_case(path)["sections"]):
                paths.append(path)

    with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        runs = pool.map(run_for_readers, [zorvante] * len(paths), paths)
        return [item for items in runs for item in items]


def run_for_readers(zorvante, path):
    """Runs one case; (label, bytes, expected records) of each of its MAT-files."""
    keep = []
    try:
        run_case(zorvante, path, keep)
    except CaseSkipped:
        return []  # a case this build cannot run, skipped by its own test too
    return [("%s:%s" % (os.path.basename(path), n), data, expected_records(body))
            for n, data, body in keep]


def diagram_mat_files(zorvante, work):
    """(name, path) of the MAT-file of each diagram of this check."""
    files = []
    for name, (diagram, _, _) in sorted(DIAGRAMS.items()):
        folder = new_folder(work, "tf-" + name)
        result = convert(zorvante, folder, diagram)
        if result.returncode != 1 or not os.path.exists(os.path.join(folder, "out.mat")):
            raise ReaderError("%s: no MAT-file (status %d): %s" % (
                name, result.returncode, result.stdout.decode("latin-1")))
        files.append((name, os.path.join(folder, "out.mat")))
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show")
    parser.add_argument("--names-writer")
    parser.add_argument("--names-writer-arg", action="append", default=[])
    parser.add_argument("--cases", default=CLI_CASES)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    try:
        with scratch("readers") as work:
            produced = case_mat_files(zorvante, args.cases)
            files = []
            for k, (label, data, want) in enumerate(produced):
                path = os.path.join(work, "case%d.mat" % k)
                with open(path, "wb") as f:
                    f.write(data)
                files.append((label, path, want))
            own = diagram_mat_files(zorvante, work)
            for name, path in own:
                if DIAGRAMS[name][1] is not None:
                    files.append((name, path, expected_records(DIAGRAMS[name][1])))
            transfers = [(name, path) for name, path in own if DIAGRAMS[name][2] is not None]
            shown = shown_examples(zorvante, os.path.abspath(args.show), work) if args.show else []
            loops = margin_loops(zorvante, os.path.abspath(args.show), work) if args.show else []
            loci = rlocus_loops(os.path.abspath(args.show), work) if args.show else []
            modes = modes_files(zorvante, os.path.abspath(args.show), work) if args.show else []
            for label, path, want in files:
                check_scipy(label, path, want)
            writer = [os.path.abspath(args.names_writer)] + args.names_writer_arg \
                if args.names_writer else None
            named = named_mat_files(writer, zorvante, work) if writer else []
            for name, path in named:
                check_scipy_text(name, path, NAMED[name][1])
            sections = section_files(zorvante, work)
            for name, path in sections:
                check_section_scipy(name, path)

            script = os.path.join(work, "read_all.m")
            with open(script, "w") as f:
                f.write(octave_script([path for _, path, _ in files], [path for _, path in transfers],
                                      shown, [path for _, path in named], loops,
                                      [path for _, path in sections], modes) +
                        octave_rlocus_script(loci))
            octave = run_octave(script)
            for k, (label, _, want) in enumerate(files):
                got = octave.get(("MAT", k), {})
                if sorted(got) != sorted(want):
                    raise ReaderError("octave: %s holds %s, expected %s" % (label, sorted(got), sorted(want)))
                for name, (shape, values) in got.items():
                    compare("octave", label, name, shape, values, want[name])
            for k, (name, _) in enumerate(transfers):
                want_num, want_den = DIAGRAMS[name][2]
                num = octave[("NUM", k)]["num"][1]
                den = octave[("DEN", k)]["den"][1]
                check_transfer(name, num, den, want_num, want_den)
            for k, (name, _, doc) in enumerate(shown):
                check_against_octave(name, doc, octave.get(("ZPK", k), {}))
            for k, (name, _, doc) in enumerate(loops):
                check_margins(name, doc, octave.get(("MRG", k), {}))
            for k, (name, _, doc) in enumerate(loci):
                check_rlocus(name, doc, octave, k)
            for k, (name, _) in enumerate(named):
                check_octave_text(name, octave.get(("TXT", k), {}), NAMED[name][1])
            for k, (name, _) in enumerate(sections):
                check_section_octave(name, octave.get(("SEC", k), {}))
            for k, (name, _, doc) in enumerate(modes):
                check_minimal_order(name, doc, octave.get(("MIN", k), {}))
    except (ReaderError, CaseError) as e:
        print("FAIL real readers: %s" % e)
        return 1
    print("ok: %d MAT-files (%d of the cases) read by scipy and Octave; transfer functions of %s;"
          " %d examples described by zorvante-show as by Octave control; margins of %d loops as"
          " Octave's margin gives them, and their root loci as Octave's rlocus; names of %d files;"
          " poles and responses of %d factors realisations; minimal orders of %d systems as"
          " Octave's minreal gives them"
          % (len(files), len(produced), ", ".join(name for name, _ in transfers), len(shown),
             len(loops), len(named), len(sections), len(modes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
