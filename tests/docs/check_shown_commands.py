#!/usr/bin/env python3
"""Runs the shell commands the documentation shows and compares their output.

Usage:
  check_shown_commands.py --bin DIR DOCUMENT...
  check_shown_commands.py --bin DIR --self-check DOCUMENT...

DIR holds the freshly built zorvante, zorvante-show, zorvante-plot and
zorvante-dot. A DOCUMENT ending in .md is Markdown; one ending in .1 to .9 is
a manual page in troff.

Markers
-------
A marker stands alone on the line directly before a block: in Markdown an
HTML comment, which does not show when the page is rendered, before a fenced
block or a block indented by four spaces; in a manual page a troff comment
directly before the block's `.nf` (the block ends at `.fi`):

  <!-- example -->                      .\\" example
  <!-- example file=NAME -->            .\\" example file=NAME
  <!-- example no-compare: REASON -->   .\\" example no-compare: REASON
  <!-- example no-run: REASON -->       .\\" example no-run: REASON
  <!-- example synopsis -->             .\\" example synopsis
  <!-- example make-run -->

  example             the block is run: a line starting with "$ " is a command,
                      the lines after it up to the next command or the end of
                      the block are exactly what it prints.
  file=NAME           the block's text is the file NAME (a plain file name),
                      written into the scratch folder at this point, before
                      the commands that follow it run.
  no-compare: REASON  the commands are run, so that the files they write are
                      there for the next ones, but what they print is not
                      compared (times, temporary names, output the document
                      does not show in full).
  no-run: REASON      nothing of it is run: MATLAB or Octave, commands that
                      need root, `make test` and the like. This marker may
                      also stand before a line or a table that is no block.
  make-run            the block is what `make run` prints once the programs
                      are built; check_quick_start.py compares it, not this.
  synopsis            the block is a synopsis: each line that starts with
                      one of the four programs' names (the lines indented
                      below it go with it) may name only options that the
                      program's --help names, and must name every option of
                      its --help's option list (but --help, -h and --version)
                      unless it says [OPTION...]. What follows a " | " into
                      another program's name is that program's.

The REASON is required. Inside a manual page block a troff comment directly
before a command marks that command alone (comments do not show there):

  .\\" example no-compare: REASON      its output is not compared
  .\\" example elided                  the output shown ends in a line "..."
                                      that stands for the rest: the lines
                                      before it must start the real output

A block that holds a line starting with "$ " or with one of the four
programs' names must carry a marker, so that no shown command or synopsis
goes unchecked by being forgotten.

Running
-------
The commands of one document run in document order in one fresh scratch
folder, by /bin/sh, with the zorvante binaries first on PATH and a clean
environment (HOME and TMPDIR the scratch folder, LC_ALL=C, TZ=UTC, umask 022;
only the sanitizers' options are passed on). Standard output and standard
error both go to one pseudo-terminal, so they are merged in the order and
with the buffering that a user at a terminal sees; standard input is
/dev/null. The exit status is not compared: zorvante ends a successful run
with 1. In a manual page the troff escapes \\- \\& \\e \\\\ \\(aq \\(dq and
\\fB \\fI \\fR \\fP are read as the text they show.

A difference prints the document, the line of the command, the command and a
diff of the expected against the real output; the exit status is then 1, and
2 for a document whose markers are wrong.

--self-check proves on the documents themselves that the comparison catches
a change: for each document it changes one character of the first and of the
last compared output line in a copy, and of the copy of the first marked
command block it removes the marker; in a document with a synopsis, it
changes one character of the synopsis's first option. The checker must fail
on each copy and name the document and the line.
"""

import argparse
import difflib
import errno
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

TOOLS = ["zorvante", "zorvante-show", "zorvante-plot", "zorvante-dot"]
COMMAND_TIMEOUT = 120
# What the checked commands may see of this machine: the sanitizers' options,
# so that a sanitizer build's reports abort as everywhere else in the suite.
PASSED_ON = ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"]

