#!/usr/bin/env python3
"""zorvante-show --rlocus and zorvante-plot --rlocus --data against the
characteristic polynomial D(s) + k N(s) of each loop, written down by hand
from the diagram's factor lines and solved in mpmath at 40 digits: the
stable gains, the axis crossings, the break points, the singular gain of a
biproper loop, and every pole of every row of the CSV.

Usage: check_root_locus.py --show PROGRAM --plot PROGRAM
"""

import argparse
import csv
import io
import json
import os
import sys

import mpmath as mp

from zorvante_testing.programs import run, scratch

mp.mp.dps = 40
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# name: (diagram or example file, block, D and N descending, stable intervals
# (None for no upper end), crossings (k, w), break points (k, s), singular gain)
LOOPS = {
    "third order": ("INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nPOLE -2\n"
                    "OUTPUT Y P\n", "P", [1, 3, 2, 0], [1],
                    [(0, 6)], [(6, mp.sqrt(2))],
                    [(2 / (3 * mp.sqrt(3)), -1 + 1 / mp.sqrt(3))], None),
    "second order": ("INPUT R\nSUMMER E + R - P\nFUNCTION P E\nINTEGRATOR\nPOLE -1\nOUTPUT Y P\n",
                     "P", [1, 1, 0], [1], [(0, None)], [], [(0.25, -0.5)], None),
    # L = -0.5 (s + 1)/(s + 2), the summer adding C back.
    "biproper": ("INPUT R\nSUMMER E + R + C\nFUNCTION C E\nCONSTANT 0.5\nZERO -1\nPOLE -2\n"
                 "OUTPUT Y C\n", "C", [1, 2], [-0.5, -0.5], [(0, 2), (4, None)], [(4, 0)], [], 2),
    # Positive feedback: L = -1/((s + 1)(s + 2)), the 0-degree locus.
    "positive feedback": ("INPUT R\nSUMMER E + R + P\nFUNCTION P E\nPOLE -1\nPOLE -2\n"
                          "OUTPUT Y P\n", "P", [1, 3, 2], [-1], [(0, 2)], [(2, 0)], [], None),
    # 1200 (s + 1)^2 / (s^3 (s + 20)^2), stable only between its crossings.
    "conditionally stable": ("conditionally_stable.dia", "C", [1, 40, 400, 0, 0, 0],
                             [1200, 2400, 1200], None, None, [], None),
}


class CheckError(Exception):
    pass


def characteristic(den, num, k):
    """D + k N, descending."""
    num = [0] * (len(den) - len(num)) + list(num)
    return [mp.mpf(d) + k * mp.mpf(n) for d, n in zip(den, num)]


def roots(den, num, k):
    p = characteristic(den, num, k)
    while p and p[0] == 0:
        p = p[1:]
    return mp.polyroots(p, maxsteps=200, extraprec=200) if len(p) > 1 else []


def stable(den, num, k):
    return all(mp.re(r) < 0 for r in roots(den, num, k))


def near(a, b, tol):
    return abs(a - b) <= tol * max(1, abs(b))


