#!/usr/bin/env python3
"""Writes the constant tables of the math functions (runtime/src/math_*.s
include them between their "; tables" marks): polynomial coefficients
fitted on Chebyshev nodes with mpmath (python3-mpmath), then checked by
evaluating them exactly as the run-time routines do (64-bit fixed point,
truncated products) against mpmath over a fine grid.

With --update it rewrites the polynomial blocks (the comment line, the
label line and the coefficient lines) of runtime/src/math_*.s in place.

Fixed-point formats: a coefficient is a signed 64-bit word with 62
fraction bits; a polynomial's variable has 64 fraction bits (unsigned, or
signed for the exp and log kernels). Run it again only to change a table:

    python3 runtime/tools/gen_math_tables.py   (prints the tables)
"""
import sys
import mpmath as mp

mp.mp.prec = 200
M64 = (1 << 64) - 1


def to_signed(v):
    v &= M64
    return v - (1 << 64) if v >> 63 else v


def xmul_trunc(t, z):
    """The run-time product: t signed (2.62), z (0.64, signed or not),
    high 64 bits of the 128-bit product taken from the ten partial products
    whose place reaches the top 80 bits (the others dropped)."""
    tu, zu = t & M64, z & M64
    a = [(tu >> (48 - 16 * i)) & 0xFFFF for i in range(4)]
    b = [(zu >> (48 - 16 * i)) & 0xFFFF for i in range(4)]
    acc = 0
    for i in range(4):
        for j in range(4):
            if i + j <= 3:
                acc += a[i] * b[j] << (16 * (6 - i - j))
    hi = (acc >> 64) & M64
    if t < 0:
        hi -= zu
    if z < 0:
        hi -= tu
    return to_signed(hi)


def horner(coefs, z):
    t = coefs[0]
    for c in coefs[1:]:
        t = to_signed(xmul_trunc(t, z) + c)
    return t


def fit(f, a, b, n):
    """Degree n polynomial through f(0) = 1 and interpolating at the
    Chebyshev nodes of [a, b] otherwise (so that the value at 0 is exact),
    monomial coefficients from the highest degree."""
    nodes = [(a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (2 * k + 1) / (2 * n)) for k in range(n)]
    vals = [f(x) - 1 for x in nodes]
    A = mp.matrix([[x ** p for p in range(1, n + 1)] for x in nodes])
    c = mp.lu_solve(A, mp.matrix(vals))
    return [c[p] for p in range(n - 1, -1, -1)] + [mp.mpf(1)]


def fixed(c, frac=62):
    return int(mp.nint(c * (mp.mpf(2) ** frac)))


def poly(name, f, a, b, target, signed=False, scale_out=None, grid=400):
    """Smallest degree whose fixed-point evaluation stays within `target`
    (relative to f) over [a, b]."""
    for n in range(1, 30):
        cs = [fixed(c) for c in fit(f, mp.mpf(a), mp.mpf(b), n)]
        worst = 0
        for k in range(grid + 1):
            x = mp.mpf(a) + (mp.mpf(b) - mp.mpf(a)) * k / grid
            z = int(mp.floor(x * mp.mpf(2) ** 64))
            if not signed and z > M64:
                z = M64
            got = mp.mpf(horner(cs, z)) / mp.mpf(2) ** 62
            want = f(mp.mpf(z) / mp.mpf(2) ** 64)
            worst = max(worst, abs(got / want - 1))
        if worst < target:
            return name, cs, worst
    raise SystemExit(name + ": no degree fits")


def words(v, n=4):
    v &= (1 << (16 * n)) - 1
    return ",".join("$%04x" % ((v >> (16 * (n - 1 - i))) & 0xFFFF) for i in range(n))


def poly_lines(label, cs, signed, comment):
    return ["; %s" % comment, "%s:\tdc.b\t%d,%d" % (label, len(cs), 1 if signed else 0)] + [
        "\tdc.w\t%s" % words(c) for c in cs]