# An option as a synopsis or a --help writes it: -o, --data, --no-limits.
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")
# A line of --help's option list: "  --json ...", "  --help, -h ...".
HELP_ENTRY = re.compile(r"^ {2,4}(--?[A-Za-z][\w-]*(?:, --?[A-Za-z][\w-]*)*)")
COMMON_OPTIONS = {"--help", "-h", "--version"}
# A pipe into another program, not a choice between options (--step | --bode).
PIPE = re.compile(r" \| (?=[^\s-])")
MD_MARKER = re.compile(r"^\s*<!--\s*example\b(.*?)-->\s*$")
MAN_MARKER = re.compile(r'^\.\\"\s*example\b(.*)$')
FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})")
TROFF_ESCAPE = re.compile(r"\\(\(..|f.|.)")
TROFF_TEXT = {"-": "-", "&": "", "e": "\\", "\\": "\\", "(aq": "'", "(dq": '"',
              "fB": "", "fI": "", "fR": "", "fP": ""}


class FormatError(Exception):
    """A marker or block that the checker cannot read as intended."""


class Marker:
    def __init__(self, kind, arg, line):
        self.kind = kind  # "run", "file", "no-compare", "no-run", "elided"
        self.arg = arg    # the file name or the reason
        self.line = line


class Command:
    def __init__(self, line, text, mode, reason, marker_line):
        self.line = line        # line of the document the command is on
        self.marker_line = marker_line  # line of its block's marker
        self.text = text
        self.mode = mode        # "compare", "no-compare" or "elided"
        self.reason = reason
        self.expected = []      # (line number, text) of each output line


class Synopsis:
    def __init__(self, line, program, text):
        self.line = line        # line of the document the program's name is on
        self.program = program
        self.text = text        # all the program's lines, joined, without a pipe into another


class FileBlock:
    def __init__(self, line, name, lines):
        self.line = line
        self.name = name
        self.lines = lines


def parse_marker(body, line, where):
    body = body.strip()
    if body == "":
        return Marker("run", None, line)
    m = re.fullmatch(r"file=(\S+)", body)
    if m:
        name = m.group(1)
        if "/" in name or name in (".", ".."):
            raise FormatError(f"{where}:{line}: file=NAME takes a plain file name, not {name!r}")
        return Marker("file", name, line)
    m = re.fullmatch(r"(no-compare|no-run):\s*(\S.*)", body)
    if m:
        return Marker(m.group(1), m.group(2).strip(), line)
    if body in ("elided", "synopsis", "make-run"):
        return Marker(body, None, line)
    raise FormatError(f"{where}:{line}: unknown marker 'example {body}' (no-compare and no-run need ': REASON')")


def markdown_blocks(path, lines):
    """Yields (first line, marker or None, [(line number, text)], what) for every
    code block of a Markdown document, and (line, marker, None, what) for a
    no-run marker before something else. Line numbers count from 1."""
    i = 0
    n = len(lines)
    previous_blank = True
    while i < n:
        line = lines[i]
        marker = None
        m = MD_MARKER.match(line)
        if m:
            marker = parse_marker(m.group(1), i + 1, path)
            if marker.kind == "elided":
                raise FormatError(f"{path}:{i + 1}: 'elided' marks one command, which Markdown cannot do invisibly")
            i += 1
            if i >= n or lines[i].strip() == "":
                raise FormatError(f"{path}:{marker.line}: the marker must stand directly before its block")
            line = lines[i]
        fence = FENCE.match(line)
        if fence:
            indent, ticks = len(fence.group(1)), fence.group(2)
            start = i + 1
            body = []
            i += 1
            while i < n and not re.match(r"^ {0,3}" + re.escape(ticks[0]) + "{" + str(len(ticks)) + r",}\s*$", lines[i]):
                text = lines[i]
                # A fence indented by k spaces takes up to k spaces off its lines.
                strip = len(text) - len(text.lstrip(" "))
                body.append((i + 1, text[min(strip, indent):]))
                i += 1
            if i >= n:
                raise FormatError(f"{path}:{start}: fenced block without its closing fence")
            i += 1
            previous_blank = False
            yield start, marker, body, "block"
            continue
        if (line.startswith("    ") or line.startswith("\t")) and (previous_blank or marker):
            start = i + 1
            body = []
            while i < n and (lines[i].strip() == "" or lines[i].startswith("    ") or lines[i].startswith("\t")):
                text = lines[i]
                body.append((i + 1, text[1:] if text.startswith("\t") else text[4:]))
                i += 1
            while body and body[-1][1].strip() == "":
                body.pop()
            previous_blank = True
            yield start, marker, body, "block"
            continue
        if marker:
            if marker.kind != "no-run":
                raise FormatError(f"{path}:{marker.line}: the marker is followed by no fenced or indented block")
            yield i + 1, marker, None, "line"
        previous_blank = line.strip() == ""
        i += 1


