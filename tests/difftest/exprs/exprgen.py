#!/usr/bin/env python3
"""Random integer expressions checked against values computed here.

Each program holds a few dozen checks. A check is an expression of chars,
ints and longs of both signednesses (globals, structure members, array
elements, targets of pointers, parameters and locals of a function of its
own, constants), with casts, arithmetic, shifts, compares, logical
operators, ?:, calls, assignments, steps (++, --) and compound assignments;
it is used as a stored value, a condition, a compared value or the operand
of a compound assignment, and its value is computed here as C computes it
with an int of 16 bits, a long of 32 and plain char signed. No check has
undefined behaviour. Each program is built six ways (HCS12 and HCS12X,
each with the optimiser on, off, and on with the parser's optional passes
off) and run on the simulated chips; a clean program prints "done 0".

    exprgen.py SEED                     print the program of SEED
    exprgen.py run [-n N] [-s SEED] [-j J] [--reduce] [--all]
                                        build and run N programs
    exprgen.py reduce SEED CHECK BUILD  reduce one failing check

A failing program is kept in the work folder (build/exprs by default) with
the builds that failed; --reduce also writes SEED.reduced.c, the failing
check alone with each subexpression that can be replaced by its value so
replaced. --all also makes the expressions that meet known parser faults
(see PARSER_FAULTS), which are left out by default.
"""
import argparse
import concurrent.futures
import math
import os
import random
import re
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))

TYPES = {  # name: (bits, signed, C text)
    'sc': (8, True, 'signed char'), 'uc': (8, False, 'unsigned char'),
    'i': (16, True, 'int'), 'u': (16, False, 'unsigned'),
    'l': (32, True, 'long'), 'ul': (32, False, 'unsigned long'),
}
RANK = {'sc': 1, 'uc': 1, 'i': 2, 'u': 2, 'l': 3, 'ul': 3}
COMPARES = ('==', '!=', '<', '<=', '>', '>=')
BUILDS = ('2on', '2off', '2np', '3on', '3off', '3np')

# Known faults of the parser: expressions that meet them are left out unless
# --all is given, one switch each in this table and one rule each in
# meets_parser_fault, so that a mended fault can be taken in. None is known
# at present.
PARSER_FAULTS = {}


class UB(Exception):
    """The expression has no defined value (or meets a known fault)."""


def conv(v, t):
    bits, signed, _ = TYPES[t]
    v &= (1 << bits) - 1
    if signed and v >= 1 << (bits - 1):
        v -= 1 << bits
    return v


def fits(v, t):
    bits, signed, _ = TYPES[t]
    if signed:
        return -(1 << (bits - 1)) <= v < (1 << (bits - 1))
    return 0 <= v < (1 << bits)


def promote(t):
    return 'i' if RANK[t] == 1 else t


def usual(a, b):
    a, b = promote(a), promote(b)
    if a == b:
        return a
    for t in ('ul', 'l', 'u'):
        if t in (a, b):
            return t
    return 'i'


def const_text(v, t):
    if t in ('sc', 'uc'):
        return '(%s)%d' % (TYPES[t][2], v) if v >= 0 else '(%s)(%d)' % (TYPES[t][2], v)
    suffix = {'i': '', 'u': 'u', 'l': 'L', 'ul': 'UL'}[t]
    if v < 0:
        if t == 'i' and v == -32768:
            return '(-32767-1)'
        if t == 'l' and v == -(1 << 31):
            return '(-2147483647L-1)'
        return '(-%d%s)' % (-v, suffix)
    return '%d%s' % (v, suffix)


def rand_value(t, r):
    choice = r.random()
    if choice < 0.3:
        specials = [0, 1, 2, -1, 255, 256, 127, 128, -128, 0x7FFF, 0x8000, -32768, 0xFFFF, 0x10000,
                    0x7FFFFFFF, -(1 << 31), 0xFF00, 0x00FF, 0x1234, 0x12345678]
        return conv(r.choice(specials), t)
    if choice < 0.6:
        return conv(r.randint(-300, 300), t)
    return conv(r.getrandbits(TYPES[t][0]), t)


