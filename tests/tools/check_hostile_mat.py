#!/usr/bin/env python3
"""zorvante-show and zorvante-plot against hostile MAT-file arguments, as one
table: a named pipe, a device and a folder named as the MAT-file; sizes no
file of its size can hold (a cell of 2^31 - 1 elements in 184 bytes, empty
matrices of 2^31 - 1 columns, negative dimensions); a compressed file of 150
million zeros; a variable given twice.

Each run is the real program on a real file, with a budget: it must end
within WALL seconds (a run still waiting is killed and fails the row) and use
at most CPU seconds of processor time (the kernel stops it at the limit).
Outside a sanitizer build, the rows whose fault was running out of memory
have 4 GiB of address space, as on a smaller machine; the cells have no such
limit, under which matio would merely fail to allocate for them, and none
burn processor time for the elements they claim. Every run must end with
exactly the status and standard error given and the standard output given
or checked, and the processor time of each run is printed.

Usage: check_hostile_mat.py --show PROGRAM --plot PROGRAM
"""

import argparse
import collections
import json
import math
import os
import resource
import subprocess
import sys
import time
import zlib

from zorvante_testing.cases import sanitized
from zorvante_testing.matfile import (MI_COMPRESSED, MI_DOUBLE, MI_MATRIX, MX_CELL, MX_DOUBLE,
                                      level4_record, level5_header, matrix)
from zorvante_testing.programs import scratch

WALL = 30
CPU = 10
ADDRESS_SPACE = 4 << 30
MOST = 2 ** 31 - 1


def empty_cell(name):
    """A 1 x (2^31 - 1) cell that holds one empty element: 56 bytes."""
    return matrix(name, MX_CELL, (1, MOST), MI_MATRIX.to_bytes(4, "little") + bytes(4))