def troff_text(path, number, line):
    def replace(m):
        escape = m.group(1)
        if escape not in TROFF_TEXT:
            raise FormatError(f"{path}:{number}: troff escape \\{escape} is not read by this checker")
        return TROFF_TEXT[escape]
    return TROFF_ESCAPE.sub(replace, line)


def man_blocks(path, lines):
    """As markdown_blocks, for the .nf/.fi blocks of a manual page. The lines
    of a block are its text with the escapes read; a comment line in a block
    comes through as (number, None, Marker or None)."""
    i = 0
    n = len(lines)
    while i < n:
        line = lines[i]
        marker = None
        m = MAN_MARKER.match(line)
        if m:
            marker = parse_marker(m.group(1), i + 1, path)
            if marker.kind == "elided":
                raise FormatError(f"{path}:{i + 1}: 'elided' stands inside a block, before its command")
            i += 1
            if i >= n:
                raise FormatError(f"{path}:{marker.line}: the marker must stand directly before its block")
            line = lines[i]
        if line.rstrip() == ".nf":
            start = i + 1
            body = []
            i += 1
            while i < n and lines[i].rstrip() != ".fi":
                text = lines[i]
                if text.startswith('.\\"') or text.startswith('\\"'):
                    inner = MAN_MARKER.match(text)
                    inner_marker = parse_marker(inner.group(1), i + 1, path) if inner else None
                    body.append((i + 1, None, inner_marker))
                elif text.startswith(".") or text.startswith("'"):
                    raise FormatError(f"{path}:{i + 1}: request {text.split()[0]} inside a block is not read by this checker")
                else:
                    body.append((i + 1, troff_text(path, i + 1, text), None))
                i += 1
            if i >= n:
                raise FormatError(f"{path}:{start}: .nf without .fi")
            i += 1
            yield start, marker, body, "block"
            continue
        if marker:
            if marker.kind != "no-run" or line.strip() == "":
                raise FormatError(f"{path}:{marker.line}: the marker must stand directly before .nf")
            yield i + 1, marker, None, "line"
        i += 1


def path_is_man(path):
    return re.search(r"\.[1-9]$", path) is not None


def man_synopses(path, lines):
    """The SYNOPSIS section of a manual page, read as a synopsis block is: each
    program's lines, from its name in bold to the next program's."""
    found = {}
    current = None
    inside = False
    for number, line in enumerate(lines, 1):
        if line.startswith(".SH"):
            inside = line.split(None, 1)[1:] == ["SYNOPSIS"]
            continue
        if not inside or line.startswith(".br"):
            continue
        words = troff_text(path, number, line).split(None, 1)
        if words and words[0] in (".B", ".RB", ".BR", ".I", ".IR", ".RI") and len(words) == 2:
            text = words[1].replace('"', "")
        else:
            raise FormatError(f"{path}:{number}: the SYNOPSIS holds a line this checker does not read")
        if words[0] == ".B" and text in TOOLS:
            current = found.setdefault(text, Synopsis(number, text, ""))
        elif current is None:
            raise FormatError(f"{path}:{number}: the SYNOPSIS must start with a program's name")
        current.text += " " + text
    return list(found.values())


