#!/usr/bin/env python3
"""How the runs of zorvante-show, zorvante-plot and zorvante-dot end when
their output cannot reach its reader or their memory runs out, each as one
table of runs:

  - standard output /dev/full, closed, or a pipe nobody reads (SIGPIPE
    ignored, as some shells and daemons leave it), for every tool and every
    kind of output: the listing, --tf, --json, CSV, the line naming a
    picture, a DOT graph, --help and --version. Exactly one line on standard
    error, "PROGRAM: cannot write standard output: REASON", and status 1;
  - memory running out, under an address space limit (`ulimit -v`) a few MiB
    above what the tool needs to start: exactly "PROGRAM: out of memory" and
    status 1, never std::bad_alloc's abort. The limit is found here, for the
    tool as it is built on this machine. A sanitizer build cannot run under
    such a limit; these runs are then skipped, and say so;
  - a plot of 100,000 points for each of 4,000 inputs, 3.2 GB a matrix:
    refused before it allocates, with what would fit, status 1 (under a 1 GiB
    limit but in a sanitizer build, so that a tool that tries anyway fails at
    once rather than takes the machine's memory).

usage: check_run_failures.py --show PROGRAM --plot PROGRAM --dot PROGRAM
"""

import argparse
import os
import resource
import signal
import struct
import subprocess
import sys

from zorvante_testing.programs import scratch

FULL = "No space left on device"
CLOSED = "Bad file descriptor"
NOBODY_READS = "Broken pipe"
# What a tool may take beyond what it needs to start, under the limit.
MARGIN = 8 << 20
GIB = 1 << 30


def level4(name, rows, cols, values):
    return (struct.pack("<5i", 0, rows, cols, 0, len(name) + 1) + name.encode() + b"\0" +
            struct.pack("<%dd" % len(values), *values))


def system_file(inputs):
    """x' = -x + u1 + ... + um, y = x: one state, one output, `inputs` inputs."""
    return (level4("a", 1, 1, [-1.0]) + level4("b", 1, inputs, [1.0] * inputs) +
            level4("c", 1, 1, [1.0]) + level4("d", 1, inputs, [0.0] * inputs))


def make_files(work):
    files = {
        "sys.mat": system_file(2),
        "wide150.mat": system_file(150),
        "wide4000.mat": system_file(4000),
        "loop.dia": b"INPUT U1\nINPUT U2\nSUMMER S + U1 + U2\nFUNCTION F S\nPOLE -1\nOUTPUT Y F\n",
        # Some 14 MiB, under the 16 MiB a diagram may have: read whole, it
        # takes more memory than the margin.
        "big.dia": b"INPUT U\nOUTPUT Y U\n" + (b"* " + b"x" * 70 + b"\n") * 200000,
    }
    for name, data in files.items():
        with open(os.path.join(work, name), "wb") as f:
            f.write(data)


def output_rows():
    """(tool, arguments, standard input) of every kind of output."""
    rows = [("show", ["sys.mat"]), ("show", ["--long", "--diagram", "loop.dia", "sys.mat"]),
            ("show", ["--tf", "sys.mat"]), ("show", ["--json", "sys.mat"]),
            ("show", ["--json", "--tf", "sys.mat"]),
            ("plot", ["--step", "--data", "sys.mat"]), ("plot", ["--bode", "--data", "sys.mat"]),
            # Megabytes: the output fails long before the end.
            ("plot", ["--step", "--data", "--points", "100000", "sys.mat"]),
            ("plot", ["--step", "-o", "picture.svg", "sys.mat"]),
            ("dot", ["loop.dia"])]
    rows = [(tool, args, None) for tool, args in rows] + [("dot", ["-"], "loop.dia")]
    for tool in ("show", "plot", "dot"):
        rows += [(tool, ["--help"], None), (tool, ["--version"], None)]
    return rows


def run(command, work, stdin=None, stdout=None, limit=None, pipe_ignored=False):
    def setup():
        if pipe_ignored:
            signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    source = open(os.path.join(work, stdin), "rb") if stdin else subprocess.DEVNULL
    try:
        return subprocess.run(command, cwd=work, stdin=source, stdout=stdout,
                              stderr=subprocess.PIPE, preexec_fn=setup, timeout=120)
    finally:
        if stdin:
            source.close()


