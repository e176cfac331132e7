#!/usr/bin/env python3
"""Writes the complex oscillator's folding table (FoldingTable.cpp).

The timbre folder is modelled as a ladder of differential transistor pairs
driven by the folder node voltage o: a centre pair and five pairs on each
side whose switching thresholds are set by a resistor ladder, their output
currents summed with alternating signs into the output node. Each pair
contributes I_k tanh((o - theta_k) / w_k), w_k being the pair's thermal
voltage times its emitter degeneration; a small input offset d skews the
pairs as the real ladder's mismatch does. The characteristic F'(o) is that
sum; the table holds its antiderivative F (closed form: w ln cosh) over
-15..15 V in steps of 1/136.5 V, 4096 values.

The pair currents, thresholds and degenerations are fitted (Levenberg-
Marquardt, no third-party modules) to the measured rows of the folder: the
characteristic's zero crossings, its slope values and its antiderivative
at the measured node voltages. Run from the repository root:

    python3 dovetail/tools/folding_table.py dovetail/src/modules/FoldingTable.cpp
"""
import math
import random
import sys

# Measured rows: node voltage, antiderivative F, characteristic F'.
ROWS = [(-15, 0.0037, 0.5104), (-10, 2.3135, 0.3759), (-8, 2.6161, -0.2387), (-5, 2.9305, -0.0193),
        (-3, 2.7563, 0.2512), (-1, 2.9302, -0.2835), (0, 2.7291, 0.0043), (1, 2.9310, 0.2811),
        (3, 2.7515, -0.2461), (5, 2.9236, -0.0034), (8, 2.6090, 0.2292), (10, 2.2831, -0.3767),
        (15, -0.0206, -0.5085)]
CROSSINGS = [1.7, 3.57, 5.0, 7.15, 8.5]
LEVELS = [(9, -0.24), (10, -0.38), (12, -0.46)]

SIZE = 4096
STEP = 136.5
CENTRE = 2047.5


def unpack(p):
    # p: centre current, centre width, offset, constant, then per side pair
    # (current, threshold, width) x 5
    return p[0], p[1], p[2], p[3], [(p[4 + 3 * k], p[5 + 3 * k], p[6 + 3 * k]) for k in range(5)]


def is_log(i):
    # Currents and widths are fitted as logarithms, which keeps them positive.
    return i in (0, 1) or (i >= 4 and (i - 4) % 3 != 1)


def to_plain(z):
    return [math.exp(x) if is_log(i) else x for i, x in enumerate(z)]


def to_fit(p):
    return [math.log(x) if is_log(i) else x for i, x in enumerate(p)]


def slope(p, o):
    i0, w0, d, _, pairs = unpack(p)
    x = o - d
    y = i0 * math.tanh(x / w0)
    for k, (i, t, w) in enumerate(pairs):
        sign = -1.0 if k % 2 == 0 else 1.0
        y += sign * i * (math.tanh((x - t) / w) + math.tanh((x + t) / w))
    return y


def lncosh(x):
    a = abs(x)
    return a + math.log1p(math.exp(-2.0 * a)) - math.log(2.0)


def antiderivative(p, o):
    i0, w0, d, c, pairs = unpack(p)
    x = o - d
    f = c + i0 * w0 * lncosh(x / w0)
    for k, (i, t, w) in enumerate(pairs):
        sign = -1.0 if k % 2 == 0 else 1.0
        f += sign * i * w * (lncosh((x - t) / w) + lncosh((x + t) / w))
    return f


def residuals(p):
    r = []
    for o, f, s in ROWS:
        r.append(4.0 * (slope(p, o) - s))
        r.append(4.0 * (antiderivative(p, o) - f))
    for x in CROSSINGS:
        r.append(3.0 * slope(p, x))
        r.append(3.0 * slope(p, -x))
    for o, s in LEVELS:
        r.append(slope(p, o) - s)
        r.append(slope(p, -o) + s)
    return r


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[piv] = m[piv], m[c]
        if abs(m[c][c]) < 1e-300:
            continue
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] if abs(m[i][i]) > 1e-300 else 0.0 for i in range(n)]


