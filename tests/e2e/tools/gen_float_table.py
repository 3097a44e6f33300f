#!/usr/bin/env python3
"""Writes programs/float_table.c: float and double +, -, *, / over a fixed
random table of operands (edge values, subnormals, infinities, NaNs and
random magnitudes), each result compared bit for bit with the host's IEEE
754 result (round to nearest even; a NaN result is the quiet NaN the run-time
library produces). Run it again only to change the table."""
import ctypes
import math
import os
import random
import struct

rng = random.Random(1712)


def f32(x):
    return ctypes.c_float(x).value


def fbits(x):
    if math.isnan(x):
        return 0x7FC00000
    return struct.unpack(">I", struct.pack(">f", x))[0]


def dbits(x):
    if math.isnan(x):
        return 0x7FF8000000000000
    return struct.unpack(">Q", struct.pack(">d", x))[0]


def from_fbits(b):
    return struct.unpack(">f", struct.pack(">I", b))[0]


def from_dbits(b):
    return struct.unpack(">d", struct.pack(">Q", b))[0]


def ops(a, b):
    def div(x, y):
        if y == 0:
            if x == 0 or math.isnan(x):
                return math.nan
            return math.copysign(math.inf, x) * math.copysign(1, y)
        return x / y

    def add(x, y):
        return x + y

    def sub(x, y):
        return x - y

    def mul(x, y):
        if (math.isinf(x) and y == 0) or (math.isinf(y) and x == 0):
            return math.nan
        return x * y

    return [add(a, b), sub(a, b), mul(a, b), div(a, b)]


float_edges = [0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000, 0x7FC00000,
               0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF, 0x3EAAAAAB]
double_edges = [0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000, 0xBFF0000000000000,
                0x7FF0000000000000, 0xFFF0000000000000, 0x7FF8000000000000, 0x0000000000000001,
                0x800FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF, 0x3FD5555555555555]


def random_float():
    e = rng.choice([rng.randint(1, 254), rng.randint(100, 160), 0])
    return (rng.getrandbits(1) << 31) | (e << 23) | rng.getrandbits(23)


def random_double():
    e = rng.choice([rng.randint(1, 2046), rng.randint(900, 1150), 0])
    return (rng.getrandbits(1) << 63) | (e << 52) | rng.getrandbits(52)


frows, drows = [], []
pairs = [(float_edges[i], float_edges[(i * 5 + 3) % len(float_edges)]) for i in range(len(float_edges))]
pairs += [(random_float(), random_float()) for _ in range(28)]
for a, b in pairs:
    x, y = from_fbits(a), from_fbits(b)
    frows.append((a, b, [fbits(f32(r)) for r in ops(x, y)]))
pairs = [(double_edges[i], double_edges[(i * 5 + 3) % len(double_edges)]) for i in range(len(double_edges))]
pairs += [(random_double(), random_double()) for _ in range(28)]
for a, b in pairs:
    x, y = from_dbits(a), from_dbits(b)
    drows.append((a, b, [dbits(r) for r in ops(x, y)]))


def d2(v):
    return "{0x%08lxUL, 0x%08lxUL}" % (v >> 32, v & 0xFFFFFFFF)


out = ["/* float and double +, -, *, / compared bit for bit with host IEEE results",
       "   (written by tools/gen_float_table.py) */",
       '#include "check.h"', "",
       "union fb { float f; unsigned long u; };",
       "union db { double d; unsigned long w[2]; };",
       "struct frow { unsigned long a, b, r[4]; };",
       "struct drow { unsigned long a[2], b[2], r[4][2]; };", "",
       "static const struct frow frows[] = {"]
for a, b, r in frows:
    out.append("    {0x%08lxUL, 0x%08lxUL, {%s}}," % (a, b, ", ".join("0x%08lxUL" % v for v in r)))
out.append("};")
out.append("static const struct drow drows[] = {")
for a, b, r in drows:
    out.append("    {%s, %s, {%s}}," % (d2(a), d2(b), ", ".join(d2(v) for v in r)))
out.append("};")
out += ["",
        "static float fop(int k, float x, float y)",
        "{",
        "    switch (k) {",
        "    case 0: return x + y;",
        "    case 1: return x - y;",
        "    case 2: return x * y;",
        "    default: return x / y;",
        "    }",
        "}", "",
        "static double dop(int k, double x, double y)",
        "{",
        "    switch (k) {",
        "    case 0: return x + y;",
        "    case 1: return x - y;",
        "    case 2: return x * y;",
        "    default: return x / y;",
        "    }",
        "}", "",
        "int main(void)",
        "{",
        "    int i, k, fbad = 0, dbad = 0;",
        "    union fb a, b, r;",
        "    union db c, d, s;",
        "    for (i = 0; i < (int)(sizeof frows / sizeof frows[0]); ++i)",
        "        for (k = 0; k < 4; ++k) {",
        "            a.u = frows[i].a;",
        "            b.u = frows[i].b;",
        "            r.f = fop(k, a.f, b.f);",
        "            if (r.u != frows[i].r[k] && ++fbad < 5)",
        "                printf(\"float row %d op %d: %08lx\\n\", i, k, r.u);",
        "        }",
        "    for (i = 0; i < (int)(sizeof drows / sizeof drows[0]); ++i)",
        "        for (k = 0; k < 4; ++k) {",
        "            c.w[0] = drows[i].a[0]; c.w[1] = drows[i].a[1];",
        "            d.w[0] = drows[i].b[0]; d.w[1] = drows[i].b[1];",
        "            s.d = dop(k, c.d, d.d);",
        "            if ((s.w[0] != drows[i].r[k][0] || s.w[1] != drows[i].r[k][1]) && ++dbad < 5)",
        "                printf(\"double row %d op %d: %08lx%08lx\\n\", i, k, s.w[0], s.w[1]);",
        "        }",
        "    CHECK(fbad == 0);",
        "    CHECK(dbad == 0);",
        '    return report("float_table");',
        "}"]
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "programs", "float_table.c"), "w") as f:
    f.write("\n".join(out) + "\n")
with open(os.path.join(here, "..", "programs", "float_table.expected"), "w") as f:
    f.write("float_table: 2 checks, 0 failed\n")
