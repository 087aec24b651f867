#!/usr/bin/env python3
"""Installs a build tree into a temporary prefix and checks what arrives.

Usage: check_install.py CMAKE BUILD_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile

EXPECTED = ["bin/zorvante", "bin/zorvante-show", "bin/zorvante-dot", "bin/zorvante-plot",
            "share/man/man1/zorvante.1", "share/man/man1/zorvante-show.1",
            "share/man/man1/zorvante-plot.1", "share/man/man1/zorvante-dot.1",
            "share/doc/zorvante/language.md"]
# What each installed document must be a copy of, in the source tree.
SOURCES = {"share/man/man1/zorvante.1": "docs/zorvante.1",
           "share/man/man1/zorvante-show.1": "docs/zorvante.1",
           "share/man/man1/zorvante-plot.1": "docs/zorvante.1",
           "share/man/man1/zorvante-dot.1": "docs/zorvante.1",
           "share/doc/zorvante/language.md": "docs/language.md"}
SOURCE_TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def check_help(prefix):
    """The installed programs' --help names the installed manual page and the
    language reference by its absolute path, also when run through a link
    from elsewhere; `man NAME` finds each page with the programs on PATH."""
    real = os.path.realpath(prefix)
    language = os.path.join(real, "share/doc/zorvante/language.md")
    links = os.path.join(prefix, "links")
    os.mkdir(links)
    for name in ("zorvante", "zorvante-show"):
        program = os.path.join(prefix, "bin", name)
        link = os.path.join(links, name)
        os.symlink(program, link)
        for command in (program, link):
            run = subprocess.run([command, "--help"], stdout=subprocess.PIPE, timeout=60)
            want = ["Manual: man " + name, "The diagram language: " + language]
            got = run.stdout.decode(errors="replace").splitlines()[-2:]
            if run.returncode != 0 or got != want:
                return "%s --help ends with %r, expected %r" % (command, got, want)
    if shutil.which("man"):
        env = {"PATH": os.path.join(prefix, "bin") + ":/usr/bin:/bin", "LC_ALL": "C"}
        for name in ("zorvante", "zorvante-show", "zorvante-plot", "zorvante-dot"):
            run = subprocess.run(["man", "-w", name], stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, env=env, timeout=60)
            page = os.path.join(real, "share/man/man1", name + ".1")
            if os.path.realpath(run.stdout.decode(errors="replace").strip()) != page:
                return "man -w %s gives %r, expected %s" % (name, run.stdout, page)
    return ""


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="zorvante-install-") as prefix:
        result = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if result.returncode != 0:
            print("cmake --install failed:\n" + result.stdout.decode(errors="replace"))
            return 1
        installed = sorted(os.path.relpath(os.path.join(d, f), prefix)
                           for d, _, files in os.walk(prefix) for f in files)
        if installed != sorted(EXPECTED):
            print("installed %s, expected %s" % (installed, sorted(EXPECTED)))
            return 1
        for program in EXPECTED[:4]:
            if not os.access(os.path.join(prefix, program), os.X_OK):
                print(program + " is not executable")
                return 1
        for installed_name, source in SOURCES.items():
            with open(os.path.join(prefix, installed_name), "rb") as got, \
                    open(os.path.join(SOURCE_TREE, source), "rb") as want:
                if got.read() != want.read():
                    print(installed_name + " is not a copy of " + source)
                    return 1
        # The installed zorvante runs on its own.
        run = subprocess.run([os.path.join(prefix, "bin/zorvante")], stdout=subprocess.PIPE,
                             timeout=60)
        if run.stdout != b"File name describing block diagram is missing\n" or run.returncode:
            print("the installed zorvante does not run: %r" % run.stdout)
            return 1
        fault = check_help(prefix)
        if fault:
            print(fault)
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
