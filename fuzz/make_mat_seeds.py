#!/usr/bin/env python3
"""Writes the MAT-file fuzzer's seed corpus: small sound MAT-files of every
kind the tools' reader meets (Level 4 in both byte orders; Level 5 plain,
compressed and big-endian, with cells, structs, text, logical, integer,
sparse, complex, empty and three-dimensional arrays), and every file section
of the tools' end-to-end cases; one file each, named by the hash of its bytes.

usage: make_mat_seeds.py OUTDIR   (with tests/support on PYTHONPATH)
"""

import hashlib
import os
import struct
import sys

from zorvante_testing.cases import case_files
from zorvante_testing.matfile import (MI_DOUBLE, MI_INT8, MI_INT32, MI_UINT8, MX_CELL, MX_CHAR,
                                      MX_DOUBLE, MX_SPARSE, MX_STRUCT, compressed, double_matrix,
                                      element, level4_record, level5_header, matrix)

TOOL_CASES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools",
                          "cases")
MX_LOGICAL_FLAG = 0x0200
MX_COMPLEX_FLAG = 0x0800
MX_INT16, MX_UINT8 = 10, 9
MI_INT16 = 3


def system4(a=-2.0):
    return (level4_record("a", 1, 1, [a]) + level4_record("b", 1, 1, [1]) +
            level4_record("c", 1, 1, [1]) + level4_record("d", 1, 1, [0]))


def big_endian4(name, rows, cols, values, mopt=1000):
    return (struct.pack(">5i", mopt, rows, cols, 0, len(name) + 1) + name.encode() + b"\0" +
            struct.pack(">%dd" % len(values), *values))


def big_endian5(name, rows, cols, values):
    def el(mtype, data):
        return struct.pack(">II", mtype, len(data)) + data + b"\0" * (-len(data) % 8)
    body = (el(6, struct.pack(">II", MX_DOUBLE, 0)) + el(MI_INT32, struct.pack(">ii", rows, cols)) +
            el(MI_INT8, name.encode()) + el(MI_DOUBLE, struct.pack(">%dd" % len(values), *values)))
    return struct.pack(">II", 14, len(body)) + body


def system5():
    return (double_matrix("a", 2, 2, [0, -2, 1, -3]) + double_matrix("b", 2, 1, [0, 1]) +
            double_matrix("c", 1, 2, [1, 0]) + double_matrix("d", 1, 1, [0]))


def kinds5():
    """Variables of every kind the listing meets."""
    text = matrix("note", MX_CHAR, (1, 5), element(MI_UINT8, b"hello", small=False))
    flags = matrix("flags", MX_UINT8, (1, 3), element(MI_UINT8, b"\1\0\1"), flags=MX_LOGICAL_FLAG)
    counts = matrix("counts", MX_INT16, (1, 3), element(MI_INT16, struct.pack("<3h", 1, -2, 3)))
    sparse = matrix("sp", MX_SPARSE, (3, 2),
                    element(MI_INT32, struct.pack("<2i", 0, 2)) +
                    element(MI_INT32, struct.pack("<3i", 0, 1, 2)) +
                    element(MI_DOUBLE, struct.pack("<2d", 1.5, -2)), nzmax=2)
    complex_ = matrix("z", MX_DOUBLE, (1, 2),
                      element(MI_DOUBLE, struct.pack("<2d", 1, 2)) +
                      element(MI_DOUBLE, struct.pack("<2d", 3, -4)), flags=MX_COMPLEX_FLAG)
    cell = matrix("cl", MX_CELL, (1, 3),
                  double_matrix("", 1, 1, [7]) + struct.pack("<II", 14, 0) +
                  matrix("", MX_CELL, (1, 1), double_matrix("", 1, 2, [1, 2])))
    names = b"x".ljust(8, b"\0") + b"y".ljust(8, b"\0")
    struct_ = matrix("st", MX_STRUCT, (1, 1),
                     element(MI_INT32, struct.pack("<i", 8)) + element(MI_INT8, names) +
                     double_matrix("", 1, 1, [3]) +
                     matrix("", MX_CHAR, (1, 2), element(MI_UINT8, b"ok")))
    empty = double_matrix("e", 0, 3, [])
    cube = matrix("cube", MX_DOUBLE, (2, 1, 2), element(MI_DOUBLE, struct.pack("<4d", 1, 2, 3, 4)))
    return [text, flags, counts, sparse, complex_, cell, struct_, empty, cube]


def seeds():
    yield system4()
    yield system4() + level4_record("a", 1, 1, [5])
    yield (level4_record("note", 1, 2, [104, 105], mopt=1) +
           level4_record("z", 1, 1, [1], imag=[2]) + level4_record("e", 0, 2))
    yield (big_endian4("a", 1, 1, [-2]) + big_endian4("b", 1, 1, [1]) +
           big_endian4("c", 1, 1, [1]) + big_endian4("d", 1, 1, [0]))
    yield level5_header() + system5()
    yield level5_header() + b"".join(compressed(v) for v in (
        double_matrix("a", 1, 1, [-1]), double_matrix("b", 1, 1, [1]),
        double_matrix("c", 1, 1, [1]), double_matrix("d", 1, 1, [0])))
    yield level5_header() + b"".join(kinds5())
    yield level5_header() + b"".join(compressed(v) for v in kinds5())
    header = b"MATLAB 5.0 MAT-file, big-endian".ljust(116, b" ") + b"\0" * 8 + b"\1\0MI"
    yield header + big_endian5("a", 1, 1, [-2]) + big_endian5("b", 1, 1, [1])
    yield from case_files(TOOL_CASES)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    written = set()
    for data in seeds():
        name = hashlib.sha1(data).hexdigest()
        if data and name not in written:
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            written.add(name)
    print("%d seed MAT-files in %s" % (len(written), out))
    return 0 if written else 1


if __name__ == "__main__":
    sys.exit(main())
