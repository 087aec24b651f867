#!/usr/bin/env python3
"""Runs one end-to-end case of zorvante and checks what it did.

A case file holds a header and sections. The header has comment lines
(starting with '#'), 'args: WORDS' (the command line after the program name,
split like a shell does) and 'status: N', and optionally:

  umask: OCTAL     the program's umask
  fsize: BYTES     the program may write files of at most that size, as after
                   `ulimit -f` in a shell: SIGXFSZ keeps its default action
  vmem: BYTES      the program's address space is limited to that size, like
                   `ulimit -v`; the case is skipped for a sanitizer build,
                   which cannot run so
  stdin: NAME      standard input is the file NAME, opened for reading
  user: ordinary   the program runs as an ordinary user: as uid and gid 65534
                   without supplementary groups when the harness is root (in a
                   work folder everyone may write), else as the harness's user
  user: root       the program runs as root (the case is skipped otherwise)

Each section starts with a line '--- KIND [NAME] [OPTIONS]':

  --- file NAME [lf] [noeol] [escapes] [mode=OCTAL] [owner=other]
        A file made before the run. Its lines end in CR LF unless 'lf' is
        given; 'noeol' leaves the last line without a line end; 'escapes'
        decodes \\r \\n \\t \\0 \\xHH and \\\\ in the text; 'mode=OCTAL' sets
        its permission bits. What a case makes belongs to the user the program
        runs as; 'owner=other' gives it to another user (root for an ordinary
        run, uid and gid 65534 for root's; the case is skipped when the harness
        cannot).
  --- copy NAME PATH     a file made before the run: a copy of PATH, relative
                         to the top of the source tree
  --- input [lf] [noeol] [escapes] [repeat=N]
        Standard input, through a pipe: the text as for a file, N times over.
        Without it (and without 'stdin:'), standard input is /dev/null.
  --- dir NAME [mode=OCTAL] [owner=other]  a directory made before the run
  --- symlink NAME TARGET    a symbolic link to TARGET made before the run
  --- hardlink NAME TARGET   a second name of the file TARGET made before the run
  --- fifo NAME              a named pipe made before the run
  --- stdout             the exact standard output (each line ends in LF);
                         @VERSION@ stands for the version given to the harness
  --- stderr             the exact standard error; without it, it must be empty
  --- mat NAME           NAME is a MAT-file of the records a, b, c, d, each given
                         as 'name RxC: row; row' with blank-separated values
  --- absent NAME        NAME does not exist afterwards
  --- empty NAME         NAME exists and is empty afterwards
  --- unchanged NAME     NAME still holds the bytes its file section gave it
  --- size NAME BYTES    NAME has that many bytes afterwards
  --- mode NAME OCTAL    NAME has these permission bits afterwards
  --- type NAME KIND     NAME is a KIND afterwards: file, dir, symlink or fifo
  --- owner NAME WHO     NAME belongs to WHO afterwards, user and group: 'run'
                         (the user the program ran as) or 'other' (as above)
  --- only [DIR]         no file but those the case names is left behind (in
                         DIR, by default the working directory)

The run happens in a new temporary directory, which is its working directory.
A case that cannot run here, or cannot be set up as it asks, exits with
status 77 (skipped).

The cases are read and run by zorvante_testing.cases (tests/support), which
ctest puts on PYTHONPATH; by hand, from the top of the source tree:

  PYTHONPATH=tests/support python3 tests/cli/run_case.py --zorvante build/zorvante \\
      tests/cli/cases/NAME.case
"""

import argparse
import os
import sys

from zorvante_testing.cases import SKIPPED, CaseError, CaseSkipped, run_case


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--version", help="the project's version, for @VERSION@")
    parser.add_argument("case")
    args = parser.parse_args()
    try:
        run_case(os.path.abspath(args.zorvante), args.case, version=args.version)
    except CaseError as e:
        print("FAIL %s: %s" % (args.case, e))
        return 1
    except CaseSkipped as e:
        print("skipped %s: %s" % (args.case, e))
        return SKIPPED
    print("ok %s" % args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
