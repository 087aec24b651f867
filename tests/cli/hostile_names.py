#!/usr/bin/env python3
"""MAT-file names that lead elsewhere than they say, run the way a user runs
zorvante:

- links in a sticky folder everyone may write, as /tmp is, planted by another
  user: followed only by the rule of fs.protected_symlinks = 1, which
  zorvante applies itself whatever the system's setting; a refused link
  gives "Permission denied" and nothing is written or created anywhere;
- the names of open descriptors, /dev/fd/N (a shell's process substitution),
  /dev/stdout and /proc/self/fd/N: written to what the kernel says they are
  (a pipe, a deleted file in place, a named file replaced whole).

The link cases need root (to plant links of other users, with lchown); the
ordinary user's cases run through setpriv. Skipped (77) without root.

Usage: hostile_names.py --zorvante PROGRAM
"""

import argparse
import os
import subprocess
import sys

from zorvante_testing.cases import command_as
from zorvante_testing.programs import run, scratch

ROOT = 0
ORDINARY = 65534
THIRD = 65533
SKIPPED = 77
DIAGRAM = b"INPUT R\nSUMMER S + R - P\nFUNCTION P S\nPOLE -1\nOUTPUT Y P\n"
OLD = b"an older MAT-file"

# (what, who runs zorvante, the shared folder's mode and owner, the link's
#  owner, the name given, whether the link is followed)
LINK_CASES = [
    ("another user's link to root's file", ROOT, 0o1777, ROOT, ORDINARY, "shared/out.mat", False),
    ("another user's link to nothing yet", ROOT, 0o1777, ROOT, ORDINARY, "shared/new.mat", False),
    ("another user's link to a folder", ROOT, 0o1777, ROOT, ORDINARY, "shared/dir/target.mat",
     False),
    ("the folder owner's link", ROOT, 0o1777, ORDINARY, ORDINARY, "shared/out.mat", True),
    ("root's own link", ROOT, 0o1777, ROOT, ROOT, "shared/out.mat", True),
    ("a link in a folder that is not sticky", ROOT, 0o777, ROOT, ORDINARY, "shared/out.mat", True),
    ("an ordinary user and the folder owner's link", ORDINARY, 0o1777, ROOT, ROOT,
     "shared/out.mat", True),
    ("an ordinary user and a third user's link", ORDINARY, 0o1777, ROOT, THIRD, "shared/out.mat",
     False),
    ("an ordinary user and a third user's link to nothing", ORDINARY, 0o1777, ROOT, THIRD,
     "shared/new.mat", False),
]


class Failure(Exception):
    pass


def listing(folder):
    """Every name under `folder`, relative to it."""
    names = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            names.append(os.path.relpath(os.path.join(top, name), folder))
    return sorted(names)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def reference(zorvante):
    """The MAT-file that the diagram gives."""
    with scratch("reference") as work:
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(DIAGRAM)
        done = run([zorvante, "d.dia", "ref.mat"], cwd=work)
        if done.returncode != 1:
            raise Failure("a plain run failed: %r" % done.stdout)
        return read(os.path.join(work, "ref.mat"))


def generated(name):
    return "Generated state equations in file %s\n" % name


def refused(name):
    return ("//ERROR: Cannot write MAT-file %s: Permission denied\n"
            "State equations could not be generated\n  shucks!\n" % name)


def plant(work, mode, folder_owner, link_owner, user):
    """The shared folder with its links, and the files they lead to: the
    target is the user's own, so that only the link rule can stop the write."""
    target_dir = os.path.join(work, "elsewhere")
    os.mkdir(target_dir)
    os.chown(target_dir, user, user)
    with open(os.path.join(target_dir, "real.mat"), "wb") as f:
        f.write(OLD)
    os.chown(os.path.join(target_dir, "real.mat"), user, user)
    os.chmod(os.path.join(target_dir, "real.mat"), 0o600)
    shared = os.path.join(work, "shared")
    os.mkdir(shared)
    for name, content in (("out.mat", "../elsewhere/real.mat"), ("new.mat", "../elsewhere/new.mat"),
                          ("dir", "../elsewhere")):
        os.symlink(content, os.path.join(shared, name))
        os.lchown(os.path.join(shared, name), link_owner, link_owner)
    os.chown(shared, folder_owner, folder_owner)
    os.chmod(shared, mode)


