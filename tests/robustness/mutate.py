#!/usr/bin/env python3
"""Black-box mutation run: takes every diagram of examples/ and of the
end-to-end cases that the program accepts, mutates its bytes (bit flips,
truncation, duplicated and dropped lines, huge numbers, NUL and 1A hex bytes,
CR-only and mixed line ends, lines around the 130-character limit, swapped
keywords, names and signs), runs the program on each mutant and requires:

  - no signal and no sanitizer report, exit status 0, 1 or 2;
  - standard error empty, except the fatal text with status 2;
  - a MAT-file exactly when the status is 1 and the last line is
    "Generated state equations in file out.mat", and then four well-formed
    records a, b, c, d of one state-space model;
  - an accepted diagram that fails ends with the two failure lines;
  - the diagram file unchanged and nothing else left in the folder.

The mutants follow from --seed alone; the run stops early when --budget
seconds have passed. Failing inputs are saved with what went wrong.

usage: mutate.py --zorvante PROGRAM [--count N] [--budget S] [--seed N]
                 [--jobs N] [--failures DIR]
"""

import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import time

from zorvante_testing.diagrams import seed_diagrams
from zorvante_testing.matfile import MatFileError, read_mat
from zorvante_testing.programs import TIMEOUT, convert, new_folder, scratch

SANITIZER_MARKS = (b"Sanitizer", b"runtime error:", b"==ERROR", b"Direct leak")
GENERATED = b"Generated state equations in file out.mat\n"
NOT_GENERATED = b"State equations could not be generated\n  shucks!\n"
FATAL_END = b".\n** Processing terminated.\n"

KEYWORDS = [b"INPUT", b"OUTPUT", b"SUMMER", b"FUNCTION", b"CONSTANT", b"INTEGRATOR", b"ZERO",
            b"POLE", b"NUMPOLY", b"DENPOLY", b"NUMTAU", b"DENTAU", b"NUMQUAD", b"DENQUAD"]
NUMBER = re.compile(rb"(?<![A-Za-z0-9.])[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
NAME = re.compile(rb"(?<![A-Za-z0-9])[A-Za-z][A-Za-z0-9]*")
ODD_NUMBERS = [b"1e308", b"-1e308", b"1.7976931348623157e308", b"1e309", b"-1e400", b"1e999",
               b"1e-306", b"1e-307", b"1e-310", b"4.9e-324", b"1e-400", b"0", b"-0", b"0.0",
               b"1e300", b"99999999999999999999", b"65535", b"65536", b"-32769", b"2147483648",
               b"1e", b".", b"-", b"+.e5", b"0x10", b"nan", b"inf"]
ODD_BYTES = [0x00, 0x1A, 0x0D, 0x0A, 0x09, 0x20, 0x2A, 0x2B, 0x2D, 0x2E, 0x22, 0x7F, 0x80, 0xFF]


def lines_of(data):
    return data.splitlines(keepends=True) or [b""]


def flip_bits(rng, data):
    b = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(b))
        b[i] ^= 1 << rng.randrange(8)
    return bytes(b)


def odd_byte(rng, data):
    b = bytearray(data)
    i = rng.randrange(len(b))
    b[i] = rng.choice(ODD_BYTES) if rng.random() < 0.7 else rng.randrange(256)
    return bytes(b)


def truncate(rng, data):
    return data[:rng.randrange(len(data))]


def duplicate_line(rng, data):
    lines = lines_of(data)
    i = rng.randrange(len(lines))
    line = lines[i] if lines[i].endswith(b"\n") else lines[i] + b"\r\n"
    return b"".join(lines[:i + 1] + [line] * rng.randint(1, 11) + lines[i + 1:])


def drop_line(rng, data):
    lines = lines_of(data)
    del lines[rng.randrange(len(lines))]
    return b"".join(lines)


def swap_lines(rng, data):
    lines = lines_of(data)
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    lines[i], lines[j] = lines[j], lines[i]
    return b"".join(lines)


def odd_number(rng, data):
    found = list(NUMBER.finditer(data))
    if not found:
        return data + b"CONSTANT " + rng.choice(ODD_NUMBERS) + b"\r\n"
    m = rng.choice(found)
    return data[:m.start()] + rng.choice(ODD_NUMBERS) + data[m.end():]


def extra_numbers(rng, data):
    lines = lines_of(data)
    i = rng.randrange(len(lines))
    body = lines[i].rstrip(b"\r\n")
    extra = b" ".join(rng.choice(ODD_NUMBERS[:12]) for _ in range(rng.randint(1, 12)))
    lines[i] = body + b" " + extra + lines[i][len(body):]
    return b"".join(lines)