class Node:
    """An expression: its kind, type, value, and the text or operator."""

    def __init__(self, kind, t, v, text=None, op=None, kids=()):
        self.kind, self.t, self.v, self.text, self.op, self.kids = kind, t, v, text, op, list(kids)

    def c(self):
        k = self.kids
        if self.kind in ('var', 'const'):
            return self.text
        if self.kind == 'cast':
            return '(%s)(%s)' % (TYPES[self.t][2], k[0].c())
        if self.kind == 'call':
            return '%s(%s)' % (self.op, k[0].c())
        if self.kind == 'lib':
            return self.op % tuple(x.c() for x in k)
        if self.kind == 'assign':
            return '(%s = %s)' % (self.op, k[0].c())
        if self.kind == 'step':
            return '(%s)' % self.op[2]
        if self.kind == 'opassign':
            return '(%s %s= %s)' % (self.op[0], self.op[1], k[0].c())
        if self.kind == 'unary':
            return '%s(%s)' % (self.op, k[0].c())
        if self.kind == 'cond':
            return '((%s) ? (%s) : (%s))' % (k[0].c(), k[1].c(), k[2].c())
        return '((%s) %s (%s))' % (k[0].c(), self.op, k[1].c())

    def nodes(self):
        yield self
        for k in self.kids:
            yield from k.nodes()

    def starts(self):
        """The scratch variables a step or compound assignment starts from."""
        return [(n.op[0], n.t, n.op[3] if n.kind == 'step' else n.op[2])
                for n in self.nodes() if n.kind in ('step', 'opassign')]


def const_node(v, t):
    return Node('const', t, v, const_text(v, t))


def meets_parser_fault(n):
    """True when the node meets a known fault of PARSER_FAULTS."""
    return False


def binary(op, a, b, r=None):
    """The node a op b, or UB."""
    if op in ('<<', '>>'):
        pt = promote(a.t)
        bits = TYPES[pt][0]
        if r is not None and r.random() < 0.7:
            b = const_node(r.randint(0, bits - 1), 'i')
        if b.v < 0 or b.v >= bits:
            raise UB
        if op == '<<':
            if TYPES[pt][1] and (a.v < 0 or not fits(a.v << b.v, pt)):
                raise UB
            return Node('bin', pt, conv(a.v << b.v, pt), op=op, kids=[a, b])
        return Node('bin', pt, conv(a.v >> b.v, pt), op=op, kids=[a, b])
    if op in ('&&', '||'):
        v = (bool(a.v) and bool(b.v)) if op == '&&' else (bool(a.v) or bool(b.v))
        return Node('bin', 'i', int(v), op=op, kids=[a, b])
    t = usual(a.t, b.t)
    x, y = conv(a.v, t), conv(b.v, t)
    if op in COMPARES:
        v = {'==': x == y, '!=': x != y, '<': x < y, '<=': x <= y, '>': x > y, '>=': x >= y}[op]
        return Node('bin', 'i', int(v), op=op, kids=[a, b])
    if op in ('/', '%'):
        if y == 0:
            raise UB
        q = abs(x) // abs(y)
        if (x < 0) != (y < 0):
            q = -q
        res = q if op == '/' else x - q * y
    else:
        res = {'+': x + y, '-': x - y, '*': x * y, '&': x & y, '|': x | y, '^': x ^ y}[op]
    if TYPES[t][1] and not fits(res, t):
        raise UB
    return Node('bin', t, conv(res, t), op=op, kids=[a, b])


# The C library's pure functions a check may call, with values of the "C"
# locale: the character tests (as 0 or 1: C says only "not 0") and case
# conversions of an unsigned char, and string functions over the
# program's strings str0, str1 ... with int results (a comparison as its
# sign, a found character or string as its offset, -1 for none).
CTYPE_TESTS = ('isalnum', 'isalpha', 'iscntrl', 'isdigit', 'isgraph', 'islower', 'isprint', 'ispunct',
               'isspace', 'isupper', 'isxdigit')
LIB_STRINGS = 5
LIB_HELPERS = ['static int lib_at(const char *p, const char *s) { return p ? (int)(p - s) : -1; }',
               'static int lib_sign(int v) { return v < 0 ? -1 : v > 0; }',
               'static int lib_fexp(double d) { int e; frexp(d, &e); return e; }',
               'static long lib_ipart(double d) { double ip; modf(d, &ip); return (long)ip; }',
               'static int lib_fpart4(double d) { double ip; return (int)(modf(d, &ip) * 4.0); }']
# The math functions whose results are exact, on ints made doubles, their
# results made integers again (every value in range).
MATH_CALLS = ('fabs', 'floor', 'ceil', 'fmod', 'sqrt', 'ldexp', 'frexp', 'modf', 'modf4')


