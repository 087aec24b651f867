#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: every diagram under examples/ and every
file section of the end-to-end cases, byte for byte, one file each, named by
the hash of its bytes (so that equal diagrams are kept once).

usage: make_seed_corpus.py OUTDIR
"""

import hashlib
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "cli"))
import run_case  # noqa: E402  (the case format lives there)


def case_files(cases_dir):
    """The bytes of every '--- file' section of every case."""
    for name in sorted(os.listdir(cases_dir)):
        if not name.endswith(".case"):
            continue
        case = run_case.parse_case(os.path.join(cases_dir, name))
        for kind, words, body in case["sections"]:
            if kind == "file" and words:
                yield run_case.file_bytes(words[1:], body)


def example_files(examples_dir):
    for name in sorted(os.listdir(examples_dir)):
        path = os.path.join(examples_dir, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                yield f.read()


def seeds():
    yield from example_files(os.path.join(ROOT, "examples"))
    yield from case_files(os.path.join(ROOT, "tests", "cli", "cases"))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    written = set()
    for data in seeds():
        if not data:
            continue
        name = hashlib.sha1(data).hexdigest()
        if name not in written:
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)
            written.add(name)
    print("%d seed diagrams in %s" % (len(written), out))
    return 0 if written else 1


if __name__ == "__main__":
    sys.exit(main())
