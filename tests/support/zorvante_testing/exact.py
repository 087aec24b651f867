"""Exact answers about a system a, b, c, d read from a MAT-file: its doubles
taken as the exact numbers they are and worked on in mpmath at DIGITS
significant digits (Debian's python3-mpmath), far beyond what rounding in
double precision can reach. The tools are judged against these.

    system = ExactSystem(read_matrices(path))
    system.eigenvalues        every eigenvalue of a (mpmath complex numbers)
    system.verdict()          "stable", "marginal" or "unstable", or None when
                              an eigenvalue lies so near the imaginary axis
                              that no double-precision tool could tell
    system.response(s)        G(s) = c (sI - a)^-1 b + d, and how large a change
                              rounding each matrix element to a double could make
                              (a channel that is 0 at every s exactly 0)
    system.dc_gains()         G(0) channel by channel, None where a pole at 0 makes
                              it infinite, and how far each is known

A Schur form of a, computed once, makes each G(s) a pair of triangular solves.
"""

import math

import mpmath

DIGITS = 80
EPS = 2.0 ** -52
# An exact eigenvalue within this of the imaginary axis, relative to the
# spectral radius, lies on it: the rounding of a Schur form at DIGITS digits
# (an m-fold root splits by its m-th root) is far smaller, any real part a
# generated diagram gives far larger.
ON_AXIS = 1e-22
# Eigenvalues this close, relative to their size, are one multiple eigenvalue.
CLUSTER = 1e-12
# Real parts between ON_AXIS and this, relative to the eigenvalue's size,
# leave the verdict to rounding.
AMBIGUOUS = 1e-9
# The rounding of the exact answers themselves, relative to the terms they
# are the sum of: what a value that is exactly 0 comes out as.
NOISE = 1e-60


