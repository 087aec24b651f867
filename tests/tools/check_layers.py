#!/usr/bin/env python3
"""Checks that zorvante is the converter alone: it loads no library but the
C and C++ runtimes (and a sanitizer's), and holds none of the functions of
the tools' library, so that what the tools link never reaches it.

Usage: check_layers.py ZORVANTE TOOLS_LIBRARY
"""

import os
import re
import subprocess
import sys

RUNTIMES = re.compile(r"^(linux-vdso|ld-linux[-\w]*|lib(c|m|dl|rt|pthread|stdc\+\+|gcc_s|asan|ubsan))"
                      r"\.so")


def shared_libraries(program):
    run = subprocess.run(["ldd", program], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    # A statically linked program loads nothing at all.
    if "not a dynamic executable" in run.stdout:
        return []
    run.check_returncode()
    return [os.path.basename(line.split()[0]) for line in run.stdout.splitlines() if line.strip()]


def defined_functions(path, *options):
    out = subprocess.run(["nm", "--defined-only", *options, path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, text=True).stdout
    return {words[2] for words in (line.split() for line in out.splitlines())
            if len(words) == 3 and words[1] == "T"}


def main():
    zorvante, tools = sys.argv[1], sys.argv[2]
    problems = ["zorvante loads " + lib for lib in shared_libraries(zorvante)
                if not RUNTIMES.match(lib)]
    tool_functions = defined_functions(tools, "--extern-only")
    if not tool_functions:
        problems.append("no functions found in " + tools)
    problems += ["zorvante holds the tools' function " + name
                 for name in sorted(tool_functions & defined_functions(zorvante))]
    for problem in problems:
        print(problem)
    if not problems:
        print("ok: zorvante holds none of the %d functions of the tools' library"
              % len(tool_functions))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
