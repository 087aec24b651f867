"""The end-to-end cases of tests/cli and tests/tools: reading a case file,
running it and checking what the program did. The case format is described
in tests/cli/run_case.py, the script that runs one case for ctest.
"""

import difflib
import os
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import tempfile

from zorvante_testing import SOURCE_ROOT
from zorvante_testing.matfile import MatFileError, read_mat
from zorvante_testing.programs import run, scratch

# How close a value of a MAT-file must be to the one a '--- mat' section gives.
REL_TOL = 1e-12
# The ordinary user a root harness runs the program as: nobody on Debian.
ORDINARY_ID = 65534
# The exit status that tells ctest a case was skipped.
SKIPPED = 77
# The cases of zorvante itself.
CLI_CASES = os.path.join(SOURCE_ROOT, "tests", "cli", "cases")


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


def case_files(cases_dir=CLI_CASES):
    """The bytes of every '--- file' section of every case in the folder."""
    for name in sorted(os.listdir(cases_dir)):
        if name.endswith(".case"):
            case = parse_case(os.path.join(cases_dir, name))
            for kind, words, body in case["sections"]:
                if kind == "file" and words:
                    yield file_bytes(words[1:], body)


def standard_input(case):
    """The bytes the case pipes to the program, or None."""
    for kind, words, body in case["sections"]:
        if kind == "input":
            return file_bytes(words, body)
    return None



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
    try:
        actual = read_mat(path)
    except MatFileError as e:
        raise CaseError(str(e))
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
    with scratch("case", base) as work, scratch("program", base) as spare:
        if run_id[0] != os.geteuid():
            os.chmod(work, 0o777)
        made, named = make_files(case, work, run_id, other_id)
        piped = standard_input(case)
        feed = {"input": piped} if piped is not None else {"stdin": subprocess.DEVNULL}
        if case["stdin"] is not None:
            feed = {"stdin": open(os.path.join(work, case["stdin"]), "rb")}
        try:
            result = run(command_as(run_id, zorvante, case["args"], spare), cwd=work,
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


