"""The loop of a diagram opened at one of its blocks, worked out from the
diagram's own text in mpmath: every FUNCTION block's transfer function from
its factor lines, the signals of the blocks solved at each s, none of
zorvante's matrices used.

    diagram = ExactDiagram(text)
    diagram.signals("R", s)    every FUNCTION and SUMMER block's signal, by name,
                               for the signal R at 1 and every other INPUT at 0
    diagram.loop("P", s)       L_P(s) = -T_P(s): the readers of P read a new
                               input u, every INPUT is 0, T_P from u to P's output
    diagram.closed("P", s)     S = 1/(1 + L) and T = L/(1 + L) at s
    crossings(f, low, high)    every sign change of f over a log grid, refined
    golden_peak(f, lo, hi)     the largest f(w) around a single peak in [lo, hi]
"""

import math

import mpmath

DIGITS = 40


def _ctx():
    ctx = mpmath.MPContext()
    ctx.dps = DIGITS
    return ctx


class Block:
    def __init__(self, kind, name, inputs):
        self.kind, self.name, self.inputs = kind, name, inputs  # inputs: [(sign, name)]
        self.factors = []


def parse(text):
    """The blocks of a diagram's text, in statement order."""
    blocks, current = [], None
    for line in text.splitlines():
        words = line.split()
        if not words or line.startswith("*"):
            continue
        key = words[0].upper()
        if key == "INPUT":
            blocks.append(Block("INPUT", words[1], []))
        elif key == "OUTPUT":
            blocks.append(Block("OUTPUT", words[1], [(1, words[2])]))
        elif key == "FUNCTION":
            current = Block("FUNCTION", words[1], [(1, words[2])])
            blocks.append(current)
            continue
        elif key == "SUMMER":
            signs = words[2::2]
            names = words[3::2]
            blocks.append(Block("SUMMER", words[1],
                                [(1 if s == "+" else -1, n) for s, n in zip(signs, names)]))
        else:
            current.factors.append((key, [float(w) for w in words[1:]]))
            continue
        current = None
    return blocks


def factor_value(ctx, key, values, s):
    """(is numerator, value) of one factor line at s."""
    if key in ("ZERO", "POLE"):
        a = ctx.mpf(values[0])
        b = ctx.mpf(values[1]) if len(values) > 1 else ctx.mpf(0)
        v = (s - a) if b == 0 else (s - a) ** 2 + b ** 2
        return key == "ZERO", v
    if key in ("NUMPOLY", "DENPOLY"):
        v = ctx.mpc(0)
        for c in values:
            v = v * s + ctx.mpf(c)
        return key == "NUMPOLY", v
    if key == "CONSTANT":
        return True, ctx.mpf(values[0])
    if key == "INTEGRATOR":
        return False, s
    if key in ("NUMTAU", "DENTAU"):
        return key == "NUMTAU", 1 + ctx.mpf(values[0]) * s
    if key in ("NUMQUAD", "DENQUAD"):
        zeta, omega = ctx.mpf(values[0]), ctx.mpf(values[1])
        return key == "NUMQUAD", 1 + 2 * zeta / omega * s + s * s / (omega * omega)
    raise ValueError("unknown factor " + key)


class ExactDiagram:
    def __init__(self, text):
        self.ctx = _ctx()
        self.blocks = parse(text)
        self.by_name = {b.name: b for b in self.blocks}

    def transfer(self, block, s):
        num, den = self.ctx.mpc(1), self.ctx.mpc(1)
        for key, values in block.factors:
            top, v = factor_value(self.ctx, key, values, s)
            if top:
                num *= v
            else:
                den *= v
        return num / den

    def signals(self, source, s):
        """Every FUNCTION and SUMMER block's signal at s, by name, when the
        signal `source` is 1 and every other INPUT 0: an INPUT, or a block
        whose readers read the new input instead of its output."""
        ctx = self.ctx
        s = ctx.mpc(s)
        inner = [b for b in self.blocks if b.kind in ("FUNCTION", "SUMMER")]
        index = {b.name: k for k, b in enumerate(inner)}
        n = len(inner)
        m = ctx.matrix(n, n)
        rhs = ctx.matrix(n, 1)
        for k, b in enumerate(inner):
            m[k, k] = 1
            gain = self.transfer(b, s) if b.kind == "FUNCTION" else 1
            for sign, name in b.inputs:
                if name == source:
                    rhs[k] += sign * gain
                elif name in index:
                    m[k, index[name]] -= sign * gain
        y = ctx.lu_solve(m, rhs)
        return {name: y[k] for name, k in index.items()}

    def loop(self, x, s):
        """L_X(s), the diagram opened at block X."""
        return -self.signals(x, s)[x]

    def closed(self, x, s):
        l = self.loop(x, s)
        return 1 / (1 + l), l / (1 + l)


def crossings(f, low, high, per_decade=200):
    """Every w in [low, high] where the real function f changes sign between
    the points of a log grid, refined by bisection in mpmath to 30 digits."""
    ctx = _ctx()
    decades = float(mpmath.log10(high / low))
    n = max(2, int(per_decade * decades))
    ws = [ctx.mpf(low) * (ctx.mpf(high) / low) ** (ctx.mpf(k) / n) for k in range(n + 1)]
    found, last = [], None
    for w in ws:
        v = f(w)
        if v == 0:
            continue
        if last is not None and (v > 0) != (last[1] > 0):
            found.append(bisect(f, last[0], w, last[1] > 0))
        last = (w, v)
    return found


def bisect(f, lo, hi, positive_lo):
    for _ in range(120):
        mid = mpmath.sqrt(lo * hi)
        if (f(mid) > 0) == positive_lo:
            lo = mid
        else:
            hi = mid
        if hi - lo < mpmath.mpf(10) ** -30 * hi:
            break
    return mpmath.sqrt(lo * hi)


def golden_peak(f, lo, hi, steps=90):
    """The largest f(w) for w in [lo, hi] around a single peak, by golden
    section on a log axis."""
    lo, hi = math.log(lo), math.log(hi)
    for _ in range(steps):
        a, b = lo + 0.382 * (hi - lo), lo + 0.618 * (hi - lo)
        if f(math.exp(a)) > f(math.exp(b)):
            hi = b
        else:
            lo = a
    return f(math.exp((lo + hi) / 2))