def check_doc(name, doc, den, num, intervals, crossings, breaks, singular):
    # The crossings: D + k N has a root at jw, whatever was expected.
    for c in doc["crossings"]:
        if not any(abs(r - 1j * c["w"]) <= 1e-9 * max(1, c["w"]) for r in roots(den, num, c["gain"])):
            raise CheckError("%s: no root at %rj for k = %r" % (name, c["w"], c["gain"]))
    if crossings is not None:
        got = [(c["gain"], c["w"]) for c in doc["crossings"]]
        if len(got) != len(crossings) or not all(
                near(g[0], w[0], 1e-12) and near(g[1], w[1], 1e-12) for g, w in zip(got, crossings)):
            raise CheckError("%s: crossings %s, expected %s" % (name, got, crossings))
    # Each interval stable inside, unstable just beyond each finite end that
    # is not the singular gain's.
    for i in doc["stable"]:
        low, high = i["low"], i["high"]
        inside = [low * 1.000001 if low > 0 else None, high * 0.999999 if high else None,
                  (low + high) / 2 if high else max(2 * low, 1)]
        for k in [x for x in inside if x]:
            if not stable(den, num, k):
                raise CheckError("%s: k = %r is in %s but unstable" % (name, k, i))
        for end, k in ((low, low * 0.999999), (high, high * 1.000001 if high else None)):
            if k and end != singular and end > 0 and stable(den, num, k):
                raise CheckError("%s: k = %r beyond %s is stable" % (name, k, i))
    if intervals is not None:
        got = [(i["low"], i["high"]) for i in doc["stable"]]
        if len(got) != len(intervals) or not all(
                near(g[0], w[0], 1e-12) and (g[1] is None) == (w[1] is None) and
                (w[1] is None or near(g[1], w[1], 1e-12)) for g, w in zip(got, intervals)):
            raise CheckError("%s: stable for %s, expected %s" % (name, got, intervals))
    got = [(b["gain"], complex(*b["s"])) for b in doc["break_points"]]
    if len(got) != len(breaks) or not all(
            near(g[0], w[0], 1e-9) and abs(g[1] - complex(w[1])) <= 1e-9 for g, w in zip(got, breaks)):
        raise CheckError("%s: break points %s, expected %s" % (name, got, breaks))
    if (doc["singular_gain"] is None) != (singular is None) or (
            singular is not None and not near(doc["singular_gain"], singular, 1e-15)):
        raise CheckError("%s: singular gain %r, expected %r" % (name, doc["singular_gain"], singular))


def check_csv(name, text, den, num):
    rows = list(csv.reader(io.StringIO(text)))
    n = len(den) - 1
    if rows[0] != ["k"] + ["%s%d" % (p, j) for j in range(1, n + 1) for p in ("re", "im")]:
        raise CheckError("%s: CSV header %s" % (name, rows[0]))
    for row in rows[1:]:
        k = mp.mpf(row[0])
        p = characteristic(den, num, k)
        scale = sum(abs(c) for c in p)
        for j in range(n):
            s = mp.mpc(mp.mpf(row[1 + 2 * j]), mp.mpf(row[2 + 2 * j]))
            size = sum(abs(c) * abs(s) ** (len(p) - 1 - e) for e, c in enumerate(p))
            if abs(mp.polyval(p, s)) > 1e-8 * max(size, scale * 1e-300):
                raise CheckError("%s: k = %s: %s is no root of D + k N" % (name, row[0], s))
    return len(rows) - 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--show", required=True)
    parser.add_argument("--plot", required=True)
    args = parser.parse_args()
    rows = 0
    with scratch("root-locus") as work:
        try:
            for name, (diagram, block, den, num, intervals, crossings, breaks, singular) in \
                    sorted(LOOPS.items()):
                if diagram.endswith(".dia"):
                    path = os.path.join(EXAMPLES, diagram)
                else:
                    path = os.path.join(work, name.replace(" ", "_") + ".dia")
                    with open(path, "w") as f:
                        f.write(diagram)
                shown = run([args.show, "--rlocus", "--loop", block, "--diagram", path, "--json"])
                if shown.returncode != 0:
                    raise CheckError("%s: zorvante-show %d: %s" % (name, shown.returncode, shown.stderr))
                check_doc(name, json.loads(shown.stdout)["rlocus"], den, num, intervals, crossings,
                          breaks, singular)
                data = run([args.plot, "--rlocus", "--loop", block, "--diagram", path, "--data"])
                if data.returncode != 0:
                    raise CheckError("%s: zorvante-plot %d: %s" % (name, data.returncode, data.stderr))
                rows += check_csv(name, data.stdout.decode(), den, num)
        except CheckError as e:
            print("FAIL %s" % e, file=sys.stderr)
            return 1
    print("root loci checked: %d loops, %d rows of poles" % (len(LOOPS), rows))
    return 0


if __name__ == "__main__":
    sys.exit(main())
