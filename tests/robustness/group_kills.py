#!/usr/bin/env python3
"""Kills zorvante's whole process group with SIGKILL while it replaces a
MAT-file, as `timeout -s KILL 0.003 zorvante d.dia out.mat` does, and counts
what is left: stray temporary files (.zorvante-*) beside out.mat, and torn
targets (an out.mat that is neither the older file nor the new one whole).

Each run goes through timeout(1) itself, which makes its own process group
and kills it whole. The delays follow the moment the MAT-file is named, a
little before a whole run ends (it then prints its last line and ends): they
start from the slowest of three whole runs, and a run that ended shortens the
next delay, a killed one lengthens it, so that about one run in five ends by
itself and the kills fall around the rename. The steps are large enough to
follow a machine whose load changes within a round (a sanitizer build beside
other tests on two cores), and the share small enough that a round of 60 runs
in which none ends, or most do, means the delays lost the end. This script is the
reaper of every process it starts or orphans, and waits for all of them
before it looks at the folder: a process that outlives the kill and names
the file a moment later is no fault.

Rounds: as the harness's user; as an ordinary user (setpriv, when the harness
is root); and in a mount namespace without /proc (unshare -m, when the
machine allows it), as both. Without /proc an ordinary user's replacement
goes through a named temporary, which a kill may leave (the documented
case): that round checks only the targets, and its strays are counted, not
failed.

With --report, to measure, the counts are printed and never fail, and a
round is added whose kills reach every process: zorvante runs as the first
process of a PID namespace of its own, which the kernel empties with SIGKILL
when that process is killed, as a kill of a whole cgroup would. Those kills
may leave the complete temporary: the documented case.

Usage: group_kills.py --zorvante PROGRAM --diagram DIAGRAM [--runs N]
                      [--report] [--seed N]
  --runs N   runs of each round (default 250)
"""

import argparse
import ctypes
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from zorvante_testing.cases import sanitized

PR_SET_CHILD_SUBREAPER = 36
ORDINARY_ID = 65534
# An older MAT-file: one record "a" of 1x1, different from anything new.
OLD = b"\0\0\0\0\1\0\0\0\1\0\0\0\0\0\0\0\2\0\0\0a\0" + b"\0\0\0\0\0\0\xf0\x3f"
SKIPPED = 77
# The share of the runs that end by themselves, to which the delays settle;
# and the step by which a delay changes.
ENDED = 0.2
STEP = 0.1
# Whole runs timed before the kills; the slowest sets the first delay.
TIMED = 3


def become_reaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def reap_all():
    """Waits for every process left, the orphans that came to this one too."""
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            return


def drop_privileges():
    os.setgroups([])
    os.setgid(ORDINARY_ID)
    os.setuid(ORDINARY_ID)


class Round:
    def __init__(self, zorvante, work, ordinary, wrapper):
        self.work = work
        self.ordinary = ordinary
        self.command = wrapper + [zorvante, "d.dia", "out.mat"]
        self.target = os.path.join(work, "out.mat")

    def run(self, delay):
        """One run killed after `delay` seconds (or with a delay of None, run
        to the end); True when it ended by itself."""
        command = self.command if delay is None else [
            "timeout", "-s", "KILL", "%.6f" % delay] + self.command
        done = subprocess.run(command, cwd=self.work, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=drop_privileges if self.ordinary else None)
        reap_all()
        return done.returncode == 1

    def prepare(self):
        with open(self.target, "wb") as f:
            f.write(OLD)
        if self.ordinary:
            os.chown(self.target, ORDINARY_ID, ORDINARY_ID)

    def left(self, new):
        """The stray temporaries, removed, and whether the target is torn."""
        strays = [e for e in os.listdir(self.work) if e not in ("d.dia", "out.mat")]
        for name in strays:
            os.unlink(os.path.join(self.work, name))
        with open(self.target, "rb") as f:
            data = f.read()
        return strays, data not in (OLD, new)


