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
"""

import argparse
import difflib
import os
import resource
import shlex
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile

REL_TOL = 1e-12
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The ordinary user a root harness runs the program as: nobody on Debian.
ORDINARY_ID = 65534
SKIPPED = 77


class CaseError(Exception):
    pass


class CaseSkipped(Exception):
    pass


def decode_escapes(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\" or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        n = text[i + 1]
        simple = {"r": "\r", "n": "\n", "t": "\t", "0": "\0", "\\": "\\"}
        if n in simple:
            out.append(simple[n])
            i += 2
        elif n == "x":
            out.append(chr(int(text[i + 2:i + 4], 16)))
            i += 4
        else:
            raise CaseError("unknown escape \\" + n)
    return "".join(out)


def parse_case(path):
    with open(path, "r", encoding="utf-8", newline="\n") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    case = {"args": [], "status": None, "umask": None, "fsize": None, "vmem": None,
            "stdin": None, "user": None, "sections": []}
    i = 0
    while i < len(lines) and not lines[i].startswith("--- "):
        line = lines[i]
        if line.startswith("args:"):
            case["args"] = shlex.split(line[len("args:"):])
        elif line.startswith("status:"):
            case["status"] = int(line[len("status:"):])
        elif line.startswith("umask:"):
            case["umask"] = int(line[len("umask:"):], 8)
        elif line.startswith("fsize:"):
            case["fsize"] = int(line[len("fsize:"):])
        elif line.startswith("vmem:"):
            case["vmem"] = int(line[len("vmem:"):])
        elif line.startswith("stdin:"):
            case["stdin"] = line[len("stdin:"):].strip()
        elif line.startswith("user:"):
            case["user"] = line[len("user:"):].strip()
            if case["user"] not in ("ordinary", "root"):
                raise CaseError("unknown user: " + case["user"])
        elif line.strip() and not line.startswith("#"):
            raise CaseError("unexpected header line: " + line)
        i += 1
    while i < len(lines):
        words = lines[i][4:].split()
        body = []
        i += 1
        while i < len(lines) and not lines[i].startswith("--- "):
            body.append(lines[i])
            i += 1
        case["sections"].append((words[0], words[1:], body))
    if case["status"] is None:
        raise CaseError("the case gives no status")
    return case


def file_bytes(options, body):
    end = "\n" if "lf" in options else "\r\n"
    text = end.join(body)
    if body and "noeol" not in options:
        text += end
    if "escapes" in options:
        text = decode_escapes(text)
    repeat = [int(o[len("repeat="):]) for o in options if o.startswith("repeat=")]
    return text.encode("latin-1") * (repeat[0] if repeat else 1)


def standard_input(case):
    """The bytes the case pipes to the program, or None."""
    for kind, words, body in case["sections"]:
        if kind == "input":
            return file_bytes(words, body)
    return None


def read_mat(path):
    with open(path, "rb") as f:
        data = f.read()
    records = []
    pos = 0
    while pos < len(data):
        if pos + 20 > len(data):
            raise CaseError("%s: truncated record header at byte %d" % (path, pos))
        mtype, mrows, ncols, imagf, namlen = struct.unpack_from("<5i", data, pos)
        pos += 20
        if mtype != 0 or imagf != 0 or namlen < 1 or mrows < 0 or ncols < 0:
            raise CaseError("%s: unexpected record header %r" % (
                path, (mtype, mrows, ncols, imagf, namlen)))
        name = data[pos:pos + namlen]
        if len(name) != namlen or name[-1] != 0:
            raise CaseError("%s: bad record name %r" % (path, name))
        pos += namlen
        count = mrows * ncols
        if pos + 8 * count > len(data):
            raise CaseError("%s: truncated record %r" % (path, name))
        values = struct.unpack_from("<%dd" % count, data, pos)
        pos += 8 * count
        # Column-major storage, turned into rows.
        rows = [[values[i + j * mrows] for j in range(ncols)] for i in range(mrows)]
        records.append((name[:-1].decode("latin-1"), mrows, ncols, rows))
    return records


def parse_expected_matrix(line):
    head, _, values = line.partition(":")
    name, size = head.split()
    mrows, ncols = (int(v) for v in size.split("x"))
    rows = [[float(v) for v in row.split()] for row in values.split(";")] if values.strip() else []
    if mrows * ncols and (len(rows) != mrows or any(len(r) != ncols for r in rows)):
        raise CaseError("expected matrix %s does not have size %s" % (name, size))
    return name, mrows, ncols, rows


def close(a, b):
    return abs(a - b) <= REL_TOL * max(1.0, abs(b))


def check_mat(path, body):
    if not os.path.isfile(path):
        raise CaseError("%s is not a file" % path)
    actual = read_mat(path)
    expected = [parse_expected_matrix(line) for line in body if line.strip()]
    if [(n, r, c) for n, r, c, _ in actual] != [(n, r, c) for n, r, c, _ in expected]:
        raise CaseError("%s holds %s, expected %s" % (
            path, [(n, r, c) for n, r, c, _ in actual], [(n, r, c) for n, r, c, _ in expected]))
    for (name, _, _, rows), (_, _, _, want) in zip(actual, expected):
        for i, (row, want_row) in enumerate(zip(rows, want)):
            for j, (v, w) in enumerate(zip(row, want_row)):
                if not close(v, w):
                    raise CaseError("%s: %s(%d,%d) = %r, expected %r" % (path, name, i, j, v, w))


def compare_text(what, actual, expected):
    if actual == expected:
        return
    diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                "expected " + what, "actual " + what)
    raise CaseError("%s differs:\n%s\nactual bytes: %r" % (what, "".join(diff), actual))


def option_mode(options):
    for option in options:
        if option.startswith("mode="):
            return int(option[len("mode="):], 8)
    return None


def identities(case):
    """The user and group the program runs as, and those of another user
    (None when the harness cannot give a file to another user)."""
    root = os.geteuid() == 0
    if case["user"] == "root" and not root:
        raise CaseSkipped("the case runs as root")
    if root and case["user"] == "ordinary":
        return (ORDINARY_ID, ORDINARY_ID), (0, 0)
    if root:
        return (0, 0), (ORDINARY_ID, ORDINARY_ID)
    return (os.geteuid(), os.getegid()), None


def make_files(case, work, run_id, other_id):
    """Makes what the sections give before the run; returns the bytes of each
    file made and the names the case speaks of, with their parent folders."""
    made = {}
    named = set()
    owners = []
    for kind, words, body in case["sections"]:
        target = os.path.join(work, words[0]) if words else None
        if kind in ("file", "copy"):
            if kind == "file":
                data = file_bytes(words[1:], body)
            else:
                with open(os.path.join(SOURCE_ROOT, words[1]), "rb") as f:
                    data = f.read()
            with open(target, "wb") as f:
                f.write(data)
            made[words[0]] = data
        elif kind == "dir":
            os.makedirs(target)
        elif kind == "symlink":
            os.symlink(words[1], target)
        elif kind == "fifo":
            os.mkfifo(target)
        elif kind == "hardlink":
            os.link(os.path.join(work, words[1]), target)
            if words[1] in made:
                made[words[0]] = made[words[1]]
        if kind in ("file", "copy", "dir", "symlink", "fifo"):
            other = "owner=other" in words[1:]
            if other and other_id is None:
                raise CaseSkipped("files of another user need a root harness")
            owners.append((target, other_id if other else run_id, option_mode(words[1:])))
        if kind not in ("stdout", "stderr", "only", "input") and words:
            parts = os.path.normpath(words[0]).split(os.sep)
            named.update(os.sep.join(parts[:k]) for k in range(1, len(parts) + 1))
    # Owners before modes, since a change of owner clears setuid and setgid;
    # the last made first, so that a folder closes only once it is filled.
    for target, owner, mode in reversed(owners):
        if os.lstat(target).st_uid != owner[0] or os.lstat(target).st_gid != owner[1]:
            os.lchown(target, *owner)
        if mode is not None:
            os.chmod(target, mode)
    return made, named


def child_setup(case):
    """The process limits of the case, set in the child before the program
    starts. Signals keep their default actions, as in a shell."""
    def setup():
        for sig in (signal.SIGXFSZ, signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, signal.SIG_DFL)
        if case["umask"] is not None:
            os.umask(case["umask"])
        if case["fsize"] is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (case["fsize"], case["fsize"]))
        if case["vmem"] is not None:
            resource.setrlimit(resource.RLIMIT_AS, (case["vmem"], case["vmem"]))
    return setup


def sanitized(program):
    """True for a program built with AddressSanitizer, which needs far more
    address space than any limit a case sets."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


