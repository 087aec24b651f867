"""Diagrams to run zorvante on: the bundled examples, the diagram files of
the end-to-end cases, random feedback loops, and what a diagram names its
inputs and outputs."""

import glob
import os

from zorvante_testing import SOURCE_ROOT
from zorvante_testing.cases import case_files

EXAMPLES = os.path.join(SOURCE_ROOT, "examples")


def example_paths():
    """The bundled example diagrams, by name."""
    return sorted(glob.glob(os.path.join(EXAMPLES, "*.dia")))


def example_files():
    """The bytes of every file in examples/, by name."""
    for name in sorted(os.listdir(EXAMPLES)) if os.path.isdir(EXAMPLES) else []:
        path = os.path.join(EXAMPLES, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                yield f.read()


def seed_diagrams():
    """The diagrams that mutation and fuzzing start from, byte for byte: every
    file of examples/, then every file section of zorvante's own cases."""
    yield from example_files()
    yield from case_files()


def signal_names(diagram):
    """The names of the INPUT and the OUTPUT blocks of a diagram's text, in
    statement order (the order of the columns of b and the rows of c)."""
    inputs, outputs = [], []
    for line in diagram.splitlines():
        words = line.split()
        if words and words[0].upper() == "INPUT":
            inputs.append(words[1])
        elif words and words[0].upper() == "OUTPUT":
            outputs.append(words[1])
    return inputs, outputs


# Generated diagrams: a loop of up to three FUNCTION blocks with random
# factors, optionally a disturbance input, a second output and a sensor in
# the feedback path; at most 8 blocks.
def random_factors(rng, proper):
    lines, den = [], 0
    for _ in range(rng.randint(1, 2)):
        kind = rng.choice(["POLE", "POLE2", "DENTAU", "INTEGRATOR", "DENQUAD"])
        if kind == "POLE":
            lines.append("POLE %g" % rng.choice([rng.uniform(-6, -0.2), rng.uniform(0.1, 2)]))
            den += 1
        elif kind == "POLE2":
            lines.append("POLE %g %g" % (rng.uniform(-4, -0.1), rng.uniform(0.3, 5)))
            den += 2
        elif kind == "DENTAU":
            lines.append("DENTAU %g" % rng.uniform(0.05, 3))
            den += 1
        elif kind == "INTEGRATOR":
            lines.append("INTEGRATOR")
            den += 1
        else:
            lines.append("DENQUAD %g %g" % (rng.uniform(0.05, 1.2), rng.uniform(0.5, 12)))
            den += 2
    num = rng.randint(0, den if not proper else den - 1)
    while num > 0:
        if num >= 2 and rng.random() < 0.3:
            lines.append("ZERO %g %g" % (rng.uniform(-3, 1), rng.uniform(0.2, 4)))
            num -= 2
        else:
            lines.append(rng.choice(["ZERO %g" % rng.uniform(-8, 3), "NUMTAU %g" % rng.uniform(0.1, 2)]))
            num -= 1
    lines.insert(0, "CONSTANT %g" % (rng.choice([-1, 1]) * rng.uniform(0.3, 6)))
    rng.shuffle(lines)
    return lines


def generated_diagram(rng):
    """The statements (each a list of lines, a FUNCTION with its factors)."""
    while True:
        stmts = loop_diagram(rng)
        if len(stmts) <= 8:
            return stmts


def loop_diagram(rng):
    n_functions = rng.randint(1, 3)
    disturbance = rng.random() < 0.5 and n_functions >= 2
    second_output = rng.random() < 0.5
    sensor = rng.random() < 0.4
    names = ["G%d" % k for k in range(1, n_functions + 1)]
    feedback = "H" if sensor else names[-1]
    sign = rng.choice(["-", "-", "+"])
    stmts = [["INPUT R"], ["SUMMER E + R %s %s" % (sign, feedback)]]
    source = "E"
    for k, name in enumerate(names):
        if disturbance and k == 1:
            stmts.append(["INPUT D"])
            stmts.append(["SUMMER V + %s + D" % source])
            source = "V"
        stmts.append(["FUNCTION %s %s" % (name, source)] + random_factors(rng, proper=k == 0 and rng.random() < 0.5))
        source = name
    if sensor:
        stmts.append(["FUNCTION H %s" % names[-1]] + random_factors(rng, proper=False))
    stmts.append(["OUTPUT Y %s" % names[-1]])
    if second_output:
        stmts.append(["OUTPUT U %s" % names[0]])
    return stmts


def text_of(stmts):
    """The diagram file of the statements, each line ending in CR LF."""
    return "".join(line + "\r\n" for stmt in stmts for line in stmt)
