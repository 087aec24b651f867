#!/usr/bin/env python3
"""Kills zorvante at random moments while it writes a large MAT-file.

Each run turns the largest diagram the language allows (a MAT-file of 2.3 MB)
into out.mat, in a folder where out.mat either holds an older file or does
not exist, and is sent SIGTERM, SIGINT, SIGHUP or SIGKILL (in turn) after a
random delay within the time a whole run takes. Afterwards out.mat must be
the older file, the new one whole, or (when there was none) absent; nothing
else may be left in the folder; and the run must have ended either normally
or by that very signal. Runs killed after the banner, that is during the
generation and the write, are counted: too few of them would mean the check
never reached the write.

A file size limit set in a real shell (`ulimit -f`, SIGXFSZ at its default
action) must make the write fail with its reason and leave the same things.

Usage: kill_runs.py --zorvante PROGRAM --diagram DIAGRAM [--runs N] [--seed N]
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGKILL]
BANNER = "ZORVANTE - Block diagram input for MATLAB\n"
GENERATED = "Generated state equations in file out.mat\n"
# An older MAT-file: one record "a" of 1x1, different from anything new.
OLD = (b"\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0a\0" + b"\0\0\0\0\0\0\xf0\x3f")
# Share of the runs that must be killed during generation and the write.
MIN_KILLED_WRITING = 0.05


class Failure(Exception):
    pass


def default_signals():
    """A shell gives the program every signal at its default action."""
    for sig in SIGNALS[:3] + [signal.SIGXFSZ]:
        signal.signal(sig, signal.SIG_DFL)


def start(zorvante, work, command=None):
    return subprocess.Popen(command or [zorvante, "big.dia", "out.mat"], cwd=work,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, preexec_fn=default_signals)


def reference(zorvante, work):
    """The bytes of the new MAT-file and the longest of a few whole runs."""
    longest = 0.0
    for _ in range(5):
        began = time.monotonic()
        run = start(zorvante, work)
        out, _ = run.communicate(timeout=60)
        longest = max(longest, time.monotonic() - began)
        if run.returncode != 1 or not out.decode().endswith(GENERATED):
            raise Failure("a whole run failed: status %d, %r" % (run.returncode, out))
    with open(os.path.join(work, "out.mat"), "rb") as f:
        new = f.read()
    os.unlink(os.path.join(work, "out.mat"))
    return new, longest


def prepare(work, existing):
    target = os.path.join(work, "out.mat")
    if existing:
        with open(target, "wb") as f:
            f.write(OLD)
    elif os.path.exists(target):
        os.unlink(target)


def check_folder(work, existing, new, what):
    left = sorted(set(os.listdir(work)) - {"big.dia", "out.mat"})
    if left:
        raise Failure("%s: left behind %s" % (what, left))
    target = os.path.join(work, "out.mat")
    if not os.path.exists(target):
        if existing:
            raise Failure("%s: the older out.mat is gone" % what)
        return None
    with open(target, "rb") as f:
        data = f.read()
    if data == new:
        return "new"
    if existing and data == OLD:
        return "old"
    raise Failure("%s: out.mat is neither the older file nor the new one (%d bytes)" % (
        what, len(data)))


def killed_run(zorvante, work, new, sig, existing, delay):
    prepare(work, existing)
    run = start(zorvante, work)
    time.sleep(delay)
    # The run is not waited for yet, so its process id cannot be reused.
    run.send_signal(sig)
    out, err = run.communicate(timeout=60)
    what = "%s after %.2f ms (%s out.mat)" % (
        signal.Signals(sig).name, delay * 1000, "older" if existing else "no")
    if run.returncode not in (1, -sig):
        raise Failure("%s: status %d, stderr %r" % (what, run.returncode, err))
    out = out.decode("latin-1")
    found = check_folder(work, existing, new, what)
    if run.returncode == 1 and (not out.endswith(GENERATED) or found != "new"):
        raise Failure("%s: ended normally without the new file: %r" % (what, out))
    return run.returncode == -sig and out.startswith(BANNER)


def size_limited_run(zorvante, work, new, existing):
    """The user's shell with a file size limit far below the MAT-file."""
    prepare(work, existing)
    run = start(zorvante, work,
                ["/bin/sh", "-c", 'ulimit -f 1024 && exec "$0" big.dia out.mat', zorvante])
    out, err = run.communicate(timeout=60)
    what = "ulimit -f (%s out.mat)" % ("older" if existing else "no")
    expected = ("//ERROR: Cannot write MAT-file out.mat: File too large\n"
                "State equations could not be generated\n  shucks!\n")
    if run.returncode != 1 or not out.decode("latin-1").endswith(expected) or err:
        raise Failure("%s: status %d, stdout %r, stderr %r" % (what, run.returncode, out, err))
    if check_folder(work, existing, new, what) == "new":
        raise Failure("%s: out.mat was written" % what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--diagram", required=True)
    parser.add_argument("--runs", type=int, default=400)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    zorvante = os.path.abspath(args.zorvante)
    with open(args.diagram, "rb") as f:
        diagram = f.read()
    try:
        with tempfile.TemporaryDirectory(prefix="zorvante-kill-") as work:
            with open(os.path.join(work, "big.dia"), "wb") as f:
                f.write(diagram)
            new, longest = reference(zorvante, work)
            for existing in (True, False):
                size_limited_run(zorvante, work, new, existing)
            writing = 0
            for i in range(args.runs):
                sig = SIGNALS[i % len(SIGNALS)]
                existing = (i // len(SIGNALS)) % 2 == 0
                if killed_run(zorvante, work, new, sig, existing, rng.uniform(0, longest)):
                    writing += 1
            if writing < MIN_KILLED_WRITING * args.runs:
                raise Failure("only %d of %d runs were killed during the generation" % (
                    writing, args.runs))
    except Failure as e:
        print("FAIL (seed %d): %s" % (seed, e))
        return 1
    print("ok: %d runs of %.1f ms at most, %d killed during the generation (seed %d)" % (
        args.runs, longest * 1000, writing, seed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