def zeros_file(count):
    """A compressed Level 5 file of one 1 x count double of zeros."""
    head = matrix("z", MX_DOUBLE, (1, count),
                  MI_DOUBLE.to_bytes(4, "little") + (8 * count).to_bytes(4, "little"))
    head = MI_MATRIX.to_bytes(4, "little") + (len(head) - 8 + 8 * count).to_bytes(4, "little") + \
        head[8:]
    z = zlib.compressobj(9)
    parts = [z.compress(head)]
    block = bytes(8 << 20)
    for _ in range(count * 8 // len(block)):
        parts.append(z.compress(block))
    parts.append(z.compress(bytes(count * 8 % len(block))))
    parts.append(z.flush())
    data = b"".join(parts)
    return level5_header() + MI_COMPRESSED.to_bytes(4, "little") + len(data).to_bytes(4, "little") + \
        data


def system4(a):
    return (level4_record("a", 1, 1, [a]) + level4_record("b", 1, 1, [1]) +
            level4_record("c", 1, 1, [1]) + level4_record("d", 1, 1, [0]))


def make_files(work):
    """The files of the table, in `work`; their sizes, for the record."""
    files = {
        "cell.mat": level5_header() + empty_cell("c"),
        "cells.mat": level5_header() + empty_cell("c") + empty_cell("e") + empty_cell("f"),
        # No states, no outputs, and inputs without end to name.
        "wide.mat": (level4_record("a", 0, 0) + level4_record("b", 0, MOST) +
                     level4_record("c", 0, 0) + level4_record("d", 0, MOST)),
        "negative.mat": (level4_record("a", 0, 0) + level4_record("b", 0, -1) +
                         level4_record("c", 0, 0) + level4_record("d", 0, -1)),
        "zeros.mat": zeros_file(150 * 1000 * 1000),
        # a = -1 first, a = 5 last: MATLAB, Octave and SciPy load a = 5.
        "twice.mat": system4(-1) + level4_record("a", 1, 1, [5]),
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)
    os.mkfifo(os.path.join(work, "pipe.mat"))
    os.mkdir(os.path.join(work, "folder.mat"))
    return {name: len(data) for name, data in files.items()}


def unstable_json(out):
    """None when the JSON document is of a = 5, the last a of twice.mat."""
    document = json.loads(out)
    if document["a"] != [[5.0]] or document["stability"] != "unstable":
        return "a is %r, %s" % (document["a"], document["stability"])
    return None


def step_of_a5(out):
    """None when the CSV is the step response of a = 5, b = c = 1, d = 0:
    y = (e^5t - 1) / 5, where a = -1 would give 1 - e^-t."""
    lines = out.splitlines()
    if lines[0] != "t,y1/u1" or len(lines) != 4:
        return "not the CSV of one channel at 3 times"
    for line in lines[1:]:
        t, y = (float(v) for v in line.split(","))
        if abs(y - math.expm1(5 * t) / 5) > 1e-9 * max(1.0, abs(y)):
            return "y(%g) = %g, not (e^5t - 1) / 5" % (t, y)
    return None


# stdout is the text exactly, or a function of it that says what is wrong;
# memory: whether the run's address space is limited.
Row = collections.namedtuple("Row", "what tool args status out err memory")


def rows():
    table = []
    step = ["--step", "--data", "--points", "3", "--time", "1"]
    for tool, before in (("show", []), ("plot", step)):
        def row(what, args, status, err, out="", memory=True, tool=tool, before=before):
            table.append(Row(what, tool, before + args, status, out,
                             "".join("zorvante-%s: %s\n" % (tool, e) for e in err), memory))
        for name in ("pipe.mat", "folder.mat", "/dev/zero"):
            row("%s named as the MAT-file" % name, [name], 1, [name + ": not a regular file"])
        row("a cell of 2^31 - 1 elements in 184 bytes", ["cell.mat"], 1,
            ["cell.mat: variable 1 'c' claims more elements than the file can hold"], memory=False)
        row("three such cells", ["cells.mat"], 1,
            ["cells.mat: variable 1 'c' claims more elements than the file can hold"],
            memory=False)
        listed = "a: 0x0 double\n   []\n" if tool == "show" else ""
        row("b and d of 2^31 - 1 columns in 88 bytes", ["wide.mat"], 1,
            ["wide.mat: variable 2 'b' is 0x2147483647, larger than the file can hold"], listed)
        row("negative columns", ["negative.mat"], 1,
            ["negative.mat: variable 2 'b' has a negative size: 0x-1"], listed)
        row("150 million zeros compressed", ["zeros.mat"], 1,
            ["zeros.mat: variable 1 'z' holds 150000000 elements; compressed variables may hold "
             "67108864 in all"])
    note = "twice.mat: variable a appears 2 times; the last one is used"
    table.append(Row("a variable twice: the last holds", "show", ["--json", "twice.mat"], 0,
                     unstable_json, "zorvante-show: %s\n" % note, True))
    table.append(Row("a variable twice: the last holds", "plot", step + ["twice.mat"], 0,
                     step_of_a5, "zorvante-plot: %s\n" % note, True))
    return table


def limits(program, memory):
    limit_address_space = memory and not sanitized(program)

    def setup():
        resource.setrlimit(resource.RLIMIT_CPU, (CPU, CPU))
        if limit_address_space:
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
    return setup


def run_row(programs, work, row):
    """None when the row holds, else what went wrong; and the processor time."""
    command = [programs[row.tool]] + row.args
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    process = subprocess.Popen(command, cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=limits(programs[row.tool], row.memory),
                               start_new_session=True)
    try:
        got_out, got_err = process.communicate(timeout=WALL)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return "still running after %d s" % WALL, None
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    got = (process.returncode, got_out.decode("latin-1"), got_err.decode("latin-1"))
    out = row.out
    wrong_out = out(got[1]) if callable(out) else (None if got[1] == out else "differs")
    if got[0] != row.status or got[2] != row.err or wrong_out:
        return "expected status %d, stderr %r, stdout %s\n       got status %d, stderr %r, " \
               "stdout %r" % (row.status, row.err, wrong_out or "as given", got[0], got[2],
                              got[1][:300]), cpu
    return None, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--show", required=True)
    parser.add_argument("--plot", required=True)
    args = parser.parse_args()
    programs = {"show": os.path.abspath(args.show), "plot": os.path.abspath(args.plot)}
    failures = 0
    with scratch("hostile") as work:
        start = time.monotonic()
        sizes = make_files(work)
        print("files made in %.1f s: %s" % (time.monotonic() - start, ", ".join(
            "%s %d bytes" % item for item in sorted(sizes.items()))))
        for row in rows():
            problem, cpu = run_row(programs, work, row)
            label = "%s %s (%s)" % (row.tool, " ".join(row.args), row.what)
            spent = "" if cpu is None else ", %.2f s of processor time" % cpu
            if problem:
                failures += 1
                print("FAIL %s%s: %s" % (label, spent, problem))
            else:
                print("ok %s%s" % (label, spent))
    print("%d of %d rows failed" % (failures, len(rows())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