def link_case(zorvante, new, case):
    what, user, mode, folder_owner, link_owner, name, followed = case
    with scratch("hostile") as work, scratch("program") as spare:
        os.chmod(work, 0o755)
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(DIAGRAM)
        plant(work, mode, folder_owner, link_owner, user)
        before = listing(work)
        done = run(command_as((user, user), zorvante, ["d.dia", name], spare), cwd=work)
        out = done.stdout.decode("latin-1")
        expected = generated(name) if followed else refused(name)
        if done.returncode != 1 or not out.endswith(expected) or done.stderr:
            raise Failure("%s: status %d, stdout %r, stderr %r" % (
                what, done.returncode, out, done.stderr))
        after = listing(work)
        reached = "elsewhere/new.mat" if name.endswith("new.mat") else "elsewhere/real.mat"
        if followed:
            after = [n for n in after if n != reached]
            before = [n for n in before if n != reached]
            if read(os.path.join(work, reached)) != new:
                raise Failure("%s: %s was not written" % (what, reached))
        elif read(os.path.join(work, "elsewhere/real.mat")) != OLD:
            raise Failure("%s: the file the link leads to was written" % what)
        if after != before:
            raise Failure("%s: the folders held %r, now %r" % (what, before, after))


def through_shell(zorvante, work, script):
    """Runs a bash script with $Z standing for zorvante, in `work`."""
    return subprocess.run(["bash", "-c", script], cwd=work, env=dict(os.environ, Z=zorvante),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)


def descriptor_cases(zorvante, new):
    with scratch("descriptors") as work:
        with open(os.path.join(work, "d.dia"), "wb") as f:
            f.write(DIAGRAM)

        # A process substitution, which names a pipe /dev/fd/63 or the like.
        done = through_shell(zorvante, work, '"$Z" d.dia >(cat > copy.mat); s=$?; wait $!; exit $s')
        out = done.stdout.decode("latin-1")
        if done.returncode != 1 or "Generated state equations in file /dev/fd/" not in out:
            raise Failure(">(...): status %d, stdout %r, stderr %r" % (
                done.returncode, out, done.stderr))
        if read(os.path.join(work, "copy.mat")) != new:
            raise Failure(">(...): the pipe did not get the MAT-file")
        os.unlink(os.path.join(work, "copy.mat"))

        # Standard output into a pipe: the lines and the MAT-file share it.
        done = through_shell(zorvante, work,
                             '"$Z" d.dia /dev/stdout | cat > piped; exit ${PIPESTATUS[0]}')
        piped = read(os.path.join(work, "piped"))
        if done.returncode != 1 or new not in piped or generated("/dev/stdout").encode() not in piped:
            raise Failure("/dev/stdout into a pipe: status %d, got %r" % (done.returncode, piped))
        os.unlink(os.path.join(work, "piped"))

        # A deleted file, still open: written in place, from its start.
        victim = os.path.join(work, "victim.mat")
        with open(victim, "wb") as f:
            f.write(OLD * 20)
        fd = os.open(victim, os.O_RDWR)
        os.unlink(victim)
        try:
            done = run([zorvante, "d.dia", "/dev/fd/%d" % fd], cwd=work, pass_fds=(fd,))
            if done.returncode != 1 or not done.stdout.decode().endswith(generated("/dev/fd/%d" % fd)):
                raise Failure("a deleted file: status %d, stdout %r" % (done.returncode, done.stdout))
            if os.pread(fd, 4096, 0) != new:
                raise Failure("a deleted file: not the MAT-file alone")
        finally:
            os.close(fd)
        if listing(work) != ["d.dia"]:
            raise Failure("a deleted file: the folder holds %r" % listing(work))

        # A file with a name: replaced whole under it.
        named = os.path.join(work, "named.mat")
        with open(named, "wb") as f:
            f.write(OLD)
        old_inode = os.stat(named).st_ino
        fd = os.open(named, os.O_WRONLY)
        try:
            done = run([zorvante, "d.dia", "/proc/self/fd/%d" % fd], cwd=work, pass_fds=(fd,))
        finally:
            os.close(fd)
        if done.returncode != 1 or read(named) != new or os.stat(named).st_ino == old_inode:
            raise Failure("a named file: status %d, stdout %r, replaced: %s" % (
                done.returncode, done.stdout, os.stat(named).st_ino != old_inode))
        if listing(work) != ["d.dia", "named.mat"]:
            raise Failure("a named file: the folder holds %r" % listing(work))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    args = parser.parse_args()
    zorvante = os.path.abspath(args.zorvante)
    try:
        new = reference(zorvante)
        if os.path.exists("/proc/self/fd"):
            descriptor_cases(zorvante, new)
        else:
            print("the descriptor cases need /proc")
        if os.geteuid() != 0:
            print("skipped: the link cases plant links of other users, which needs root")
            return SKIPPED
        for case in LINK_CASES:
            link_case(zorvante, new, case)
    except Failure as e:
        print("FAIL: %s" % e)
        return 1
    print("ok: %d link cases and the descriptor names" % len(LINK_CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