def emit_poly(label, cs, signed, comment):
    print("\n".join(poly_lines(label, cs, signed, comment)))


def update(out):
    import glob
    import os
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    for path in sorted(glob.glob(os.path.join(src, "math_*.s"))):
        lines = open(path).read().split("\n")
        changed = False
        for label, (name, cs, worst), signed, comment in out:
            at = [i for i, l in enumerate(lines) if l.startswith(label + ":")]
            if not at:
                continue
            i = at[0]
            n = int(lines[i].split("dc.b")[1].split(",")[0])
            start = i - 1 if lines[i - 1].startswith(";") else i
            new = poly_lines(label, cs, signed, "%s (degree %d, error %.1e)" % (comment, len(cs) - 1, float(worst)))
            lines[start:i + 1 + n] = new
            changed = True
        if changed:
            open(path, "w").write("\n".join(lines))


def main():
    D, F = mp.mpf(2) ** -56, mp.mpf(2) ** -30
    q = (mp.pi / 4) ** 2
    out = []
    sinc = lambda z: mp.sin(mp.sqrt(z)) / mp.sqrt(z) if z > 0 else mp.mpf(1)
    cosz = lambda z: mp.cos(mp.sqrt(z))
    for prec, tag in ((D, "d"), (F, "f")):
        out.append(("p_sin" + tag, poly("sin", sinc, 0, q * 1.001, prec), False, "sin(r)/r in z = r*r, |r| <= pi/4"))
        out.append(("p_cos" + tag, poly("cos", cosz, 0, q * 1.001, prec), False, "cos(r) in z = r*r, |r| <= pi/4"))
    er = mp.log(2) / 64 * (1 + mp.mpf(2) ** -8)
    for prec, tag in ((D, "d"), (F, "f")):
        out.append(("p_exp" + tag, poly("exp", mp.exp, -er, er, prec, signed=True), True, "exp(r), |r| <= ln2/64"))
    lr = mp.mpf(1) / 128 + mp.mpf(2) ** -15
    # log(1+r) = r - r^2 G(r) / 2: G's error reaches the logarithm
    # shrunk by |r| / 2 <= 2^-8 (pow needs about 2^-64 of it)
    lg = lambda r: 2 * (r - mp.log1p(r)) / (r * r) if r != 0 else mp.mpf(1)
    for prec, tag in ((D / 16, "d"), (F, "f")):
        out.append(("p_log" + tag, poly("log", lg, -lr, lr, prec, signed=True), True,
                    "2 (r - log(1+r)) / r^2, |r| <= 1/128"))
    ar = (mp.mpf(1) / 64) ** 2 * 1.02
    at = lambda z: mp.atan(mp.sqrt(z)) / mp.sqrt(z) if z > 0 else mp.mpf(1)
    for prec, tag in ((D, "d"), (F, "f")):
        out.append(("p_atan" + tag, poly("atan", at, 0, ar, prec), False, "atan(t)/t in z = t*t, |t| <= 1/64"))
    hr = mp.mpf(0.25) * 1.001
    sh = lambda z: mp.sinh(mp.sqrt(z)) / mp.sqrt(z) if z > 0 else mp.mpf(1)
    ch = lambda z: mp.cosh(mp.sqrt(z))
    for prec, tag in ((D, "d"), (F, "f")):
        out.append(("p_sinh" + tag, poly("sinh", sh, 0, hr, prec), False, "sinh(x)/x in z = x*x, |x| <= 1/2"))
        out.append(("p_cosh" + tag, poly("cosh", ch, 0, hr, prec), False, "cosh(x) in z = x*x, |x| <= 1/2"))
    want = sys.argv[1:]
    if want == ["--update"]:
        update(out)
        return
    for label, (name, cs, worst), signed, comment in out:
        if want and not any(label.startswith(w) for w in want):
            continue
        emit_poly(label, cs, signed, "%s (degree %d, error %.1e)" % (comment, len(cs) - 1, float(worst)))
    if not want or "consts" in want:
        consts()


