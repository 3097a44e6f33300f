/* Expansion corner cases. */
#define foo foo
foo
#define self(x) self(x) x
self(1)
#define ap(f, x) f(x)
#define sq(x) ((x) * (x))
ap(sq, 3 + 1)
#define nil
#define id(x) x
id(nil) id( ) id(id(id(2)))
#define lparen (
id lparen 1 )
#define two_args(a, b) a - b
#define pass(...) two_args(__VA_ARGS__)
pass(5, 6)
#define call(m) m(7)
call(id) call(sq)
#define list(a, ...) a __VA_ARGS__ end
list(1) list(1, 2, 3)
#define s(x) #x
s( spaced ) s("q\"uote") s('\'') s(a\b)
#define cat3(a, b, c) a ## b ## c
cat3(x, y, z) cat3(1, e, 5) cat3(+, +, )
#define multi(a, b) {a; b}
multi(
  first,
  second
) after
#define obj (obj + 1)
obj
#define f(a) a + f(a)
f(f(1))
L'x' L"wide" 0x1p-3 1.5e+10 .5 1.
a->b ... <<= >>= ## ? : ;
