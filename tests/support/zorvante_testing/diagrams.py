"""Diagrams to run zorvante on: the bundled examples, the diagram files of
the end-to-end cases, random feedback loops, random stiff and badly scaled
diagrams, and what a diagram names its inputs and outputs."""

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


# Stiff and badly scaled diagrams, as a control engineer draws them: fast
# filter stages of 1e2 to 1e4 rad/s and sensors of 1e-4 s beside plants of
# 10 s, integrators, lightly damped modes, loops, two inputs and two outputs.
# Each FUNCTION block multiplies out its factors, so a block of several fast
# stages has coefficients of 1e12 and more beside ones of 1.
def fast_stage(rng):
    kind = rng.choice(["DENQUAD", "DENQUAD", "DENTAU", "POLE"])
    omega = 10 ** rng.uniform(2, 4)
    if kind == "DENQUAD":
        return "DENQUAD %.4g %.4g" % (rng.uniform(0.3, 0.9), omega)
    if kind == "DENTAU":
        return "DENTAU %.4g" % (1 / omega)
    return "POLE %.4g" % -omega


def slow_plant(rng, unstable):
    lines = []
    for _ in range(rng.randint(1, 2)):
        kind = rng.choice(["DENTAU", "POLE", "LIGHT", "LIGHT", "INTEGRATOR"])
        if kind == "DENTAU":
            lines.append("DENTAU %.4g" % rng.uniform(1, 10))
        elif kind == "POLE":
            lines.append("POLE %.4g" % -rng.uniform(0.05, 1))
        elif kind == "LIGHT":
            lines.append("DENQUAD %.4g %.4g" % (rng.uniform(0.001, 0.02), 10 ** rng.uniform(0, 2)))
        else:
            lines.append("INTEGRATOR")
    if unstable:
        lines.append("POLE %.4g" % rng.uniform(0.02, 0.5))
    return lines


def plant_zeros(rng, room):
    lines = []
    while room > 0 and rng.random() < 0.6:
        kind = rng.choice(["ZERO", "NUMTAU", "NUMQUAD", "RHP"])
        if kind == "NUMQUAD" and room >= 2:
            lines.append("NUMQUAD %.4g %.4g" % (rng.uniform(0.005, 0.05), 10 ** rng.uniform(0, 2)))
            room -= 2
        elif kind == "RHP":
            lines.append("ZERO %.4g" % rng.uniform(0.5, 5))
            room -= 1
        elif kind == "NUMTAU":
            lines.append("NUMTAU %.4g" % 10 ** rng.uniform(-3, 0))
            room -= 1
        else:
            lines.append("ZERO %.4g" % -rng.uniform(0.1, 20))
            room -= 1
    return lines


def gain(rng, low, high):
    return "CONSTANT %.4g" % (rng.choice([-1, 1]) * 10 ** rng.uniform(low, high))


def stiff_diagram(rng):
    """The statements of a stiff diagram: a loop or an open chain of a fast
    actuator filter, a slow plant and a fast sensor, with a disturbance input
    or a second output, or both where the 8 blocks allow."""
    loop = rng.random() < 0.6
    disturbance, second = rng.random() < 0.5, rng.random() < 0.5
    plant = slow_plant(rng, unstable=rng.random() < 0.3)
    poles = sum(2 if l.startswith("DENQUAD") else 1 for l in plant)
    plant = [gain(rng, -1, 1)] + plant + plant_zeros(rng, poles - 1)
    actuator = [fast_stage(rng) for _ in range(rng.randint(1, 3))]
    sensor = [fast_stage(rng) for _ in range(rng.randint(0, 1))] or ["DENTAU 1e-4"]
    # Within 8 blocks: a loop with a disturbance has its controller in the
    # actuator's block, and with a second output too its feedback straight
    # from the plant.
    sensed = not (loop and disturbance and second)
    stmts = [["INPUT R"]]
    if loop:
        controller = [gain(rng, -1, 1.5)]
        if rng.random() < 0.5:
            controller += ["ZERO %.4g" % -rng.uniform(0.05, 2), "INTEGRATOR"]
        stmts.append(["SUMMER E + R - %s" % ("S" if sensed else "P")])
        if disturbance:
            stmts.append(["FUNCTION F E"] + controller + actuator)
        else:
            stmts.append(["FUNCTION C E"] + controller)
            stmts.append(["FUNCTION F C"] + actuator)
    else:
        stmts.append(["FUNCTION F R"] + actuator)
    source = "F"
    if disturbance:
        stmts.append(["INPUT D"])
        stmts.append(["SUMMER V + F + D"])
        source = "V"
    stmts.append(["FUNCTION P %s" % source] + plant)
    if sensed:
        stmts.append(["FUNCTION S P"] + sensor)
    stmts.append(["OUTPUT Y %s" % ("P" if loop else "S")])
    if second:
        stmts.append(["OUTPUT U %s" % ("C" if loop and not disturbance else "F")])
    return stmts
