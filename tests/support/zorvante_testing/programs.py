"""Running the programs under test, and the folders they run in."""

import os
import subprocess
import tempfile

# Seconds a run may take before it counts as hung: far above any run of the
# largest diagram, even in a sanitizer build.
TIMEOUT = 60


def run(args, cwd=None, timeout=TIMEOUT, **kw):
    """Runs `args` to the end and returns the finished process, its standard
    output and error captured. Standard input is /dev/null unless `input` or
    `stdin` gives another; a run longer than `timeout` seconds is killed and
    raises subprocess.TimeoutExpired."""
    if "input" not in kw:
        kw.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run(args, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=timeout, **kw)


def scratch(what, parent=None):
    """A temporary folder named zorvante-WHAT-..., for a with statement, which
    removes it and everything in it at the end."""
    return tempfile.TemporaryDirectory(prefix="zorvante-%s-" % what, dir=parent)


def new_folder(parent, name=None):
    """A new empty folder in `parent`: parent/name, or of a name of its own."""
    if name is None:
        return tempfile.mkdtemp(dir=parent)
    path = os.path.join(parent, name)
    os.mkdir(path)
    return path


def convert(zorvante, folder, diagram, mat="out.mat", options=(), **kw):
    """Writes `diagram` (bytes, or ASCII text) to d.dia in `folder` and runs
    `zorvante [OPTIONS] d.dia MAT` there; returns the finished process (as
    `run`)."""
    if isinstance(diagram, str):
        diagram = diagram.encode("ascii")
    with open(os.path.join(folder, "d.dia"), "wb") as f:
        f.write(diagram)
    return run([zorvante, *options, "d.dia", mat], cwd=folder, **kw)
