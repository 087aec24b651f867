#!/usr/bin/env python3
"""Holds README's Quick start to what `make run` prints once it has built.

Usage: check_quick_start.py --source DIR --build DIR README.md

The block marked <!-- example make-run --> is compared line for line with the
output of `make show-example`, the part of `make run` that follows the build,
run in the source tree on the build tree given. The build tree's name stands
in the output where README, for a newcomer's `make run`, says build/.
"""

import argparse
import difflib
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_shown_commands import FormatError, markdown_blocks  # noqa: E402


def shown_block(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks = [body for _, marker, body, what in markdown_blocks(path, lines)
              if marker is not None and marker.kind == "make-run"]
    if len(blocks) != 1 or not blocks[0]:
        raise FormatError(f"{path}: one block marked 'example make-run' is needed, found {len(blocks)}")
    return [text for _, text in blocks[0]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("readme")
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    build = os.path.relpath(os.path.abspath(args.build), source)
    try:
        expected = shown_block(args.readme)
    except FormatError as e:
        print(f"ERROR {e}")
        return 2
    # A make that runs the tests must not hand this one its job server.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    result = subprocess.run(["make", "-s", "--no-print-directory", "show-example", f"BUILD={build}"],
                            cwd=source, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            timeout=300)
    actual = result.stdout.replace(f"{build}/", "build/").split("\n")
    if actual and actual[-1] == "":
        actual.pop()
    if result.returncode != 0 or actual != expected:
        print(f"FAIL {args.readme}: make run prints (status {result.returncode}):")
        print("\n".join(difflib.unified_diff(expected, actual, "shown", "printed", lineterm="")))
        return 1
    print(f"{args.readme}: make run prints the {len(expected)} lines shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
