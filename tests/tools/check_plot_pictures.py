#!/usr/bin/env python3
"""Checks the pictures zorvante-plot and zorvante-dot make, and how
zorvante-plot fails.

  - step and Bode plots of a one-input and a two-input example as PNG, SVG
    and PDF: each a well-formed file of its format (PNG chunks and checksums,
    pixel data of the stated size, not blank; SVG as XML naming the signals;
    PDF with its header, pages and end marker), of a sensible size;
  - the default picture name beside the MAT-file, and what is printed;
  - without gnuplot on the PATH: the message naming the package, status 1,
    nothing at the picture's name, and --data still working;
  - gnuplot failing or killed by a signal, the picture cut short by
    `ulimit -f`, and zorvante-plot interrupted or killed with SIGKILL while
    gnuplot draws: an existing picture stays as it was and no temporary file
    is left;
  - `-o` a symbolic link, to a picture or to none yet: the link stays and the
    file it names gets the picture;
  - MAT-files of hostile names (runs of quotes, backslashes, backquotes,
    line ends, bytes that are no UTF-8): the picture's title shows each name,
    gnuplot runs nothing of it, and the SVG is XML;
  - `-o` (or the default picture name) the MAT-file or the diagram itself,
    by any name (a hard or symbolic link, ./, a whole path, standard input):
    refused with status 1, nothing written;
  - every example diagram and the largest diagram drawn by zorvante-dot and
    Graphviz as a PNG narrow enough to read.

usage: check_plot_pictures.py --zorvante PROGRAM --plot PROGRAM --dot PROGRAM
"""

import argparse
import functools
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zlib

from zorvante_testing import SOURCE_ROOT, programs
from zorvante_testing.diagrams import EXAMPLES, example_paths
from zorvante_testing.programs import scratch

MISSING = (b"zorvante-plot: gnuplot is not installed; install the Debian package gnuplot-nox, "
           b"or use --data for the numbers\n")
# The widest drawing of a diagram that can still be read on a screen or a
# page; the largest diagram drew 32767 pixels wide when every block showed
# its multiplied-out polynomials.
WIDEST_DIAGRAM = 3000


class CheckError(Exception):
    pass


# A run may take two minutes here before it counts as hung.
run = functools.partial(programs.run, timeout=120)


def level4(name, rows, cols, values):
    """A Level 4 MAT-file variable of doubles, column by column."""
    return (struct.pack("<5i", 0, rows, cols, 0, len(name) + 1) + name.encode() + b"\0" +
            struct.pack("<%dd" % len(values), *values))


