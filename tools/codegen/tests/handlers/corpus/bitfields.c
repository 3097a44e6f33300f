/* Bit-fields of every container: loads, stores of values and constants,
   logic operations and compares, volatile fields, long fields. */
struct flags { unsigned a:1; unsigned b:3; unsigned c:4; unsigned d:6; unsigned e:2; } s, t;
struct cf { unsigned char x:1; unsigned char y:3; unsigned char z:4; } cs;
volatile struct vf { unsigned char lo:4; unsigned char hi:4; } vs;
struct lf { unsigned long p:24; unsigned long q:8; } ls;
/* m covers bits 4 to 23: it shares its lowest byte with a and fills the next two, whereas p above
   starts at bit 0. */
struct lg { unsigned long a:4; unsigned long m:20; unsigned long z:8; } lm;
long la;
unsigned long ul;
int i, j;
unsigned char uc1, uc2;
int fields(void) {
    s.b = 5;
    s.b = i;
    /* 63 sets all six bits of d, so nothing of the old value has to survive. */
    s.d = 63;
    s.e = j;
    j = s.d;
    i = s.b + s.c;
    if (s.b == 3) i++;
    if (s.c == 0) i--;
    s.b |= 2;
    s.b &= 1;
    s.b ^= 1;
    cs.y = 5;
    cs.z = 15;
    cs.y = uc1;
    uc2 = cs.y;
    if (cs.z == 0) j = 1;
    vs.hi = 5;
    vs.lo = uc2;
    ls.p = la;
    ls.q = 3;
    ls.p = 0x123456;
    la = ls.p;
    ul = ls.q;
    lm.m = 0x12345;
    lm.m = ul;
    ul = lm.m;
    s.a = t.a;
    return i;
}
int through_pointer(struct flags *p) {
    p->a = 1;
    /* The mask keeps the 6-bit d within the three bits of b. */
    p->b = p->d & 7;
    return p->a && p->b == 3;
}