def fitted_residuals(z):
    return residuals(to_plain(z))


def fit(p):
    lam = 1e-2
    cost = sum(x * x for x in fitted_residuals(p))
    for _ in range(400):
        r = fitted_residuals(p)
        jac = []
        for j in range(len(p)):
            q = p[:]
            h = 1e-6 * max(1.0, abs(p[j]))
            q[j] += h
            rq = fitted_residuals(q)
            jac.append([(rq[i] - r[i]) / h for i in range(len(r))])
        jtj = [[sum(jac[a][i] * jac[b][i] for i in range(len(r))) for b in range(len(p))] for a in range(len(p))]
        jtr = [sum(jac[a][i] * r[i] for i in range(len(r))) for a in range(len(p))]
        while True:
            a = [row[:] for row in jtj]
            for i in range(len(p)):
                a[i][i] *= 1.0 + lam
            step = solve(a, [-x for x in jtr])
            q = [p[i] + step[i] for i in range(len(p))]
            try:
                c = sum(x * x for x in fitted_residuals(q))
            except (OverflowError, ValueError, ZeroDivisionError):
                c = float("inf")
            if c < cost:
                p, cost, lam = q, c, lam * 0.3
                break
            lam *= 10.0
            if lam > 1e12:
                return p, cost
    return p, cost


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "FoldingTable.cpp"
    # Several starting points around pairs that switch near the crossings,
    # the last one wide and strong enough to carry the end slope; the best
    # fit wins. The seed is fixed, so every run writes the same table.
    rng = random.Random(1)
    best = None
    for _ in range(25):
        p = [rng.uniform(0.2, 0.4), rng.uniform(0.4, 1.2), 0.0, 2.7291]
        for k, t in enumerate(CROSSINGS):
            p += [rng.uniform(0.15, 0.4) if k < 4 else rng.uniform(0.3, 0.6), t + rng.uniform(-0.3, 0.3),
                  rng.uniform(0.3, 1.2) if k < 4 else rng.uniform(1.0, 3.0)]
        z, cost = fit(to_fit(p))
        if best is None or cost < best[1]:
            best = (z, cost)
    z, cost = best
    p = to_plain(z)
    worst_s = max(abs(slope(p, o) - s) for o, _, s in ROWS)
    worst_f = max(abs(antiderivative(p, o) - f) for o, f, _ in ROWS)
    sys.stderr.write("cost %.6g, worst slope error %.4f, worst F error %.4f\n" % (cost, worst_s, worst_f))
    values = [antiderivative(p, (i - CENTRE) / STEP) for i in range(SIZE)]
    with open(out, "w") as f:
        f.write("// Generated by dovetail/tools/folding_table.py: the antiderivative of the\n")
        f.write("// timbre folder's characteristic over -15..15 V, 136.5 values per volt.\n")
        f.write("// Model parameters (centre current, width, offset, constant, then current,\n")
        f.write("// threshold and width of each side pair):\n")
        for i in range(0, len(p), 4):
            f.write("//   " + ", ".join("%.6f" % x for x in p[i:i + 4]) + "\n")
        f.write('#include "modules/ComplexOscPartTwo.h"\n\n')
        f.write("namespace Norvane::DovetailEngine {\n\n")
        f.write("const float ComplexOscPartTwo::kFoldingTable[ComplexOscPartTwo::kFoldingTableSize] = {\n")
        for i in range(0, SIZE, 8):
            f.write("    " + ", ".join("%.8ef" % v for v in values[i:i + 8]) + ",\n")
        f.write("};\n\n} // namespace Norvane::DovetailEngine\n")


if __name__ == "__main__":
    main()
