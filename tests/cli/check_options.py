#!/usr/bin/env python3
"""zorvante's options before DIAGRAM, as one table: the status, standard
output and error, and the files left, of each command line.

Any number of options come first; the first argument that is none is
DIAGRAM, and what follows it is MATFILE (then ignored), whatever it looks
like; "--" ends the options and "-" is standard input; --help and --version
end the reading; anything else that starts with "-" is refused with the
usage, status 2, and nothing is created.

Usage: check_options.py --zorvante PATH --version VERSION
"""

import argparse
import os
import sys

from zorvante_testing.programs import run, scratch

LOOP = b"INPUT R\r\nSUMMER S + R - P\r\nFUNCTION P S\r\nPOLE -1\r\nOUTPUT Y P\r\n"
BANNER = "ZORVANTE - Block diagram input for MATLAB\nState equations of a linear block diagram\n\n"
USAGE = "@USAGE@"  # stands for the usage, as --help prints it

# args, standard input, status, stdout, stderr, the files afterwards (besides
# d.dia and -plant.dia, which are there before).
ROWS = [
    (["--no-limits", "d.dia"], None, 1, BANNER + "Generated state equations in file matlab.mat\n",
     "", ["matlab.mat"]),
    (["--no-limits", "--locations", "--names", "d.dia", "o.mat", "extra"], None, 1,
     BANNER + "Generated state equations in file o.mat\n", "", ["o.mat"]),
    (["--no-limits", "--", "-plant.dia", "--out.mat"], None, 1,
     BANNER + "Generated state equations in file --out.mat\n", "", ["--out.mat"]),
    (["--locations", "-", "o.mat"], LOOP, 1, BANNER + "Generated state equations in file o.mat\n",
     "", ["o.mat"]),
    # After DIAGRAM nothing is an option.
    (["d.dia", "--no-limits"], None, 1, BANNER + "Generated state equations in file --no-limits\n",
     "", ["--no-limits"]),
    (["--no-limits"], None, 0, "File name describing block diagram is missing\n", "", []),
    (["--locations", "--"], None, 0, "File name describing block diagram is missing\n", "", []),
    (["--no-limits", "new.dia"], None, 0, "// File is empty or doesn't exist\n", "", ["new.dia"]),
    (["--no-limits", "--help", "--bogus"], None, 0, USAGE, "", []),
    (["--locations", "-h"], None, 0, USAGE, "", []),
    (["--names", "--version", "d.dia"], None, 0, "zorvante @VERSION@\n", "", []),
    (["--no-limits=1", "d.dia"], None, 2, "", "zorvante: unknown option --no-limits=1\n" + USAGE,
     []),
    (["--no-limits", "--bogus", "new.dia"], None, 2, "",
     "zorvante: unknown option --bogus\n" + USAGE, []),
    (["--locations", "-L", "new.dia"], None, 2, "", "zorvante: unknown option -L\n" + USAGE, []),
    (["--no-limit", "new.dia"], None, 2, "", "zorvante: unknown option --no-limit\n" + USAGE, []),
    (["--bogus", "--help"], None, 2, "", "zorvante: unknown option --bogus\n" + USAGE, []),
    # --realisation takes its value either way; one that names none is refused.
    (["--realisation", "factors", "--names", "d.dia"], None, 1,
     BANNER + "Generated state equations in file matlab.mat\n", "", ["matlab.mat"]),
    (["--realisation=companion", "-", "o.mat"], LOOP, 1,
     BANNER + "Generated state equations in file o.mat\n", "", ["o.mat"]),
    (["--realisation", "Factors", "d.dia"], None, 2, "",
     "zorvante: unknown option --realisation Factors\n" + USAGE, []),
    (["--realisation"], None, 2, "", "zorvante: unknown option --realisation\n" + USAGE, []),
    (["--realisation", "d.dia"], None, 2, "",
     "zorvante: unknown option --realisation d.dia\n" + USAGE, []),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    usage = run([zorvante, "--help"], text=True).stdout
    if not usage.startswith("Usage: zorvante [OPTION...] DIAGRAM [MATFILE]\n"):
        print("FAIL: --help printed %r" % usage)
        return 1

    def expand(text):
        return text.replace(USAGE, usage).replace("@VERSION@", args.version)

    failed = 0
    for argv, stdin, status, stdout, stderr, files in ROWS:
        with scratch("options") as work:
            for name in ("d.dia", "-plant.dia"):
                with open(os.path.join(work, name), "wb") as f:
                    f.write(LOOP)
            kw = {"input": stdin} if stdin is not None else {}
            done = run([zorvante] + argv, cwd=work, **kw)
            got = (done.returncode, done.stdout.decode(), done.stderr.decode(),
                   sorted(set(os.listdir(work)) - {"d.dia", "-plant.dia"}))
            expected = (status, expand(stdout), expand(stderr), sorted(files))
            if got != expected:
                failed += 1
                print("FAIL: zorvante %s\n  got      %r\n  expected %r" % (
                    " ".join(argv), got, expected))
    print("%d command lines, %d wrong" % (len(ROWS), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
