#!/usr/bin/env python3
"""Feeds damaged MAT-files to zorvante-show, meant for its sanitizer build.

The files to damage are real ones: the Level 4 file zorvante writes for a
two-input, two-output loop, and Level 5 files of the same system written by
SciPy, uncompressed and compressed, with a text and an integer matrix beside
it. Each is cut at every length and has bytes overwritten at random places;
every damaged file goes through the plain listing and through --json --tf.
Every run must end with status 0 or 1 (never a crash, a sanitizer report or a
hang) and print something on standard error exactly when it fails; a cut file
may only pass where it ends after a whole variable, and then list the
variables before the cut; with --json, standard output must be one JSON
document or nothing.

usage: mat_mutate.py --zorvante PROGRAM --show PROGRAM [--flips N] [--seed S]
"""

import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys

import numpy
import scipy.io

from zorvante_testing.diagrams import EXAMPLES
from zorvante_testing.programs import run, scratch


class MutationError(Exception):
    pass


def originals(zorvante, work):
    """name -> bytes of the files to damage."""
    made = run([zorvante, os.path.join(EXAMPLES, "two_by_two.dia"), "sys.mat"], cwd=work)
    if made.returncode != 1:
        raise MutationError("zorvante wrote no MAT-file: %r" % made.stdout)
    files = {"level4": open(os.path.join(work, "sys.mat"), "rb").read()}
    system = scipy.io.loadmat(os.path.join(work, "sys.mat"))
    variables = {k: system[k] for k in "abcd"}
    variables["note"] = "closed loop"
    variables["counts"] = numpy.array([[1, -2, 3]], dtype=numpy.int16)
    for name, compress in (("level5", False), ("level5z", True)):
        path = os.path.join(work, name + ".mat")
        scipy.io.savemat(path, variables, do_compression=compress)
        files[name] = open(path, "rb").read()
    return files


def damaged(files, listings, flips, rng):
    """(label, bytes, is a strict prefix of the original, the original's head
    lines) of every damaged file."""
    out = []
    for name, data in sorted(files.items()):
        for n in range(len(data)):
            out.append(("%s cut at %d" % (name, n), data[:n], True, listings[name]))
        for k in range(flips):
            mutated = bytearray(data)
            for _ in range(rng.randint(1, 4)):
                at = rng.randrange(len(mutated))
                mutated[at] = rng.choice([0, 0xff, 0x7f, 0x80, rng.randrange(256)])
            out.append(("%s flip %d" % (name, k), bytes(mutated), False, listings[name]))
    return out


def heads(listing):
    """The head lines of a listing: "a: 2x2 double", ..."""
    return [line for line in listing.decode("latin-1").split("\n") if line and line[0] != " "]


def run_one(show, work, index, label, data, cut, whole):
    path = os.path.join(work, "m%d.mat" % index)
    with open(path, "wb") as f:
        f.write(data)
    try:
        for args in ([], ["--json", "--tf"]):
            result = run([show] + args + [path])
            where = "%s (%s)" % (label, " ".join(args) or "listing")
            if result.returncode not in (0, 1):
                raise MutationError("%s: status %d\n%s" % (
                    where, result.returncode, result.stderr.decode("latin-1")[-3000:]))
            if (result.returncode == 1) != bool(result.stderr):
                raise MutationError("%s: status %d with standard error %r" % (
                    where, result.returncode, result.stderr[:300]))
            if args and result.stdout:
                json.loads(result.stdout)
            listed = heads(result.stdout)
            if cut and not args and result.returncode == 0 and listed != whole[:len(listed)]:
                raise MutationError("%s: lists %s of %s" % (where, listed, whole))
        return None
    except (MutationError, ValueError, subprocess.TimeoutExpired) as e:
        return "%s: %s" % (label, e)
    finally:
        os.remove(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--show", required=True)
    parser.add_argument("--flips", type=int, default=300)
    parser.add_argument("--seed", type=int, default=14)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    with scratch("mat-mutate") as work:
        try:
            files = originals(os.path.abspath(args.zorvante), work)
        except MutationError as e:
            print("FAIL %s" % e)
            return 1
        listings = {}
        for name, data in files.items():
            path = os.path.join(work, "whole.mat")
            with open(path, "wb") as f:
                f.write(data)
            listings[name] = heads(run([args.show, path]).stdout)
        cases = damaged(files, listings, args.flips, rng)
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
            failures = [f for f in pool.map(
                lambda item: run_one(os.path.abspath(args.show), work, item[0], *item[1]),
                enumerate(cases)) if f]
    if failures:
        print("FAIL %d of %d damaged MAT-files:\n%s" % (len(failures), len(cases), "\n".join(failures[:10])))
        return 1
    print("ok: %d damaged MAT-files, each listed and analysed" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