def run_round(name, zorvante, diagram, ordinary, runs, rng, wrapper=()):
    """The counts of one round: runs, killed runs, strays, torn targets."""
    with tempfile.TemporaryDirectory(prefix="zorvante-group-kill-") as work:
        os.chmod(work, 0o755)
        program = os.path.join(work, "zorvante")
        shutil.copy(zorvante, program)
        work = os.path.join(work, "run")
        os.mkdir(work)
        if ordinary:
            os.chown(work, ORDINARY_ID, ORDINARY_ID)
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(diagram)
        rounds = Round(program, work, ordinary, list(wrapper))
        delay = 0
        for _ in range(TIMED):
            rounds.prepare()
            began = time.monotonic()
            if not rounds.run(None):
                raise RuntimeError("%s: a whole run failed" % name)
            delay = max(delay, time.monotonic() - began)
        with open(rounds.target, "rb") as f:
            new = f.read()
        killed = strays = torn = 0
        for _ in range(runs):
            rounds.prepare()
            ended = rounds.run(delay * rng.uniform(0.95, 1.05))
            killed += not ended
            delay = max(1e-4, delay * (1 - STEP * (1 - ENDED) if ended else 1 + STEP * ENDED))
            left, broken = rounds.left(new)
            strays += len(left)
            torn += broken
        return {"round": name, "runs": runs, "killed": killed, "strays": strays, "torn": torn}


def proc_can_go(zorvante):
    """Why a mount namespace without /proc cannot be made here, or None."""
    if sanitized(zorvante):
        return "a sanitizer build needs /proc (LeakSanitizer reads it at the end of a run)"
    if shutil.which("unshare") is None:
        return "no unshare(1)"
    probe = subprocess.run(["unshare", "-m", "sh", "-c", "umount -l /proc && test ! -e /proc/self"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return None if probe.returncode == 0 else "unshare -m cannot unmount /proc here"


def inside_without_proc(argv):
    """Runs this script again in a new mount namespace whose /proc is gone."""
    script = ("umount -l /proc && exec \"$0\" \"$@\"")
    return subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                           sys.executable, os.path.abspath(__file__), "--without-proc"] + argv
                          ).returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--diagram", required=True)
    parser.add_argument("--runs", type=int, default=250)
    parser.add_argument("--report", action="store_true")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--without-proc", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if shutil.which("timeout") is None:
        print("skipped: no timeout(1)")
        return SKIPPED
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    zorvante = os.path.abspath(args.zorvante)
    with open(args.diagram, "rb") as f:
        diagram = f.read()
    become_reaper()
    root = os.geteuid() == 0
    where = "without /proc" if args.without_proc else "with /proc"
    # (name, as an ordinary user, whether strays are a fault, command before zorvante's)
    rounds = [("%s, %s" % (where, "root" if root else "own user"), False, True, [])]
    if root:
        rounds.append(("%s, ordinary user" % where, True, not args.without_proc, []))
    if root and args.report:
        rounds.append(("%s, root, every process killed" % where, False, False,
                       ["unshare", "--pid", "--fork"]))
    failures = []
    for name, ordinary, strict, wrapper in rounds:
        counts = run_round(name, zorvante, diagram, ordinary, args.runs, rng, wrapper)
        print("%(round)s: %(runs)d group kills, %(killed)d before the end: "
              "%(strays)d stray temporaries, %(torn)d torn targets" % counts)
        if counts["torn"] or (strict and counts["strays"]):
            failures.append(name)
        # Kills that all came too early or too late would miss the rename.
        if counts["killed"] == args.runs or counts["killed"] < args.runs // 2:
            failures.append("%s: the kills missed the end of the runs" % name)
    status = 0 if args.report or not failures else 1
    if not args.without_proc:
        reason = proc_can_go(zorvante)
        if reason is not None:
            print("skipped the rounds without /proc: %s" % reason)
        else:
            sys.stdout.flush()
            argv = ["--zorvante", zorvante, "--diagram", os.path.abspath(args.diagram),
                    "--runs", str(args.runs), "--seed", str(rng.randrange(1 << 30))]
            status = max(status, inside_without_proc(argv + (["--report"] if args.report else [])))
    if failures:
        print("FAIL (seed %d): %s" % (seed, "; ".join(failures)))
    return status


if __name__ == "__main__":
    sys.exit(main())