def consts():
    two = mp.mpf(2)
    # exp: 2^(j/32) in 1.63, ln2/32 with 80 fraction bits (5 words),
    # 1/(2 ln2) in 0.64
    print("; 2^(j/32), j = 0..31, 1.63")
    print("t_exp2:")
    for j in range(32):
        print("\tdc.w\t%s" % words(int(mp.nint(two ** (mp.mpf(j) / 32) * two ** 63))))
    print("k_ln2_32:\tdc.w\t%s\t; ln2/32, 80 fraction bits" % words(int(mp.nint(mp.log(2) / 32 * two ** 80)), 5))
    print("k_inv2ln2:\tdc.w\t%s\t; 1/(2 ln2), 0.64" % words(int(mp.nint(1 / (2 * mp.log(2)) * two ** 64))))
    # log: c_j = round(2^16 / (1 + j/64)), j = 1..63, and -log(c_j / 2^16)
    # with 80 fraction bits (5 words)
    print("; c_j = 2^16/(1+j/64) rounded, -log(c_j/2^16) with 80 fraction bits, j = 1..63")
    print("t_log:")
    for j in range(1, 64):
        c = int(mp.nint(two ** 16 / (1 + mp.mpf(j) / 64)))
        lj = -mp.log(mp.mpf(c) / two ** 16)
        print("\tdc.w\t$%04x,%s" % (c, words(int(mp.nint(lj * two ** 80)), 5)))
    print("k_ln2_80:\tdc.w\t%s\t; ln2, 80 fraction bits" % words(int(mp.nint(mp.log(2) * two ** 80)), 5))
    print("k_invln10:\tdc.w\t%s\t; 1/ln10, 0.64" % words(int(mp.nint(1 / mp.log(10) * two ** 64))))
    # trig: pi/2 with 112 fraction bits (16.112, 8 words), 2/pi bits for
    # the reduction of large arguments (1216 fraction bits), pi/2 in 1.63
    print("k_pio2_112:\tdc.w\t%s\t; pi/2, 112 fraction bits" % words(int(mp.nint(mp.pi / 2 * two ** 112)), 8))
    print("k_2opi_64:\tdc.w\t%s\t; 2/pi, 0.64" % words(int(mp.nint(2 / mp.pi * two ** 64))))
    print("k_pio2_63:\tdc.w\t%s\t; pi/2, 1.63" % words(int(mp.nint(mp.pi / 2 * two ** 63))))
    mp.mp.prec = 1400
    bits = int(mp.floor(2 / mp.pi * two ** 1216))
    print("t_2opi:\t; 2/pi, 1216 fraction bits")
    for i in range(0, 76, 8):
        n = min(8, 76 - i)
        print("\tdc.w\t%s" % words((bits >> (16 * (76 - i - n))) & ((1 << (16 * n)) - 1), n))
    mp.mp.prec = 200
    # atan: atan(j/32), j = 0..32, 0.64 (j = 32: pi/4)
    print("; atan(j/32), j = 0..32, 0.64")
    print("t_atan:")
    for j in range(33):
        print("\tdc.w\t%s" % words(int(mp.nint(mp.atan(mp.mpf(j) / 32) * two ** 64))))
    print("k_pio2_62:\tdc.w\t%s\t; pi/2, 2.62" % words(int(mp.nint(mp.pi / 2 * two ** 62))))
    print("k_pi_62:\tdc.w\t%s\t; pi, 2.62 (unsigned)" % words(int(mp.nint(mp.pi * two ** 62))))
    print("k_pio4_62:\tdc.w\t%s\t; pi/4, 2.62" % words(int(mp.nint(mp.pi / 4 * two ** 62))))
    print("k_3pio4_62:\tdc.w\t%s\t; 3pi/4, 2.62" % words(int(mp.nint(3 * mp.pi / 4 * two ** 62))))


if __name__ == "__main__":
    main()