class ExactSystem:
    def __init__(self, matrices):
        """`matrices` maps "a", "b", "c", "d" to NumPy arrays (read_matrices)."""
        self.ctx = mpmath.MPContext()
        self.ctx.dps = DIGITS
        ctx = self.ctx
        self.n = matrices["a"].shape[0]
        self.m = matrices["b"].shape[1]
        self.p = matrices["c"].shape[0]
        self.a = [[float(v) for v in row] for row in matrices["a"]]
        self.b = [[float(v) for v in row] for row in matrices["b"]]
        self.c = [[float(v) for v in row] for row in matrices["c"]]
        self.d = [[float(v) for v in row] for row in matrices["d"]]
        if self.n:
            q, t = ctx.schur(ctx.matrix(self.a))
            self.q, self.t = q, t
            self.eigenvalues = [t[k, k] for k in range(self.n)]
            # Q^H b and c Q, the inputs and outputs in the Schur basis.
            self.qb = q.transpose_conj() * ctx.matrix(self.b)
            self.cq = ctx.matrix(self.c) * q
        else:
            self.eigenvalues = []
        self.radius = max([abs(e) for e in self.eigenvalues] + [ctx.mpf(1)])
        self.balanced_norm = balanced_norm(matrices["a"])
        self.zero = zero_channels(matrices)

    # --- eigenvalues and stability --------------------------------------------

    def on_axis(self, e):
        return abs(e.real) <= ON_AXIS * self.radius

    def clusters(self):
        """Lists of indices of the eigenvalues that are one multiple eigenvalue."""
        groups, seen = [], set()
        for k, e in enumerate(self.eigenvalues):
            if k in seen:
                continue
            group = [l for l, f in enumerate(self.eigenvalues)
                     if l not in seen and abs(f - e) <= CLUSTER * max(abs(e), ON_AXIS * self.radius)]
            seen.update(group)
            groups.append(group)
        return groups

    def nullity(self, e):
        """The number of eigenvectors of a for the eigenvalue e."""
        ctx = self.ctx
        shifted = ctx.matrix(self.a) - e * ctx.eye(self.n)
        sigma = ctx.svd_c(shifted, compute_uv=False)
        largest = max(abs(v) for v in sigma)
        return sum(1 for v in sigma if abs(v) <= ctx.mpf(10) ** (-DIGITS // 3) * largest)

    def verdict(self):
        unstable = marginal = False
        for e in self.eigenvalues:
            if self.on_axis(e):
                continue
            if abs(e.real) <= AMBIGUOUS * abs(e):
                return None
            unstable = unstable or e.real > 0
        for group in self.clusters():
            e = self.eigenvalues[group[0]]
            if not self.on_axis(e):
                continue
            marginal = True
            if len(group) > 1 and self.nullity(e) < len(group):
                unstable = True
        return "unstable" if unstable else "marginal" if marginal else "stable"

    # --- the transfer matrix --------------------------------------------------

    def response(self, s):
        """G(s) as a p x m list of mpmath complex numbers, and beside it the
        largest change in each element that relative changes of EPS in every
        element of a, b, c and d can make to first order: |c R| |a| |R b| +
        |c| |R b| + |c R| |b| + |d| times EPS, with R = (sI - a)^-1. It is
        how far G(s) is known from the doubles themselves."""
        ctx = self.ctx
        s = ctx.mpc(s)
        if self.n == 0:
            g = [[ctx.mpc(self.d[i][j]) for j in range(self.m)] for i in range(self.p)]
            spread = [[EPS * abs(self.d[i][j]) for j in range(self.m)] for i in range(self.p)]
            return g, spread
        # R b = Q (sI - T)^-1 Q^H b, c R = c Q (sI - T)^-1 Q^H.
        z = self._solve_upper(s, self.qb)
        rb = self.q * z
        cr = self._solve_lower(s, self.cq) * self.q.transpose_conj()
        g, spread = [], []
        abs_a = [[abs(v) for v in row] for row in self.a]
        for i in range(self.p):
            g_row, spread_row = [], []
            cri = [abs(cr[i, k]) for k in range(self.n)]
            through_a = [sum(cri[k] * abs_a[k][l] for k in range(self.n)) for l in range(self.n)]
            for j in range(self.m):
                if (i, j) in self.zero:
                    g_row.append(ctx.mpc(0))
                    spread_row.append(0.0)
                    continue
                value = sum(self.c[i][k] * rb[k, j] for k in range(self.n)) + self.d[i][j]
                rbj = [abs(rb[k, j]) for k in range(self.n)]
                size = (sum(through_a[l] * rbj[l] for l in range(self.n)) +
                        sum(abs(self.c[i][k]) * rbj[k] for k in range(self.n)) +
                        sum(cri[k] * abs(self.b[k][j]) for k in range(self.n)) + abs(self.d[i][j]))
                # The Schur basis sums far larger terms where G(s) is 0 by structure.
                schur = sum(abs(self.cq[i, k]) * abs(z[k, j]) for k in range(self.n))
                g_row.append(value)
                spread_row.append(EPS * float(size) + NOISE * float(schur))
            g.append(g_row)
            spread.append(spread_row)
        return g, spread

    def _solve_upper(self, s, rhs):
        """(sI - T)^-1 rhs."""
        ctx, t, n = self.ctx, self.t, self.n
        x = ctx.matrix(n, rhs.cols)
        for j in range(rhs.cols):
            for k in range(n - 1, -1, -1):
                v = rhs[k, j] + sum(t[k, l] * x[l, j] for l in range(k + 1, n))
                x[k, j] = v / (s - t[k, k])
        return x

    def _solve_lower(self, s, lhs):
        """lhs (sI - T)^-1."""
        ctx, t, n = self.ctx, self.t, self.n
        y = ctx.matrix(lhs.rows, n)
        for i in range(lhs.rows):
            for k in range(n):
                v = lhs[i, k] + sum(y[i, l] * t[l, k] for l in range(k))
                y[i, k] = v / (s - t[k, k])
        return y

    def dc_gains(self):
        """G(0) by channel (p x m), None for a channel that a pole at 0 makes
        infinite, and beside it the uncertainty of each as `response` gives
        it. Without an eigenvalue at 0 that is d - c a^-1 b; with one, the
        channel is looked at ever nearer to 0, where it either settles or
        grows like a power of 1/s."""
        ctx = self.ctx
        if not any(abs(e) <= ON_AXIS * self.radius for e in self.eigenvalues):
            g, spread = self.response(0)
            return [[float(v.real) for v in row] for row in g], spread
        near = ctx.mpf(10) ** (-DIGITS // 4)
        g1, _ = self.response(near)
        g2, spread = self.response(near / 1000)
        gains = []
        for i in range(self.p):
            row = []
            for j in range(self.m):
                grows = abs(g2[i][j]) > 100 * abs(g1[i][j]) and abs(g2[i][j]) > 1
                row.append(None if grows else float(g2[i][j].real))
            gains.append(row)
        return gains, spread


def db_and_degrees(value):
    """20 log10 |value| and its phase in degrees, in double precision."""
    value = complex(value)
    return 20.0 * math.log10(abs(value)), math.degrees(math.atan2(value.imag, value.real))


def zero_channels(matrices):
    """(i, j) of every channel that is 0 at every s: d(i, j) = 0 and
    c_i a^k b_j = 0 for every k < n, in exact rational arithmetic."""
    from fractions import Fraction
    a = [[Fraction(float(v)) for v in row] for row in matrices["a"]]
    b, c, d = matrices["b"], matrices["c"], matrices["d"]
    n = len(a)
    zero = set()
    for j in range(b.shape[1]):
        x = [Fraction(float(v)) for v in b[:, j]]
        reached = [d[i, j] != 0 for i in range(c.shape[0])]
        for _ in range(n):
            for i in range(c.shape[0]):
                reached[i] = reached[i] or sum(Fraction(float(c[i, k])) * x[k] for k in range(n)) != 0
            x = [sum(a[r][k] * x[k] for k in range(n)) for r in range(n)]
        zero.update((i, j) for i in range(c.shape[0]) if not reached[i])
    return zero


def balanced_norm(a):
    """The 1-norm of a balanced by LAPACK's scaling (SciPy), as the tools
    balance it: the size rounding errors of an eigenvalue go by."""
    import numpy as np
    import scipy.linalg
    if a.size == 0:
        return 0.0
    return float(np.linalg.norm(scipy.linalg.matrix_balance(a, permute=False)[0], 1))
