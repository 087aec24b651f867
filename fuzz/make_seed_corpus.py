#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: every diagram under examples/ and every
file section of the end-to-end cases, byte for byte, one file each, named by
the hash of its bytes (so that equal diagrams are kept once).

usage: make_seed_corpus.py OUTDIR   (with tests/support on PYTHONPATH)
"""

import hashlib
import os
import sys

from zorvante_testing.diagrams import seed_diagrams


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    written = set()
    for data in seed_diagrams():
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