def png_size(path):
    """Width and height of a PNG whose chunks, checksums and pixel data are sound."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        raise CheckError("%s: no PNG signature" % path)
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise CheckError("%s: bad checksum in chunk %r" % (path, kind))
        chunks.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if chunks[0] != b"IHDR" or chunks[-1] != b"IEND":
        raise CheckError("%s: chunks %r" % (path, chunks))
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    pixels = zlib.decompress(idat)
    if len(pixels) != height * (1 + width * channels * depth // 8):
        raise CheckError("%s: %d bytes of pixels for %dx%d" % (path, len(pixels), width, height))
    if len(set(pixels)) < 8:
        raise CheckError("%s: blank" % path)
    return width, height


def check_svg(path, words):
    root = ElementTree.parse(path).getroot()
    if not root.tag.endswith("svg"):
        raise CheckError("%s: root element %s" % (path, root.tag))
    text = open(path, encoding="utf-8").read()
    for word in words:
        if word not in text:
            raise CheckError("%s: does not show %r" % (path, word))
    if text.count("<path") < 5:
        raise CheckError("%s: nothing drawn" % path)


def check_pdf(path):
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"%PDF-") or b"%%EOF" not in data[-64:] or b"/Type /Page" not in data:
        raise CheckError("%s: not a whole PDF" % path)


def check_size(path, smallest, largest):
    size = os.path.getsize(path)
    if not smallest <= size <= largest:
        raise CheckError("%s: %d bytes" % (path, size))


def make_mat(zorvante, example, work):
    mat = os.path.join(work, example + ".mat")
    run([zorvante, os.path.join(EXAMPLES, example + ".dia"), mat])
    if not os.path.exists(mat):
        raise CheckError("zorvante wrote no %s" % mat)
    return mat


def picture_size(kind, outputs, inputs, notes=1):
    """A cell of 560 by 400 (step) or 600 (Bode) pixels per output/input pair,
    and a band of 40 pixels above for the title and 20 for each note."""
    return 560 * inputs, (400 if kind == "--step" else 600) * outputs + 40 + 20 * notes


def check_formats(plot, mat, diagram, outputs, inputs, words, work):
    for kind in ("--step", "--bode"):
        for ext in ("png", "svg", "pdf"):
            out = os.path.join(work, "picture." + ext)
            result = run([plot, kind, "--diagram", diagram, "-o", out, mat])
            if result.returncode != 0 or result.stderr:
                raise CheckError("%s -o %s: %r" % (kind, out, result.stderr))
            check_size(out, 5000, 5000000)
            if ext == "png":
                if png_size(out) != picture_size(kind, outputs, inputs):
                    raise CheckError("%s: %dx%d" % ((out,) + png_size(out)))
            elif ext == "svg":
                check_svg(out, words + (["magnitude (dB)", "phase (°)"] if kind == "--bode"
                                        else ["t (s)"]))
            else:
                check_pdf(out)
            os.remove(out)


def svg_texts(path):
    return ["".join(e.itertext()) for e in ElementTree.parse(path).getroot().iter()]


def check_channels(plot, mat, diagram, work):
    """--channel picks the panels; the grid keeps a row per chosen output and
    a column per chosen input, and the cells of the pairs not chosen stay
    empty."""
    rows = [  # (arguments, size, the panels' titles)
        (["--step", "--channel", "U/D", "--channel", "Y/R"], picture_size("--step", 2, 2),
         ["Y/R: step on R", "U/D: step on D"]),
        (["--step", "--channel", "U/R"], picture_size("--step", 1, 1), ["U/R: step on R"]),
        (["--bode", "--channel", "Y/D", "--channel", "U/D"], picture_size("--bode", 2, 1),
         ["Y/D", "U/D"]),
    ]
    every = {"Y/R", "U/R", "Y/D", "U/D"}
    for args, size, titles in rows:
        for ext in ("png", "svg"):
            out = os.path.join(work, "chosen." + ext)
            result = run([plot] + args + ["--diagram", diagram, "-o", out, mat])
            if result.returncode != 0 or result.stderr:
                raise CheckError("%s: %r" % (" ".join(args), result.stderr))
            if ext == "png" and png_size(out) != size:
                raise CheckError("%s: %dx%d" % ((" ".join(args),) + png_size(out)))
            if ext == "svg":
                texts = svg_texts(out)
                shown = {t.split(":")[0] for t in texts if t.split(":")[0] in every}
                if shown != {t.split(":")[0] for t in titles} or not set(titles) <= set(texts):
                    raise CheckError("%s: panels %r" % (" ".join(args), sorted(shown)))
            os.remove(out)


def check_too_many_panels(plot, work):
    """Seventeen panels are more than a picture shows: refused, nothing
    written, unless the channels are chosen; --data has them all."""
    folder = os.path.join(work, "wide")
    os.makedirs(folder)
    mat = os.path.join(folder, "wide17.mat")
    with open(mat, "wb") as f:
        # x' = -x + u1 + ... + u17, y = x.
        f.write(level4("a", 1, 1, [-1.0]) + level4("b", 1, 17, [1.0] * 17) +
                level4("c", 1, 1, [1.0]) + level4("d", 1, 17, [0.0] * 17))
    want = (b"zorvante-plot: %s: 1 output and 17 inputs make 17 panels, more than the 16 a "
            b"picture shows; choose channels with --channel OUT/IN, or use --data\n" % mat.encode())
    for kind in ("--step", "--bode"):
        result = run([plot, kind, mat])
        if (result.returncode, result.stdout, result.stderr) != (1, b"", want):
            raise CheckError("17 panels, %s: %r %r" % (kind, result.returncode, result.stderr))
        if leftovers(folder, ["wide17.mat"]):
            raise CheckError("17 panels: left %r" % os.listdir(folder))
    result = run([plot, "--step", "--data", mat])
    if result.returncode != 0 or result.stdout.splitlines()[0].count(b",") != 17:
        raise CheckError("17 channels as --data: %r" % result.stderr)
    out = os.path.join(folder, "two.png")
    result = run([plot, "--step", "--channel", "y1/u3", "--channel", "y1/u17", "-o", out, mat])
    if result.returncode != 0 or png_size(out) != picture_size("--step", 1, 2):
        raise CheckError("two of 17 channels: %r" % result.stderr)


def check_notes(plot, zorvante, work):
    """Under the title the stability verdict with the pole that decides it,
    and when the default grid stops at its most samples, a note saying so,
    also on standard error."""
    rows = [  # (diagram, what the picture says, what standard error says)
        ("INPUT R\nSUMMER E + R + P\nFUNCTION P E\nCONSTANT 2\nPOLE -1\nOUTPUT Y P\n",
         ["unstable: pole at +1"], b""),
        ("INPUT R\nFUNCTION G R\nINTEGRATOR\nOUTPUT Y G\n", ["marginally stable: pole at 0"], b""),
        # A flexible mode of 77 rad/s beside a pole of 0.02 rad/s: 8 samples a
        # period over 250 s would be 24500.
        ("INPUT R\nFUNCTION G R\nPOLE -0.02\nDENQUAD 0.02 77\nOUTPUT Y G\n",
         ["stable: rightmost pole at -0.02",
          "20000 samples, the most by default, give the oscillation at 77 rad/s 6.5 a period, "
          "too few to draw it; more --points or a shorter --time shows it"],
         b"zorvante-plot: d.mat: 20000 samples, the most by default, give the oscillation at 77 "
         b"rad/s 6.5 a period, too few to draw it; more --points or a shorter --time shows it\n"),
    ]
    for diagram, notes, err in rows:
        folder = programs.new_folder(work)
        programs.convert(zorvante, folder, diagram, "d.mat")
        result = run([plot, "--step", "-o", "p.svg", "d.mat"], cwd=folder)
        if result.returncode != 0 or result.stderr != err:
            raise CheckError("%r: %r" % (diagram, result.stderr))
        texts = svg_texts(os.path.join(folder, "p.svg"))
        if not all(note in texts for note in notes):
            raise CheckError("%r: the picture does not say %r" % (diagram, notes))


def leftovers(folder, allowed):
    return sorted(set(os.listdir(folder)) - set(allowed))


def check_default_name(plot, mat, work):
    result = run([plot, "--bode", os.path.basename(mat)], cwd=os.path.dirname(mat))
    want = os.path.join(os.path.dirname(mat), "two_by_two-bode.png")
    if result.stdout != b"Bode diagram drawn in two_by_two-bode.png\n" or not os.path.exists(want):
        raise CheckError("default name: %r" % result.stdout)
    png_size(want)
    os.remove(want)


def fake_gnuplot(folder, body):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "gnuplot")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)
    return folder


def check_missing_gnuplot(plot, mat, work):
    empty = os.path.join(work, "no-gnuplot")
    os.makedirs(empty, exist_ok=True)
    out = os.path.join(work, "out", "p.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    env = dict(os.environ, PATH=empty)
    result = run([plot, "--step", "-o", out, mat], env=env)
    if (result.returncode, result.stdout, result.stderr) != (1, b"", MISSING):
        raise CheckError("without gnuplot: %r %r" % (result.returncode, result.stderr))
    if os.listdir(os.path.dirname(out)):
        raise CheckError("without gnuplot, left %r" % os.listdir(os.path.dirname(out)))
    result = run([plot, "--step", "--data", mat], env=env)
    if result.returncode != 0 or not result.stdout.startswith(b"t,y1/u1,y2/u1,y1/u2,y2/u2\n"):
        raise CheckError("--data without gnuplot: %r" % result.stderr)


def check_failures(plot, mat, work):
    """An existing picture survives every way gnuplot can fail, with no temporary left."""
    folder = os.path.join(work, "failures")
    os.makedirs(folder)
    out = os.path.join(folder, "p.png")
    old = b"the picture from before"
    fakes = {
        "fails": ("/bin/cat > /dev/null; printf 'half a picture'; echo 'line 3: boom' >&2; exit 1\n",
                  "zorvante-plot: gnuplot failed: line 3: boom\n"),
        "killed": ("printf 'half'; kill -9 $$\n", "zorvante-plot: gnuplot was killed by signal 9\n"),
        "silent": ("/bin/cat > /dev/null\n", "zorvante-plot: gnuplot drew nothing\n"),
    }
    for name, (body, message) in sorted(fakes.items()):
        with open(out, "wb") as f:
            f.write(old)
        path = fake_gnuplot(os.path.join(work, "fake-" + name), body)
        result = run([plot, "--step", "-o", out, mat], env=dict(os.environ, PATH=path))
        if (result.returncode, result.stderr) != (1, message.encode()):
            raise CheckError("gnuplot %s: %r %r" % (name, result.returncode, result.stderr))
        if open(out, "rb").read() != old or leftovers(folder, ["p.png"]):
            raise CheckError("gnuplot %s: picture changed or %r left" % (name, os.listdir(folder)))

    # A real gnuplot whose picture exceeds the file size limit: the write fails.
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
    result = run([plot, "--bode", "-o", out, mat], preexec_fn=limit)
    if (result.returncode, result.stderr) != (
            1, b"zorvante-plot: cannot write %s: File too large\n" % out.encode()):
        raise CheckError("ulimit -f: %r %r" % (result.returncode, result.stderr))
    if open(out, "rb").read() != old or leftovers(folder, ["p.png"]):
        raise CheckError("ulimit -f: picture changed or %r left" % os.listdir(folder))

    # Interrupted while gnuplot draws: no temporary, and no gnuplot, left;
    # killed outright: still no temporary, and the old picture.
    for sig in (signal.SIGTERM, signal.SIGKILL):
        marker = os.path.join(work, "gnuplot-pid")
        if os.path.exists(marker):
            os.remove(marker)
        path = fake_gnuplot(os.path.join(work, "fake-slow"),
                            "printf 'half'; echo $$ > %s.new; /bin/mv %s.new %s; "
                            "exec /bin/sleep 30\n" % (marker, marker, marker))
        started = time.time()
        process = subprocess.Popen([plot, "--step", "-o", out, mat],
                                   env=dict(os.environ, PATH=path),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        while not os.path.exists(marker) and time.time() - started < 30:
            time.sleep(0.05)
        process.send_signal(sig)
        process.communicate(timeout=30)
        gnuplot = int(open(marker).read().strip())
        if sig == signal.SIGKILL:
            # Nothing is left to stop the fake gnuplot; a real one dies of
            # its closed pipes.
            os.kill(gnuplot, signal.SIGKILL)
        if process.returncode != -sig or leftovers(folder, ["p.png"]):
            raise CheckError("%s: status %r, %r left" % (sig.name, process.returncode,
                                                         os.listdir(folder)))
        if open(out, "rb").read() != old:
            raise CheckError("%s: picture changed" % sig.name)
        while os.path.exists("/proc/%d" % gnuplot) and time.time() - started < 10:
            time.sleep(0.05)
        if os.path.exists("/proc/%d" % gnuplot):
            raise CheckError("%s: gnuplot still running" % sig.name)


def check_links(plot, mat, work):
    """A picture named by a symbolic link goes to the file the link names."""
    folder = os.path.join(work, "links")
    os.makedirs(os.path.join(folder, "pictures"))
    existing = os.path.join(folder, "pictures", "old.png")
    with open(existing, "wb") as f:
        f.write(b"the picture from before")
    cases = (("to-old.png", "pictures/old.png"), ("dangling.svg", "pictures/new.svg"))
    for link, target in cases:
        os.symlink(target, os.path.join(folder, link))
        result = run([plot, "--step", "-o", link, mat], cwd=folder)
        if result.returncode != 0 or result.stderr:
            raise CheckError("-o link %s: %r" % (link, result.stderr))
        if result.stdout != b"Step response drawn in %s\n" % link.encode():
            raise CheckError("-o link %s: %r" % (link, result.stdout))
        named = os.path.join(folder, link)
        if not os.path.islink(named) or os.readlink(named) != target:
            raise CheckError("-o link %s: the link was replaced" % link)
        picture = os.path.join(folder, target)
        if target.endswith(".png"):
            png_size(picture)
        else:
            check_svg(picture, ["t (s)"])
    if leftovers(folder, [link for link, _ in cases] + ["pictures"]) or leftovers(
            os.path.join(folder, "pictures"), ["old.png", "new.svg"]):
        raise CheckError("-o link: left %r" % os.listdir(folder))


def shown(name):
    """A name as a picture shows it: every control character, and every byte
    that is no part of well-formed UTF-8, as '?'."""
    text = name.decode("utf-8", errors="surrogateescape")
    return "".join("?" if 0xdc80 <= ord(c) <= 0xdcff or ord(c) < 0x20 or 0x7f <= ord(c) < 0xa0
                   else c for c in text)


# MAT-file names a careless script or a hostile user may give: every kind of
# quote and run of quotes, backslashes, what gnuplot reads as a command (a
# backquote), a macro (@) or a comment, line ends and bytes that are no UTF-8.
HOSTILE_NAMES = [b"servo''s.mat", b"''lead.mat", b"trail''.mat", b"a'b'c.mat", b"''''.mat",
                 b'dq"x"".mat', b"back\\slash\\\\.mat", b"\\0123.mat", b"`touch ran`.mat",
                 b"'`touch ran`'.mat", b'"`touch ran`".mat', b"$(touch ran).mat", b"@x.mat",
                 b"#hash %d.mat", b"tab\tand\nline\r.mat", b"\x1b[31mred.mat",
                 b"\xff\xfe latin \xe9.mat", b"\xc3.mat", "ω ü 😀.mat".encode()]


def check_hostile_names(plot, mat, work):
    """Every name reaches the picture's title as it is shown, gnuplot runs no
    command of it, and the SVG stays XML."""
    folder = os.path.join(work, "names")
    os.makedirs(folder)
    bfolder = folder.encode()
    for name in HOSTILE_NAMES:
        shutil.copy(mat, os.path.join(bfolder, name))
        for kind, title in (("--step", "Step response of "), ("--bode", "Bode diagram of ")):
            out = os.path.join(folder, "picture.svg")
            result = run([plot, kind, "-o", out, name], cwd=bfolder)
            if result.returncode != 0 or result.stderr:
                raise CheckError("%s %r: %r" % (kind, name, result.stderr))
            texts = ["".join(e.itertext()) for e in ElementTree.parse(out).getroot().iter()]
            if title + shown(name) not in texts:
                raise CheckError("%s %r: no title %r in the picture" % (kind, name,
                                                                          title + shown(name)))
            os.remove(out)
        os.remove(os.path.join(bfolder, name))
    # The picture's default name beside the MAT-file.
    name = b"servo''s \\ `touch ran`.mat"
    shutil.copy(mat, os.path.join(bfolder, name))
    result = run([plot, "--step", name], cwd=bfolder)
    if result.returncode != 0 or result.stdout != b"Step response drawn in %s-step.png\n" % name[:-4]:
        raise CheckError("default name of %r: %r %r" % (name, result.stdout, result.stderr))
    png_size(os.path.join(bfolder, name[:-4] + b"-step.png"))
    if os.path.lexists(os.path.join(folder, "ran")):
        raise CheckError("gnuplot ran a command from a file name")


def check_own_inputs(plot, mat, diagram, work):
    """A picture never replaces the MAT-file or the diagram it is made from,
    whatever name it is given for them; nothing is written or left."""
    folder = os.path.join(work, "own")
    os.makedirs(folder)
    with open(mat, "rb") as f:
        mat_bytes = f.read()
    with open(diagram, "rb") as f:
        diagram_bytes = f.read()
    files = {"sys.png": mat_bytes, "sys.mat": mat_bytes, "p.mat": mat_bytes, "dd.png": diagram_bytes,
             "d.dia": diagram_bytes}
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    os.link(os.path.join(folder, "sys.mat"), os.path.join(folder, "hard.png"))
    links = {"soft.svg": "sys.mat", "p-step.png": "p.mat", "diagram.pdf": "d.dia",
             "to-soft.png": "soft.svg"}
    for link, target in links.items():
        os.symlink(target, os.path.join(folder, link))
    mat_fault = "would overwrite the MAT-file"
    diagram_fault = "would overwrite the diagram file"
    rows = [  # (arguments, standard input, the picture's name, what it would overwrite)
        (["--step", "-o", "sys.png", "sys.png"], None, "sys.png", mat_fault),
        (["--bode", "-o", "./sys.png", "sys.png"], None, "./sys.png", mat_fault),
        (["--step", "-o", "%s/sys.png" % folder, "sys.png"], None, "%s/sys.png" % folder,
         mat_fault),
        (["--step", "-o", "hard.png", "sys.mat"], None, "hard.png", mat_fault),
        (["--step", "-o", "soft.svg", "sys.mat"], None, "soft.svg", mat_fault),
        (["--step", "-o", "to-soft.png", "hard.png"], None, "to-soft.png", mat_fault),
        (["--step", "p.mat"], None, "p-step.png", mat_fault),
        (["--step", "--diagram", "dd.png", "-o", "dd.png", "sys.mat"], None, "dd.png",
         diagram_fault),
        (["--bode", "--diagram", "d.dia", "-o", "diagram.pdf", "sys.mat"], None, "diagram.pdf",
         diagram_fault),
        (["--step", "--diagram", "-", "-o", "dd.png", "sys.mat"], "dd.png", "dd.png",
         diagram_fault),
    ]
    for args, stdin, picture, fault in rows:
        source = open(os.path.join(folder, stdin), "rb") if stdin else subprocess.DEVNULL
        try:
            result = run([plot] + args, cwd=folder, stdin=source)
        finally:
            if stdin:
                source.close()
        want = (1, b"", b"zorvante-plot: picture %s %s\n" % (picture.encode(), fault.encode()))
        if (result.returncode, result.stdout, result.stderr) != want:
            raise CheckError("%s: %r %r %r" % (" ".join(args), result.returncode, result.stdout,
                                               result.stderr))
        for name, data in files.items():
            with open(os.path.join(folder, name), "rb") as f:
                if f.read() != data:
                    raise CheckError("%s: %s was overwritten" % (" ".join(args), name))
        for link, target in links.items():
            if os.readlink(os.path.join(folder, link)) != target:
                raise CheckError("%s: the link %s was replaced" % (" ".join(args), link))
        if leftovers(folder, list(files) + list(links) + ["hard.png"]):
            raise CheckError("%s: left %r" % (" ".join(args), os.listdir(folder)))
    # The same names, once they are files of their own, take the picture.
    os.remove(os.path.join(folder, "soft.svg"))
    result = run([plot, "--step", "-o", "soft.svg", "sys.mat"], cwd=folder)
    if result.returncode != 0 or result.stderr:
        raise CheckError("-o a picture of its own: %r" % result.stderr)
    check_svg(os.path.join(folder, "soft.svg"), ["t (s)"])


def check_drawings(dot_tool, work):
    graphviz = shutil.which("dot")
    if not graphviz:
        raise CheckError("Graphviz's dot is not installed")
    diagrams = example_paths()
    diagrams.append(os.path.join(SOURCE_ROOT, "fuzz", "regressions", "edge-largest-system.dia"))
    for diagram in diagrams:
        graph = run([dot_tool, diagram])
        if graph.returncode != 0:
            raise CheckError("zorvante-dot %s: %r" % (diagram, graph.stderr))
        out = os.path.join(work, "drawing.png")
        drawn = run([graphviz, "-Tpng", "-o", out], input=graph.stdout)
        if drawn.returncode != 0 or drawn.stderr:
            raise CheckError("dot %s: %r" % (diagram, drawn.stderr))
        width, height = png_size(out)
        if width > WIDEST_DIAGRAM or height > WIDEST_DIAGRAM:
            raise CheckError("%s draws %dx%d" % (diagram, width, height))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zorvante", required=True)
    parser.add_argument("--plot", required=True)
    parser.add_argument("--dot", required=True)
    args = parser.parse_args()
    args.zorvante, args.plot, args.dot = map(os.path.abspath, (args.zorvante, args.plot, args.dot))
    with scratch("pictures") as work:
        try:
            unity = make_mat(args.zorvante, "unity_feedback", work)
            two = make_mat(args.zorvante, "two_by_two", work)
            check_formats(args.plot, unity, os.path.join(EXAMPLES, "unity_feedback.dia"), 1, 1,
                          ["Y/R", "stable: rightmost pole at -2"], work)
            check_formats(args.plot, two, os.path.join(EXAMPLES, "two_by_two.dia"), 2, 2,
                          ["Y/R", "U/R", "Y/D", "U/D", "stable: rightmost poles at -1 +/- 1j"], work)
            check_channels(args.plot, two, os.path.join(EXAMPLES, "two_by_two.dia"), work)
            check_too_many_panels(args.plot, work)
            check_notes(args.plot, args.zorvante, work)
            check_default_name(args.plot, two, work)
            check_missing_gnuplot(args.plot, two, work)
            check_failures(args.plot, two, work)
            check_links(args.plot, two, work)
            check_hostile_names(args.plot, two, work)
            check_own_inputs(args.plot, two, os.path.join(EXAMPLES, "two_by_two.dia"), work)
            check_drawings(args.dot, work)
        except CheckError as e:
            print("FAIL %s" % e, file=sys.stderr)
            return 1
    print("pictures checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