def world_traversable(path):
    path = os.path.abspath(path)
    while True:
        if not os.stat(path).st_mode & stat.S_IXOTH:
            return False
        if path == os.path.dirname(path):
            return True
        path = os.path.dirname(path)


def command_as(run_id, zorvante, args, spare):
    """The command line that runs zorvante as run_id. Another user gets a copy
    of the program in the folder `spare`, which every user may reach."""
    if run_id[0] == os.geteuid():
        return [zorvante] + args
    copy = os.path.join(spare, "zorvante")
    shutil.copy(zorvante, copy)
    os.chmod(spare, 0o755)
    return ["setpriv", "--reuid=%d" % run_id[0], "--regid=%d" % run_id[1], "--clear-groups",
            copy] + args


def check_only(work, words, named):
    folder = os.path.normpath(words[0]) if words else "."
    entries = os.listdir(os.path.join(work, folder))
    left = sorted(e for e in entries if os.path.normpath(os.path.join(folder, e)) not in named)
    if left:
        raise CaseError("files left behind in %s: %s" % (folder, left))


FILE_TYPES = {"file": stat.S_ISREG, "dir": stat.S_ISDIR, "symlink": stat.S_ISLNK,
              "fifo": stat.S_ISFIFO}


def check_type(target, words):
    if not os.path.lexists(target) or not FILE_TYPES[words[1]](os.lstat(target).st_mode):
        raise CaseError("%s is not a %s" % (words[0], words[1]))