def insert_byte(rng, data, value):
    i = rng.randrange(len(data) + 1)
    return data[:i] + bytes([value]) + data[i:]


def insert_nul(rng, data):
    return insert_byte(rng, data, 0x00)


def insert_eof_mark(rng, data):
    return data + b"\x1a" if rng.random() < 0.5 else insert_byte(rng, data, 0x1A)


def cr_only(rng, data):
    return data.replace(b"\r\n", b"\r").replace(b"\n", b"\r")


def lf_only(rng, data):
    return data.replace(b"\r\n", b"\n")


def mixed_line_ends(rng, data):
    ends = [b"\r\n", b"\n", b"\r", b"\r\r\n", b"\n\r"]
    return b"".join(line.rstrip(b"\r\n") + rng.choice(ends) for line in lines_of(data))


def no_final_line_end(rng, data):
    return data.rstrip(b"\r\n")


def long_line(rng, data):
    """A line of 129 to 132 characters of text: a padded statement, a long
    comment, a long name or a long number."""
    lines = lines_of(data)
    i = rng.randrange(len(lines))
    body = lines[i].rstrip(b"\r\n")
    end = lines[i][len(body):] or b"\r\n"
    length = rng.choice([129, 130, 130, 131, 131, 132])
    kind = rng.randrange(4)
    if kind == 0:
        body = (body + b" " * length)[:length]
    elif kind == 1:
        body = (b"*" + b"x" * length)[:length]
    elif kind == 2:
        body = (b"INPUT " + b"N" * length)[:length]
    else:
        body = (b"CONSTANT 1." + b"0" * length)[:length]
    lines[i] = body + end
    return b"".join(lines)


def swap_keyword(rng, data):
    found = [m for k in KEYWORDS for m in re.finditer(rb"(?i)\b" + k + rb"\b", data)]
    if not found:
        return data
    m = rng.choice(found)
    word = rng.choice(KEYWORDS)
    if rng.random() < 0.3:
        word = word.lower()
    return data[:m.start()] + word + data[m.end():]


def swap_name(rng, data):
    names = [m for m in NAME.finditer(data)
             if m.group().upper() not in KEYWORDS]
    if len(names) < 2:
        return data
    m = rng.choice(names)
    other = rng.choice(names).group()
    return data[:m.start()] + other + data[m.end():]


def flip_sign(rng, data):
    signs = [m.start() for m in re.finditer(rb"(?<= )[-+](?= )", data)]
    if not signs:
        return data
    i = rng.choice(signs)
    return data[:i] + rng.choice([b"+", b"-", b"*", b"++", b""]) + data[i + 1:]


MUTATORS = [flip_bits, odd_byte, truncate, duplicate_line, drop_line, swap_lines, odd_number,
            extra_numbers, insert_nul, insert_eof_mark, cr_only, lf_only, mixed_line_ends,
            no_final_line_end, long_line, swap_keyword, swap_name, flip_sign]


def mutants(seeds, count, seed):
    """`count` distinct mutants, each one to three mutations of one seed diagram."""
    rng = random.Random(seed)
    made = []
    seen = set(seeds)
    attempts = 0
    while len(made) < count and attempts < 20 * count:
        attempts += 1
        data = rng.choice(seeds)
        steps = []
        for _ in range(rng.choice([1, 1, 1, 2, 2, 3])):
            mutator = rng.choice(MUTATORS)
            if data:
                data = mutator(rng, data)
            steps.append(mutator.__name__)
        if data not in seen:
            seen.add(data)
            made.append((data, "+".join(steps)))
    return made


def mat_problem(path):
    try:
        records = read_mat(path)
    except MatFileError as e:
        return str(e)
    if [r[0] for r in records] != ["a", "b", "c", "d"]:
        return "records %s" % [r[0] for r in records]
    (_, n, n2, _), (_, bn, nr, _), (_, nc, cn, _), (_, dc, dr, _) = records
    if n2 != n or bn != n or cn != n or dc != nc or dr != nr:
        return "record sizes do not form one state-space model"
    return None


