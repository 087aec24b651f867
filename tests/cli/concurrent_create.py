#!/usr/bin/env python3
"""Starts twenty runs of zorvante at once on the same diagram name, which does
not exist yet, and does so again and again. Each run finds the name missing
and creates it, or finds it made a moment ago by another run; either way it
reads the empty file and says so. None may meet a fatal error.

Usage: concurrent_create.py --zorvante PROGRAM [--rounds N]
"""

import argparse
import os
import sys
import tempfile

RUNS = 20
EXPECTED = b"// File is empty or doesn't exist\n"


def start(zorvante, work, outputs, k, gate):
    """Forks run k, which waits at the gate, then becomes zorvante."""
    pid = os.fork()
    if pid:
        return pid
    try:
        os.close(gate[1])
        os.read(gate[0], 1)  # returns once every run is forked
        os.chdir(work)
        for fd, name in ((1, "%d.out" % k), (2, "%d.err" % k)):
            os.dup2(os.open(os.path.join(outputs, name), os.O_WRONLY | os.O_CREAT, 0o644), fd)
        os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
        os.execv(zorvante, [zorvante, "new.dia", "out.mat"])
    finally:
        os._exit(127)


def round_of_runs(zorvante, work, outputs):
    gate = os.pipe()
    pids = [start(zorvante, work, outputs, k, gate) for k in range(RUNS)]
    # All runs leave the gate together when its last writer closes it.
    os.close(gate[1])
    os.close(gate[0])
    problems = []
    for k, pid in enumerate(pids):
        status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])
        with open(os.path.join(outputs, "%d.out" % k), "rb") as f:
            out = f.read()
        with open(os.path.join(outputs, "%d.err" % k), "rb") as f:
            err = f.read()
        if status != 0 or out != EXPECTED or err:
            problems.append("status %d, stdout %r, stderr %r" % (status, out, err))
    left = sorted(os.listdir(work))
    if left != ["new.dia"] or os.path.getsize(os.path.join(work, "new.dia")) != 0:
        problems.append("the folder holds %r" % left)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--rounds", type=int, default=50)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    for n in range(args.rounds):
        with tempfile.TemporaryDirectory(prefix="zorvante-concurrent-") as work, \
                tempfile.TemporaryDirectory(prefix="zorvante-outputs-") as outputs:
            problems = round_of_runs(zorvante, work, outputs)
        if problems:
            print("FAIL in round %d of %d:\n  %s" % (n + 1, args.rounds, "\n  ".join(problems)))
            return 1
    print("ok: %d rounds of %d runs at once" % (args.rounds, RUNS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