def check_owner(target, words, who):
    info = os.lstat(target)
    if (info.st_uid, info.st_gid) != who[words[1]]:
        raise CaseError("%s belongs to %d:%d, expected %s %r" % (
            words[0], info.st_uid, info.st_gid, words[1], who[words[1]]))


def expected_text(body, version):
    text = "".join(l + "\n" for l in body)
    return text.replace("@VERSION@", version) if version is not None else text


def run_case(zorvante, path, keep=None, version=None):
    """Runs the case and checks it. With a list `keep`, appends (name, bytes,
    expected records) for each MAT-file the case checks."""
    case = parse_case(path)
    if case["vmem"] is not None and sanitized(zorvante):
        raise CaseSkipped("an address space limit in a sanitizer build")
    run_id, other_id = identities(case)
    base = None if run_id[0] == os.geteuid() or world_traversable(tempfile.gettempdir()) else "/tmp"
    with tempfile.TemporaryDirectory(prefix="zorvante-case-", dir=base) as work, \
            tempfile.TemporaryDirectory(prefix="zorvante-program-", dir=base) as spare:
        if run_id[0] != os.geteuid():
            os.chmod(work, 0o777)
        made, named = make_files(case, work, run_id, other_id)
        piped = standard_input(case)
        feed = {"input": piped} if piped is not None else {"stdin": subprocess.DEVNULL}
        if case["stdin"] is not None:
            feed = {"stdin": open(os.path.join(work, case["stdin"]), "rb")}
        try:
            result = subprocess.run(command_as(run_id, zorvante, case["args"], spare), cwd=work,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                                    preexec_fn=child_setup(case), **feed)
        finally:
            if case["stdin"] is not None:
                feed["stdin"].close()
        stdout = result.stdout.decode("latin-1")
        stderr = result.stderr.decode("latin-1")
        expected_stderr = ""
        for kind, words, body in case["sections"]:
            target = os.path.join(work, words[0]) if words else None
            if kind == "stdout":
                compare_text("stdout", stdout, expected_text(body, version))
            elif kind == "stderr":
                expected_stderr = expected_text(body, version)
            elif kind == "mat":
                check_mat(target, body)
            elif kind == "absent":
                if os.path.lexists(target):
                    raise CaseError(words[0] + " exists, expected none")
            elif kind == "empty":
                if not os.path.isfile(target) or os.path.getsize(target) != 0:
                    raise CaseError(words[0] + " is not an empty file")
            elif kind == "unchanged":
                with open(target, "rb") as f:
                    if f.read() != made[words[0]]:
                        raise CaseError(words[0] + " was changed")
            elif kind == "size":
                if os.path.getsize(target) != int(words[1]):
                    raise CaseError("%s has %d bytes, expected %s" % (
                        words[0], os.path.getsize(target), words[1]))
            elif kind == "mode":
                mode = os.lstat(target).st_mode & 0o7777
                if mode != int(words[1], 8):
                    raise CaseError("%s has mode %04o, expected %s" % (words[0], mode, words[1]))
            elif kind == "type":
                check_type(target, words)
            elif kind == "owner":
                check_owner(target, words, {"run": run_id, "other": other_id})
            elif kind == "only":
                check_only(work, words, named)
            elif kind not in ("file", "copy", "input", "dir", "symlink", "hardlink", "fifo"):
                raise CaseError("unknown section kind " + kind)
        compare_text("stderr", stderr, expected_stderr)
        if result.returncode != case["status"]:
            raise CaseError("exit status %d, expected %d" % (result.returncode, case["status"]))
        for kind, words, body in case["sections"]:
            if kind == "mat" and keep is not None:
                with open(os.path.join(work, words[0]), "rb") as f:
                    keep.append((words[0], f.read(), body))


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