def ctype_test(name, c):
    """isNAME(c) of the "C" locale for an unsigned char c."""
    if c >= 128:
        return False
    digit, upper, lower = 48 <= c <= 57, 65 <= c <= 90, 97 <= c <= 122
    alpha, graph = upper or lower, 33 <= c <= 126
    return {'isalnum': alpha or digit, 'isalpha': alpha, 'iscntrl': c < 32 or c == 127, 'isdigit': digit,
            'isgraph': graph, 'islower': lower, 'isprint': 32 <= c <= 126,
            'ispunct': graph and not (alpha or digit), 'isspace': c == 32 or 9 <= c <= 13, 'isupper': upper,
            'isxdigit': digit or 65 <= c <= 70 or 97 <= c <= 102}[name]


def lib_string(r):
    """A short string over a few characters, so that searches meet."""
    alphabet = b'aabbc x.' + bytes([0x80, 0xe9, 0x7f])
    return bytes(r.choice(alphabet) for _ in range(r.randint(0, 9)))


def c_string(b):
    return '"%s"' % ''.join(chr(x) if 32 <= x < 127 and chr(x) not in '"\\?' else '\\%03o' % x for x in b)


def cmp_sign(a, b):
    return (a > b) - (a < b)


class Gen:
    def __init__(self, r, faults, strings=()):
        self.r = r
        self.faults = faults
        self.strings = list(strings)
        self.vars = []     # (text, type, value) of the leaves in reach
        self.scratch = []  # (name, type) of the variables assignments write

    def new_scratch(self, t):
        name = 's%d' % len(self.scratch)
        self.scratch.append((name, t))
        return name

    def leaf(self):
        r = self.r
        if r.random() < 0.6:
            text, t, v = r.choice(self.vars)
            return Node('var', t, v, text)
        t = r.choice(list(TYPES))
        return const_node(rand_value(t, r), t)

    def expr(self, depth):
        if depth <= 0 or self.r.random() < 0.2:
            return self.leaf()
        for _ in range(20):
            try:
                n = self.operation(depth)
                if self.faults and meets_parser_fault(n):
                    raise UB
                return n
            except UB:
                continue
        return self.leaf()

    def wrapped_sum(self, depth):
        """A sum or difference that wraps (computed unsigned, or narrowed)
        cast to a signed type: its sign is not what the overflow flag of the
        addition or subtraction says."""
        for _ in range(20):
            try:
                # Shallow operands: the operation is the last one before the test.
                a, b = self.expr(min(depth - 1, 1)), self.expr(min(depth - 1, 1))
                d = binary(self.r.choice(['-', '+']), a, b)
                wide = {'u': 'i', 'ul': 'l', 'i': 'sc', 'l': 'i'}.get(d.t, 'sc')
                t = wide if self.r.random() < 0.7 else self.r.choice(['sc', 'i', 'l'])
                return Node('cast', t, conv(d.v, t), kids=[d])
            except UB:
                continue
        return self.leaf()

    def math_call(self, depth):
        """A call of a math function with an exact result: an int or long node."""
        r = self.r
        a = self.expr(depth - 1)
        x = conv(a.v, 'i')
        name = r.choice(MATH_CALLS)
        if name == 'fabs':
            return Node('lib', 'l', abs(x), op='(long)fabs((double)(int)(%s))', kids=[a])
        if name == 'floor':
            return Node('lib', 'l', x // 8, op='(long)floor((double)(int)(%s) / 8.0)', kids=[a])
        if name == 'ceil':
            return Node('lib', 'l', -((-x) // 8), op='(long)ceil((double)(int)(%s) / 8.0)', kids=[a])
        if name == 'fmod':
            b = self.expr(depth - 1)
            y = conv(conv(b.v, 'i') | 1, 'i')
            return Node('lib', 'i', int(math.fmod(x, y)), op='(int)fmod((double)(int)(%s), (double)((int)(%s) | 1))',
                        kids=[a, b])
        if name == 'sqrt':
            u = conv(a.v, 'u')
            return Node('lib', 'i', math.isqrt(u), op='(int)sqrt((double)(unsigned)(%s))', kids=[a])
        if name == 'ldexp':
            n = r.randint(0, 14)
            return Node('lib', 'l', x * 2 ** n, op='(long)ldexp((double)(int)(%%s), %d)' % n, kids=[a])
        if name == 'frexp':
            v = conv(a.v, 'l')
            return Node('lib', 'i', abs(v).bit_length(), op='lib_fexp((double)(long)(%s))', kids=[a])
        if name == 'modf':
            return Node('lib', 'l', int(x / 4), op='lib_ipart((double)(int)(%s) / 4.0)', kids=[a])
        return Node('lib', 'i', int(math.fmod(x, 4)), op='lib_fpart4((double)(int)(%s) / 4.0)', kids=[a])

    def library_call(self, depth):
        """A call of a pure library function: an int node."""
        r = self.r
        k = r.random()
        if k < 0.3:
            return self.math_call(depth)
        k = r.random()
        if k < 0.45 or not self.strings:
            a = self.expr(depth - 1)
            c = conv(a.v, 'uc')
            name = r.choice(CTYPE_TESTS + ('tolower', 'toupper'))
            if name == 'tolower':
                return Node('lib', 'i', c + 32 if 65 <= c <= 90 else c, op='tolower((unsigned char)(%s))', kids=[a])
            if name == 'toupper':
                return Node('lib', 'i', c - 32 if 97 <= c <= 122 else c, op='toupper((unsigned char)(%s))', kids=[a])
            return Node('lib', 'i', int(ctype_test(name, c)), op='(%s((unsigned char)(%%s)) != 0)' % name, kids=[a])
        i, j = r.randrange(len(self.strings)), r.randrange(len(self.strings))
        si, sj = self.strings[i], self.strings[j]
        ni, nj = 'str%d' % i, 'str%d' % j
        name = r.choice(['strlen', 'strcmp', 'strncmp', 'memcmp', 'strspn', 'strcspn', 'strpbrk', 'strstr',
                         'strchr', 'strrchr', 'memchr'])
        if name == 'strlen':
            return Node('lib', 'i', len(si), op='(int)strlen(%s)' % ni)
        if name in ('strcmp', 'strncmp', 'memcmp'):
            if name == 'strcmp':
                return Node('lib', 'i', cmp_sign(si, sj), op='lib_sign(strcmp(%s, %s))' % (ni, nj))
            n = r.randint(0, min(len(si), len(sj)) + 1)
            a, b = (si + b'\0')[:n], (sj + b'\0')[:n]
            return Node('lib', 'i', cmp_sign(a, b), op='lib_sign(%s(%s, %s, %d))' % (name, ni, nj, n))
        if name in ('strspn', 'strcspn'):
            n = 0
            while n < len(si) and (si[n] in sj) == (name == 'strspn'):
                n += 1
            return Node('lib', 'i', n, op='(int)%s(%s, %s)' % (name, ni, nj))
        if name == 'strpbrk':
            at = next((n for n, x in enumerate(si) if x in sj), -1)
            return Node('lib', 'i', at, op='lib_at(strpbrk(%s, %s), %s)' % (ni, nj, ni))
        if name == 'strstr':
            return Node('lib', 'i', si.find(sj), op='lib_at(strstr(%s, %s), %s)' % (ni, nj, ni))
        a = self.expr(depth - 1)
        c = conv(a.v, 'uc')
        whole = si + b'\0'
        if name == 'memchr':
            n = r.randint(0, len(whole))
            return Node('lib', 'i', whole[:n].find(bytes([c])),
                        op='lib_at((const char *)memchr(%s, %%s, %d), %s)' % (ni, n, ni), kids=[a])
        at = whole.find(bytes([c])) if name == 'strchr' else whole.rfind(bytes([c]))
        return Node('lib', 'i', at, op='lib_at(%s(%s, %%s), %s)' % (name, ni, ni), kids=[a])

    def operation(self, depth):
        r = self.r
        k = r.random()
        types = list(TYPES)
        if k < 0.05:
            return self.library_call(depth)
        k = 0.05 + r.random() * 0.95
        if k < 0.15:
            t = r.choice(types)
            a = self.expr(depth - 1)
            return Node('cast', t, conv(a.v, t), kids=[a])
        if k < 0.19:
            t = r.choice(types)
            a = self.expr(depth - 1)
            if r.random() < 0.5:
                return Node('call', t, conv(a.v, t), op='id_' + t, kids=[a])
            return Node('assign', t, conv(a.v, t), op=self.new_scratch(t), kids=[a])
        if k < 0.23:
            t = r.choice(types)
            start = rand_value(t, r)
            name = self.new_scratch(t)
            if r.random() < 0.5:
                pre, up = r.random() < 0.5, r.random() < 0.5
                stepped = start + (1 if up else -1)
                if t in ('i', 'l') and not fits(stepped, t):
                    raise UB
                sign = '++' if up else '--'
                text = sign + name if pre else name + sign
                return Node('step', t, conv(stepped, t) if pre else start, op=(name, sign, text, start))
            a = self.expr(depth - 1)
            op = r.choice(['+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>'])
            if op in ('<<', '>>') and (a.v < 0 or a.v >= TYPES[promote(t)][0]):
                raise UB
            res = binary(op, const_node(start, t), a)
            return Node('opassign', t, conv(res.v, t), op=(name, op, start), kids=[a])
        if k < 0.33:
            op = r.choice(['-', '~', '!'])
            a = self.expr(depth - 1)
            pt = promote(a.t)
            # Unary - and ~ promote an int bit-field to int, where the binary
            # operators take it as unsigned.
            if a.kind == 'var' and a.text.startswith('fixed_bits.'):
                pt = 'i'
            if op == '!':
                return Node('unary', 'i', int(a.v == 0), op=op, kids=[a])
            if op == '~':
                return Node('unary', pt, conv(~a.v, pt), op=op, kids=[a])
            if TYPES[pt][1] and not fits(-a.v, pt):
                raise UB
            return Node('unary', pt, conv(-a.v, pt), op=op, kids=[a])
        if k < 0.41:
            c, a, b = self.expr(depth - 1), self.expr(depth - 1), self.expr(depth - 1)
            t = usual(a.t, b.t)
            return Node('cond', t, conv(a.v if c.v else b.v, t), kids=[c, a, b])
        a, b = self.expr(depth - 1), self.expr(depth - 1)
        ops = ['&&', '||', '+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>'] + list(COMPARES)
        return binary(r.choice(ops), a, b, r)


class Check:
    """One check: an expression in a context, in main or in a function of
    its own with parameters and locals."""

    def __init__(self, n, e, ctx, extra=None):
        self.n, self.e, self.ctx, self.extra = n, e, ctx, extra
        self.params, self.locals = [], []

    def statement(self):
        s, t, v, n = self.e.c(), self.e.t, self.e.v, self.n
        starts = ''.join('%s = %s; ' % (name, const_text(start, st)) for name, st, start in self.e.starts())
        if self.ctx == 'store':
            text = 'r_%s = %s; if (r_%s != %s) fail(%d);' % (t, s, t, const_text(v, t), n)
        elif self.ctx == 'if':
            text = 'if (%s) flag = 1; else flag = 0; if (flag != %d) fail(%d);' % (s, int(v != 0), n)
        elif self.ctx == 'not':
            text = 'if (!(%s)) flag = 1; else flag = 0; if (flag != %d) fail(%d);' % (s, int(v == 0), n)
        elif self.ctx == 'compound':
            w, start, op, res = self.extra
            if w in TYPES:
                target, start_text, res_text = 'w_' + w, const_text(start, w), const_text(res, w)
            else:
                target, start_text, res_text = 'bits.' + w, str(start), str(res)
            text = '%s = %s; %s %s= %s; if (%s != %s) fail(%d);' % (
                target, start_text, target, op, s, target, res_text, n)
        else:
            op, c = self.extra
            x, y = conv(v, promote(t)), conv(c, promote(t))
            res = {'==': x == y, '!=': x != y, '<': x < y, '<=': x <= y, '>': x > y, '>=': x >= y}[op]
            text = 'if ((%s) %s %s) flag = 1; else flag = 0; if (flag != %d) fail(%d);' % (
                s, op, const_text(c, t), int(res), n)
        return '    ' + starts + text

    def function(self):
        if not self.params and not self.locals:
            return ''
        ps = ', '.join('%s %s' % (TYPES[t][2], name) for name, t, _ in self.params) or 'void'
        body = ''.join('    %s %s = %s;\n' % (TYPES[t][2], name, const_text(v, t)) for name, t, v in self.locals)
        return 'static void check%d(%s)\n{\n%s%s\n}' % (self.n, ps, body, self.statement())

    def call(self):
        if not self.params and not self.locals:
            return self.statement()
        return '    check%d(%s);' % (self.n, ', '.join(const_text(v, t) for _, t, v in self.params))


# Bit-fields of the structure `bits`: name, width, signed. Bit-fields are
# unsigned in this C (a signed one is refused under -csb).
FIELDS = [('u3', 3, False), ('u5', 5, False), ('u7', 7, False), ('u9', 9, False), ('u12', 12, False),
          ('u16', 16, False)]


def field_value(v, width, signed):
    v &= (1 << width) - 1
    if signed and v >= 1 << (width - 1):
        v -= 1 << width
    return v


def field_type(width, signed):
    """The type a bit-field's value is promoted to by the binary operators:
    this C keeps an unsigned bit-field unsigned (C99 promotes one narrower
    than int to int); unary - and ~ make it an int."""
    return 'i' if signed else 'u'


def compound(e, r):
    """w op= e for a w of a random type or a bit-field: (target, start,
    op, result) or None; the target is a type name or a field name."""
    field = r.choice(FIELDS) if r.random() < 0.3 else None
    if field:
        name, width, signed = field
        t = field_type(width, signed)
        start = field_value(r.getrandbits(width), width, signed)
    else:
        name = t = r.choice(list(TYPES))
        start = rand_value(t, r)
    op = r.choice(['+', '-', '*', '/', '%', '&', '|', '^', '<<', '>>'])
    if op in ('<<', '>>') and (e.v < 0 or e.v >= TYPES[promote(t)][0]):
        return None
    try:
        res = binary(op, const_node(start, t), e)
    except UB:
        return None
    if field:
        return (name, start, op, field_value(res.v, width, signed))
    return (name, start, op, conv(res.v, t))


class Program:
    def __init__(self, seed, checks=40, depth=4, faults=True):
        self.faults = faults
        r = random.Random(seed)
        self.decls, globals_ = [], []
        for i in range(10):
            t = r.choice(list(TYPES))
            v = rand_value(t, r)
            volatile = 'volatile ' if r.random() < 0.7 else ''
            self.decls.append('%s%s v%d = %s;' % (volatile, TYPES[t][2], i, const_text(v, t)))
            globals_.append(('v%d' % i, t, v))
        self.fixed = ['volatile int idx = 1;']
        members = []
        for t in TYPES:
            v = rand_value(t, r)
            members.append((t, v))
            globals_.append(('st.m_%s' % t, t, v))
            e = [rand_value(t, r) for _ in range(3)]
            self.fixed.append('%s a_%s[3] = { %s };' % (TYPES[t][2], t, ', '.join(const_text(x, t) for x in e)))
            self.fixed.append('%s *p_%s = &a_%s[2];' % (TYPES[t][2], t, t))
            globals_ += [('a_%s[idx]' % t, t, e[1]), ('*p_%s' % t, t, e[2])]
        values = [field_value(r.getrandbits(w), w, sg) for _, w, sg in FIELDS]
        fields = ' '.join('%s %s : %d;' % ('signed' if sg else 'unsigned', name, w) for name, w, sg in FIELDS)
        self.fixed.append('struct B { %s } bits, fixed_bits = { %s };' % (fields, ', '.join(map(str, values))))
        globals_ += [('fixed_bits.' + name, field_type(w, sg), v) for (name, w, sg), v in zip(FIELDS, values)]
        self.fixed.insert(1, 'struct S { %s } st = { %s };' % (
            ' '.join('%s m_%s;' % (TYPES[t][2], t) for t, _ in members),
            ', '.join(const_text(v, t) for t, v in members)))
        for t in TYPES:
            self.fixed.append('static %s id_%s(%s x) { return x; }' % (TYPES[t][2], t, TYPES[t][2]))
            self.fixed.append('volatile %s w_%s;' % (TYPES[t][2], t))
            self.fixed.append('volatile %s r_%s;' % (TYPES[t][2], t))
        self.strings = [lib_string(r) for _ in range(LIB_STRINGS)]
        g = Gen(r, faults, self.strings)
        self.checks = []
        for n in range(checks):
            own = []
            if r.random() < 0.5:
                for i in range(r.randint(1, 3)):
                    t = r.choice(list(TYPES))
                    own.append(('p%d' % i, t, rand_value(t, r)))
                for i in range(r.randint(0, 2)):
                    t = r.choice(list(TYPES))
                    own.append(('l%d' % i, t, rand_value(t, r)))
            g.vars = globals_ + own * 3
            e = g.expr(depth)
            ctx = r.random()
            check = None
            if ctx < 0.15:
                c = compound(e, r)
                if c:
                    check = Check(n, e, 'compound', c)
            if check is None:
                if ctx < 0.4:
                    check = Check(n, e, 'store')
                elif ctx < 0.6:
                    check = Check(n, e, 'if')
                elif ctx < 0.75:
                    check = Check(n, e, 'not')
                else:
                    # A signed test against 0 may branch on the flags of the
                    # operation that made the value: 0 comes often.
                    pick = r.random()
                    c = 0 if pick < 0.3 else rand_value(e.t, r) if pick < 0.65 else e.v
                    if c == 0 and r.random() < 0.5:
                        e = g.wrapped_sum(depth)
                    check = Check(n, e, 'cmp', (r.choice(COMPARES), c))
            check.params = [o for o in own if o[0][0] == 'p']
            check.locals = [o for o in own if o[0][0] == 'l']
            self.checks.append(check)
        self.scratch = ['%s%s %s;' % ('volatile ' if i % 2 else '', TYPES[t][2], name)
                        for i, (name, t) in enumerate(g.scratch)]

    def text(self, checks=None):
        checks = self.checks if checks is None else checks
        used = {n.text for c in checks for n in c.e.nodes() if n.kind == 'var'}
        globals_ = [d for d in self.decls if re.search(r' (v\d+) =', d).group(1) in used]
        out = ['/* exprgen program: every check holds when "done 0" is printed */',
               '#include <ctype.h>', '#include <math.h>', '#include <stdio.h>', '#include <string.h>', 'static int failures;',
               'static void fail(int n) { ++failures; printf("F%d\\n", n); }', 'volatile int flag;']
        out += self.fixed + globals_ + self.scratch + LIB_HELPERS
        out += ['static const char str%d[] = %s;' % (i, c_string(b)) for i, b in enumerate(self.strings)]
        out += [c.function() for c in checks if c.function()]
        out.append('int main(void)\n{')
        out += [c.call() for c in checks]
        out.append('    printf("done %d\\n", failures);\n    return 0;\n}')
        return '\n'.join(out) + '\n'


def run_build(kit, source, build, work):
    """Builds and runs `source` one way: the program's output or a failure line."""
    chip, mode = build[0], build[1:]
    macro, link, sim = ('+hcs12', 'hcs12.lkf', []) if chip == '2' else ('+s12x', 'hcs12x.lkf', ['-x'])
    options = {'on': [], 'off': ['-no'], 'np': ['-p-ns', '-p-nc', '-p-s']}[mode]
    folder = os.path.join(work, build)
    os.makedirs(folder, exist_ok=True)
    name = os.path.splitext(os.path.basename(source))[0]
    compile_ = subprocess.run([os.path.join(kit['bin'], 'vtm12'), macro] + options +
                              ['-i' + kit['include'], '-co' + folder, '-t' + folder, source],
                              capture_output=True, text=True, timeout=120)
    if compile_.returncode != 0:
        lines = [l for l in (compile_.stdout + compile_.stderr).splitlines() if '#error' in l or 'PANIC' in l]
        return 'compile: ' + (lines[0].split('\t')[-1] if lines else 'status %d' % compile_.returncode)
    image = os.path.join(folder, name + '.h12')
    link = subprocess.run([os.path.join(kit['bin'], 'vbind'), '-o', image, os.path.join(kit['lib'], link),
                           os.path.join(folder, name + '.o')], capture_output=True, text=True, timeout=120)
    if link.returncode != 0:
        return 'link: ' + (link.stdout + link.stderr).strip().split('\n')[0]
    run = subprocess.run([os.path.join(kit['bin'], 'vsim'), '-c50000000'] + sim + [image],
                         capture_output=True, text=True, timeout=120)
    out = run.stdout.strip().replace('\n', ' ')
    return out if run.returncode == 0 else '%s (status %d)' % (out, run.returncode)


def judge(kit, program, seed, work, builds=BUILDS):
    """{build: outcome} of the builds that did not print "done 0"."""
    folder = os.path.join(work, str(seed))
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, 'p%s.c' % seed)
    with open(source, 'w') as f:
        f.write(program)
    bad = {}
    for build in builds:
        outcome = run_build(kit, source, build, folder)
        if outcome != 'done 0':
            bad[build] = outcome
    if not bad:
        shutil.rmtree(folder, ignore_errors=True)
    return bad


def reduce(kit, program, n, build, work):
    """The program of check n alone (with the checks before it when it does
    not fail alone), each subexpression replaced by its value where the
    failure stays."""
    checks = [c for c in program.checks if c.n <= n]
    seed = 'reduce%d' % n

    def fails(cs):
        if program.faults and any(meets_parser_fault(x) for c in cs for x in c.e.nodes()):
            return False
        return bool(judge(kit, program.text(cs), seed, work, (build,)))

    if fails(checks[-1:]):
        checks = checks[-1:]
    elif fails(checks):
        i = 0
        while i < len(checks) - 1:
            trial = checks[:i] + checks[i + 1:]
            if fails(trial):
                checks = trial
            else:
                i += 1
    else:
        return None
    for node_kinds in (('unary', 'bin', 'cond', 'cast', 'call', 'lib', 'assign', 'step', 'opassign'), ('var',)):
        changed = True
        while changed:
            changed = False
            for c in checks:
                for node in list(c.e.nodes()):
                    # A bit-field is no constant of its promoted type: unary
                    # - and ~ make an int of it, of an unsigned constant an
                    # unsigned, so the field stays.
                    if node.kind not in node_kinds or (node.kind == 'var' and node.text.startswith('fixed_bits.')):
                        continue
                    saved = dict(node.__dict__)
                    node.__dict__.update(const_node(node.v, node.t).__dict__)
                    if fails(checks):
                        changed = True
                        break
                    node.__dict__.clear()
                    node.__dict__.update(saved)
                if changed:
                    break
    shutil.rmtree(os.path.join(work, seed), ignore_errors=True)
    return program.text(checks)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('what', nargs='+', help='SEED, "run", or "reduce SEED CHECK BUILD"')
    parser.add_argument('-n', type=int, default=20, help='programs to run (default 20)')
    parser.add_argument('-s', '--seed', type=int, default=None, help='first seed (default: a fresh one)')
    parser.add_argument('-j', '--jobs', type=int, default=2, help='programs built at once (default 2)')
    parser.add_argument('--checks', type=int, default=40, help='checks per program (default 40)')
    parser.add_argument('--depth', type=int, default=4, help='depth of the expressions (default 4)')
    parser.add_argument('--reduce', action='store_true', help='reduce the first failing check of each failure')
    parser.add_argument('--all', action='store_true', help='also meet the known parser faults')
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'), help='build folder of the kit')
    parser.add_argument('--work', default=None, help='folder of failing programs (default BUILD/exprs)')
    args = parser.parse_args()
    kit = {'bin': os.path.join(args.build, 'bin'), 'lib': os.path.join(args.build, 'lib'),
           'include': os.path.join(ROOT, 'runtime', 'include')}
    work = args.work or os.path.join(args.build, 'exprs')
    faults = not args.all

    if args.what[0] not in ('run', 'reduce'):
        sys.stdout.write(Program(int(args.what[0]), args.checks, args.depth, faults).text())
        return 0
    if args.what[0] == 'reduce':
        seed, n, build = int(args.what[1]), int(args.what[2]), args.what[3]
        program = Program(seed, args.checks, args.depth, faults)
        text = reduce(kit, program, n, build, work)
        if text is None:
            print('exprgen: check %d of seed %d does not fail in build %s' % (n, seed, build), file=sys.stderr)
            return 1
        sys.stdout.write(text)
        return 0

    first = args.seed if args.seed is not None else random.SystemRandom().randrange(1, 1 << 30)
    print('exprgen: %d programs from seed %d' % (args.n, first), flush=True)

    def one(seed):
        program = Program(seed, args.checks, args.depth, faults)
        bad = judge(kit, program.text(), seed, work)
        line = 'seed %d: %s' % (seed, 'clean' if not bad else 'FAILED ' + '; '.join(
            '%s: %s' % (b, o) for b, o in sorted(bad.items())))
        if bad and args.reduce:
            build, outcome = sorted(bad.items())[0]
            found = re.search(r'F(\d+)', outcome)
            text = reduce(kit, program, int(found.group(1)), build, work) if found else None
            if text:
                path = os.path.join(work, str(seed), 'p%d.reduced.c' % seed)
                with open(path, 'w') as f:
                    f.write(text)
                line += '\n    reduced: ' + path
        return line, bool(bad)

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for line, bad in pool.map(one, range(first, first + args.n)):
            print(line, flush=True)
            failed += bad
    print('exprgen: %d programs, %d clean, %d failed' % (args.n, args.n - failed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