def parse_document(path, text):
    """The document's files, commands and synopses, in document order."""
    lines = text.split("\n")
    is_man = path_is_man(path)
    items = man_synopses(path, lines) if is_man else []
    blocks = man_blocks(path, lines) if is_man else markdown_blocks(path, lines)
    for start, marker, body, what in blocks:
        if what == "line":
            continue
        if not is_man:
            body = [(number, text, None) for number, text in body]
        has_commands = any(text is not None and text.startswith("$ ") for _, text, _ in body)
        names_program = any(text is not None and text.split(" ")[0] in TOOLS for _, text, _ in body)
        inner = [(number, m) for number, text, m in body if m is not None]
        if marker is None:
            if has_commands or names_program:
                raise FormatError(f"{path}:{start}: a block with shell commands needs a marker on the line before it")
            if inner:
                raise FormatError(f"{path}:{inner[0][0]}: a command marker in a block that is not marked")
            continue
        if marker.kind in ("no-run", "make-run"):
            continue
        if marker.kind == "synopsis":
            items.extend(synopses(path, marker, body))
            continue
        if marker.kind == "file":
            if inner:
                raise FormatError(f"{path}:{inner[0][0]}: a command marker in a file block")
            items.append(FileBlock(marker.line, marker.arg, [text for _, text, _ in body if text is not None]))
            continue
        if not has_commands:
            raise FormatError(f"{path}:{marker.line}: the block marked as an example shows no '$ ' command")
        block_mode = "compare" if marker.kind == "run" else "no-compare"
        command = None
        pending = None
        for number, text, inner_marker in body:
            if text is None:
                if inner_marker is not None:
                    if pending is not None:
                        raise FormatError(f"{path}:{number}: two command markers in a row")
                    pending = inner_marker
                continue
            if text.startswith("$ "):
                mode, reason = block_mode, marker.arg
                if pending is not None:
                    if pending.kind not in ("no-compare", "elided"):
                        raise FormatError(f"{path}:{pending.line}: before a command only no-compare and elided can stand")
                    mode, reason = pending.kind, pending.arg
                    pending = None
                command = Command(number, text[2:], mode, reason, marker.line)
                items.append(command)
            elif command is None:
                raise FormatError(f"{path}:{number}: output shown before the block's first command")
            else:
                if pending is not None:
                    raise FormatError(f"{path}:{pending.line}: a command marker must stand directly before a command")
                command.expected.append((number, text))
        if pending is not None:
            raise FormatError(f"{path}:{pending.line}: a command marker at the end of its block")
    for item in items:
        if isinstance(item, Command) and item.mode == "elided":
            if not item.expected or item.expected[-1][1] != "...":
                raise FormatError(f"{path}:{item.line}: output marked elided must end in a line '...'")
    return items


def synopses(path, marker, body):
    """The synopsis of each program a synopsis block names, all its lines in one."""
    found = {}
    current = None
    for number, text, inner in body:
        if inner is not None or text is None:
            raise FormatError(f"{path}:{number}: a synopsis holds no markers or comments")
        if not text.strip():
            continue
        name = text.split(" ")[0]
        if name in TOOLS:
            current = found.setdefault(name, Synopsis(number, name, ""))
        elif not text.startswith(" ") or current is None:
            raise FormatError(f"{path}:{number}: a synopsis line starts with a program's name or is indented")
        current.text += " " + PIPE.split(text)[0]
    if not found:
        raise FormatError(f"{path}:{marker.line}: the synopsis names no program")
    return list(found.values())