def lost_output_run(program, args, work, stdin, where):
    """The finished run with its standard output `where`: full, closed or unread."""
    if where == FULL:
        with open("/dev/full", "wb") as full:
            return run([program] + args, work, stdin, stdout=full)
    if where == CLOSED:
        # As a shell closes it: `PROGRAM ... >&-`.
        return run(["/bin/sh", "-c", 'exec "$0" "$@" >&-', program] + args, work, stdin)
    reader, writer = os.pipe()
    os.close(reader)
    try:
        return run([program] + args, work, stdin, stdout=writer, pipe_ignored=True)
    finally:
        os.close(writer)


def check_lost_output(programs, work):
    failures, count = [], 0
    for tool, args, stdin in output_rows():
        for where in (FULL, CLOSED, NOBODY_READS):
            count += 1
            result = lost_output_run(programs[tool], args, work, stdin, where)
            want = (1, "zorvante-%s: cannot write standard output: %s\n" % (tool, where))
            got = (result.returncode, result.stderr.decode("latin-1"))
            if got != want:
                failures.append("zorvante-%s %s, output %s: expected %r, got %r" % (
                    tool, " ".join(args), where, want, got))
    return failures, count


def sanitized(program):
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def starting_size(program, work):
    """The smallest address space limit, to a MiB, under which `program
    --version` runs."""
    low, high = 1, 1024
    while high - low > 1:
        middle = (low + high) // 2
        result = run([program, "--version"], work, stdout=subprocess.DEVNULL,
                     limit=middle << 20)
        if result.returncode == 0:
            high = middle
        else:
            low = middle
    return high << 20


def check_memory(programs, work):
    failures, count = [], 0
    limited = not any(sanitized(p) for p in programs.values())
    if not limited:
        print("skipped the runs out of memory: an address space limit in a sanitizer build")
    else:
        rows = [("show", ["--diagram", "big.dia", "sys.mat"]), ("dot", ["big.dia"]),
                ("plot", ["--step", "--diagram", "big.dia", "--data", "sys.mat"]),
                # 150 inputs of 100,000 points: 120 MB a matrix, within the
                # plot's bound; a picture of the 16 panels it may have, 13 MB.
                ("plot", ["--step", "--points", "100000", "--data", "wide150.mat"]),
                ("plot", ["--bode", "--points", "100000", "-o", "wide.png", "wide150.mat"] +
                 [arg for k in range(1, 17) for arg in ("--channel", "y1/u%d" % k)])]
        sizes = {}
        for tool, args in rows:
            count += 1
            if tool not in sizes:
                sizes[tool] = starting_size(programs[tool], work)
            result = run([programs[tool]] + args, work, stdout=subprocess.PIPE,
                         limit=sizes[tool] + MARGIN)
            want = (1, b"", "zorvante-%s: out of memory\n" % tool)
            got = (result.returncode, result.stdout, result.stderr.decode("latin-1"))
            if got != want:
                failures.append("zorvante-%s %s under %d MiB: expected %r, got %r" % (
                    tool, " ".join(args), (sizes[tool] + MARGIN) >> 20, want, got))
        if os.path.exists(os.path.join(work, "wide.png")):
            failures.append("a picture was written although memory ran out")

    count += 1
    result = run([programs["plot"], "--step", "--points", "100000", "--data", "wide4000.mat"],
                 work, stdout=subprocess.PIPE, limit=GIB if limited else None)
    want = (1, b"", "zorvante-plot: wide4000.mat: 100000 points for each of 4000 channels are "
            "more numbers than a plot may have (16777216); --points 4194 at most\n")
    got = (result.returncode, result.stdout, result.stderr.decode("latin-1"))
    if got != want:
        failures.append("a plot of 4000 inputs: expected %r, got %r" % (want, got))
    return failures, count


def main():
    parser = argparse.ArgumentParser()
    for tool in ("show", "plot", "dot"):
        parser.add_argument("--" + tool, required=True)
    args = parser.parse_args()
    programs = {tool: os.path.abspath(getattr(args, tool)) for tool in ("show", "plot", "dot")}
    with scratch("run-failures") as work:
        make_files(work)
        failures, count = check_lost_output(programs, work)
        more, more_count = check_memory(programs, work)
    failures += more
    count += more_count
    for failure in failures:
        print("FAIL " + failure)
    print("%d of %d runs right" % (count - len(failures), count))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