def run_one(zorvante, base, data):
    """Runs the program on one diagram; returns (status, problem or None)."""
    folder = new_folder(base)
    try:
        try:
            result = convert(zorvante, folder, data)
        except subprocess.TimeoutExpired:
            return None, "no result within %d s" % TIMEOUT, b"", b""
        out, err, status = result.stdout, result.stderr, result.returncode
        problem = None
        mat = os.path.join(folder, "out.mat")
        generated = status == 1 and out.endswith(GENERATED)
        if status < 0:
            problem = "killed by signal %d" % -status
        elif any(mark in err for mark in SANITIZER_MARKS):
            problem = "sanitizer report"
        elif status not in (0, 1, 2):
            problem = "exit status %d" % status
        elif status == 2 and not (err.startswith(b"** ") and err.endswith(FATAL_END)):
            problem = "status 2 without the fatal text"
        elif status != 2 and err:
            problem = "standard error with status %d" % status
        elif status == 1 and not generated and not out.endswith(NOT_GENERATED):
            problem = "accepted without a result line"
        elif os.path.lexists(mat) != generated:
            problem = "MAT-file without success" if os.path.lexists(mat) else "success without MAT-file"
        elif generated and mat_problem(mat):
            problem = "MAT-file: " + mat_problem(mat)
        else:
            with open(os.path.join(folder, "d.dia"), "rb") as f:
                if f.read() != data:
                    problem = "diagram file changed"
            left = sorted(set(os.listdir(folder)) - {"d.dia", "out.mat"})
            if not problem and left:
                problem = "left behind: %s" % left
        return status, problem, out, err
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def run_batch(zorvante, base, batch):
    return [run_one(zorvante, base, data) for data, _ in batch]


def run_all(zorvante, base, inputs, jobs, deadline, batch_size=10):
    """Runs the inputs in order, `jobs` worker processes at a time, until done
    or the deadline; returns (input, status, problem, out, err) of each one run."""
    results = []
    pending = {}
    batches = (inputs[k:k + batch_size] for k in range(0, len(inputs), batch_size))
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        while True:
            while len(pending) < 2 * jobs and time.monotonic() < deadline:
                batch = next(batches, None)
                if batch is None:
                    break
                pending[pool.submit(run_batch, zorvante, base, batch)] = batch
            if not pending:
                break
            done, _ = concurrent.futures.wait(pending, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                batch = pending.pop(future)
                results += [(item,) + outcome for item, outcome in zip(batch, future.result())]
    return results


def save_failures(directory, failures):
    os.makedirs(directory, exist_ok=True)
    for k, ((data, steps), status, problem, out, err) in enumerate(failures):
        with open(os.path.join(directory, "mutant%03d.dia" % k), "wb") as f:
            f.write(data)
        with open(os.path.join(directory, "mutant%03d.txt" % k), "wb") as f:
            f.write(("%s (status %s, mutations %s)\n--- stdout\n" % (problem, status, steps)).encode())
            f.write(out + b"--- stderr\n" + err)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--count", type=int, default=6000)
    parser.add_argument("--budget", type=float, default=60.0)
    parser.add_argument("--seed", type=int, default=20240517)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--failures", default=None)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    start = time.monotonic()

    with scratch("mutate") as base:
        candidates = sorted(set(d for d in seed_diagrams() if d))
        checked = run_all(zorvante, base, [(d, "seed") for d in candidates], args.jobs,
                          float("inf"))
        bad_seeds = [r for r in checked if r[2]]
        seeds = sorted(r[0][0] for r in checked if r[1] == 1 and not r[2])
        if not seeds:
            print("FAIL mutation run: no accepted diagram to start from")
            return 1
        inputs = mutants(seeds, args.count, args.seed)
        results = run_all(zorvante, base, inputs, args.jobs, start + args.budget)

    failures = bad_seeds + [r for r in results if r[2]]
    statuses = collections.Counter(r[1] for r in results)
    generated = sum(1 for r in results if r[1] == 1 and r[3].endswith(GENERATED))
    print("mutation run: %d of %d mutants of %d accepted diagrams in %.1f s; status 0: %d, "
          "1: %d (%d MAT-files), 2: %d" % (
              len(results), len(inputs), len(seeds), time.monotonic() - start, statuses[0],
              statuses[1], generated, statuses[2]))
    if failures:
        if args.failures:
            save_failures(args.failures, failures)
        for (data, steps), status, problem, out, err in failures[:10]:
            print("FAIL %s (status %s, mutations %s): %r" % (problem, status, steps, data[:300]))
            print("  stderr: %r" % err[-2000:])
        print("%d failing inputs%s" % (len(failures), " saved in " + args.failures if args.failures else ""))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