def help_options(bindir, program):
    """All options a program's --help names, and those of its option list."""
    result = subprocess.run([os.path.join(bindir, program), "--help"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, timeout=COMMAND_TIMEOUT)
    listed = set()
    for line in result.stdout.split("\n"):
        entry = HELP_ENTRY.match(line)
        if entry:
            listed.update(option.strip() for option in entry.group(1).split(","))
    return set(OPTION.findall(result.stdout)), listed


def synopsis_failures(path, synopsis, bindir, cache):
    if synopsis.program not in cache:
        cache[synopsis.program] = help_options(bindir, synopsis.program)
    named, listed = cache[synopsis.program]
    shown = set(OPTION.findall(synopsis.text))
    heading = f"FAIL {path}:{synopsis.line}: synopsis of {synopsis.program}"
    # Every program takes --help, -h and --version, whether its help says so or not.
    failures = [f"{heading}: {option} is not an option of {synopsis.program} --help\n"
                for option in sorted(shown - named - COMMON_OPTIONS)]
    if "[OPTION...]" not in synopsis.text:
        failures += [f"{heading}: it does not show {option}, which {synopsis.program} --help lists\n"
                     for option in sorted(listed - COMMON_OPTIONS - shown)]
    return failures


def clean_environment(bindir, scratch):
    env = {
        "PATH": f"{bindir}:/usr/bin:/bin",
        "HOME": scratch,
        "TMPDIR": scratch,
        "PWD": scratch,
        "LC_ALL": "C",
        "LANG": "C",
        "TZ": "UTC",
        "TERM": "dumb",
        "SHELL": "/bin/sh",
    }
    for name in PASSED_ON:
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def run_on_terminal(command, cwd, env):
    """What the command prints on a terminal, standard error included, and
    whether it had to be killed."""
    master, slave = os.openpty()
    # Raw output: a terminal shows LF as a line end, which is what the
    # documents write; CR LF is the terminal driver's doing.
    attributes = termios.tcgetattr(slave)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    try:
        process = subprocess.Popen(["/bin/sh", "-c", command], cwd=cwd, env=env,
                                   stdin=subprocess.DEVNULL, stdout=slave, stderr=slave,
                                   start_new_session=True, umask=0o022)
    finally:
        os.close(slave)
    chunks = []
    deadline = time.monotonic() + COMMAND_TIMEOUT
    timed_out = False
    try:
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                timed_out = True
                os.killpg(process.pid, signal.SIGKILL)
                break
            ready, _, _ = select.select([master], [], [], remaining)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError as e:
                if e.errno == errno.EIO:  # every writer has closed the terminal
                    break
                raise
            if not data:
                break
            chunks.append(data)
    finally:
        os.close(master)
    process.wait()
    return b"".join(chunks).decode("utf-8", errors="replace"), timed_out


def compare(command, output):
    """A list of diff lines, empty when the output is as shown."""
    actual = output.split("\n")
    if actual[-1] == "":
        actual.pop()
    elif output:
        actual[-1] += "  [no line end]"
    expected = [text for _, text in command.expected]
    if command.mode == "elided":
        expected = expected[:-1]
        if actual[:len(expected)] == expected:
            return []
        actual = actual[:len(expected)] + (["..."] if len(actual) > len(expected) else [])
        expected = expected + ["..."]
    if actual == expected:
        return []
    return list(difflib.unified_diff(expected, actual, "shown", "printed", lineterm=""))


def check_document(path, bindir):
    """The failures of one document, as text; empty when its commands print
    what it shows."""
    with open(path, encoding="utf-8") as f:
        items = parse_document(path, f.read())
    failures = []
    helps = {}
    scratch = tempfile.mkdtemp(prefix="zorvante-docs-")
    try:
        env = clean_environment(bindir, scratch)
        for item in items:
            if isinstance(item, Synopsis):
                failures += synopsis_failures(path, item, bindir, helps)
                continue
            if isinstance(item, FileBlock):
                with open(os.path.join(scratch, item.name), "w", encoding="utf-8") as f:
                    f.write("".join(text + "\n" for text in item.lines))
                continue
            output, timed_out = run_on_terminal(item.text, scratch, env)
            heading = f"FAIL {path}:{item.line}: $ {item.text}\n"
            if timed_out:
                failures.append(heading + f"killed after {COMMAND_TIMEOUT} s; it printed:\n{output}")
                continue
            if item.mode == "no-compare":
                continue
            diff = compare(item, output)
            if diff:
                failures.append(heading + "\n".join(diff) + "\n")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return failures, sum(isinstance(item, Command) for item in items)


def check(paths, bindir):
    missing = [tool for tool in TOOLS if not os.access(os.path.join(bindir, tool), os.X_OK)]
    if missing:
        print(f"no {', '.join(missing)} in {bindir}", file=sys.stderr)
        return 2
    failed = False
    for path in paths:
        try:
            failures, count = check_document(path, bindir)
        except FormatError as e:
            print(f"ERROR {e}")
            return 2
        for failure in failures:
            print(failure)
        failed = failed or bool(failures)
        print(f"{path}: {count} commands, {len(failures)} differ")
    return 1 if failed else 0


def changed_character(line):
    """The line with its last letter or digit changed."""
    for k in range(len(line) - 1, -1, -1):
        c = line[k]
        if c.isdigit():
            return line[:k] + str((int(c) + 1) % 10) + line[k + 1:]
        if c.isalpha():
            return line[:k] + ("y" if c == "x" else "x") + line[k + 1:]
    raise ValueError(f"nothing to change in {line!r}")


def run_copy(bindir, copy):
    result = subprocess.run([sys.executable, os.path.abspath(__file__), "--bin", bindir, copy],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


def self_check(paths, bindir):
    problems = []
    work = tempfile.mkdtemp(prefix="zorvante-docs-self-check-")
    try:
        for path in paths:
            with open(path, encoding="utf-8") as f:
                text = f.read()
            items = parse_document(path, text)
            commands = [item for item in items if isinstance(item, Command)]
            compared = [(command, number) for command in commands if command.mode != "no-compare"
                        for number, shown in command.expected if shown.strip() and shown != "..."]
            if not compared:
                problems.append(f"{path}: no compared output line to change")
                continue
            copy = os.path.join(work, os.path.basename(path))
            lines = text.split("\n")
            for command, number in {compared[0][1]: compared[0], compared[-1][1]: compared[-1]}.values():
                changed = list(lines)
                changed[number - 1] = changed_character(lines[number - 1])
                with open(copy, "w", encoding="utf-8") as f:
                    f.write("\n".join(changed))
                shown = [text for item in parse_document(copy, "\n".join(changed)) if isinstance(item, Command)
                         for line, text in item.expected if line == number]
                status, report = run_copy(bindir, copy)
                fails = [line for line in report.split("\n") if line.startswith("FAIL ")]
                expected_fail = f"FAIL {copy}:{command.line}: $ {command.text}"
                if status != 1 or fails != [expected_fail] or f"\n-{shown[0]}\n" not in report:
                    problems.append(f"{path}:{number}: one character changed in this output line, "
                                    f"the checker should report only {expected_fail!r} with the line "
                                    f"in its diff and status 1; it gave status {status}:\n{report}")
            # A synopsis with a misspelt option must fail on its line.
            shown_synopses = [item for item in items if isinstance(item, Synopsis)]
            if shown_synopses:
                synopsis = shown_synopses[0]
                shown_text = (lambda k: troff_text(path, k + 1, lines[k])) if path_is_man(path) else (
                    lambda k: lines[k])
                number = next(k for k in range(synopsis.line - 1, len(lines))
                              if OPTION.findall(PIPE.split(shown_text(k))[0]))
                option = OPTION.findall(PIPE.split(shown_text(number))[0])[0]
                changed = list(lines)
                if path_is_man(path):  # .RB [ \-\-option ]: its last letter is the option's
                    changed[number] = changed_character(lines[number])
                else:
                    changed[number] = lines[number].replace(option, changed_character(option), 1)
                with open(copy, "w", encoding="utf-8") as f:
                    f.write("\n".join(changed))
                status, report = run_copy(bindir, copy)
                if status != 1 or f"FAIL {copy}:{synopsis.line}: synopsis of {synopsis.program}" not in report:
                    problems.append(f"{path}:{synopsis.line}: with {option} misspelt in this synopsis the "
                                    f"checker should fail on its line with status 1; it gave status "
                                    f"{status}:\n{report}")
            # Without its marker, the first command block must be refused.
            marker_line = commands[0].marker_line
            unmarked = list(lines)
            del unmarked[marker_line - 1]
            with open(copy, "w", encoding="utf-8") as f:
                f.write("\n".join(unmarked))
            status, report = run_copy(bindir, copy)
            if status != 2 or f"ERROR {copy}:" not in report or "needs a marker" not in report:
                problems.append(f"{path}:{marker_line}: without this marker the checker should refuse the "
                                f"document with status 2; it gave status {status}:\n{report}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for problem in problems:
        print(f"SELF-CHECK FAILED {problem}")
    if not problems:
        print(f"self-check: a changed output line, a misspelt synopsis and a missing marker are caught "
              f"in {len(paths)} documents")
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser(description="Runs the shell commands the documents show.")
    parser.add_argument("--bin", required=True, help="the folder of the built zorvante and its tools")
    parser.add_argument("--self-check", action="store_true",
                        help="prove that a changed output line and a missing marker are caught")
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    bindir = os.path.abspath(args.bin)
    if args.self_check:
        try:
            return self_check(args.documents, bindir)
        except FormatError as e:
            print(f"ERROR {e}")
            return 2
    return check(args.documents, bindir)


if __name__ == "__main__":
    sys.exit(main())
